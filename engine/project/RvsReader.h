#pragma once
// Reads RVS scene text into root graphs: one graph, or a project's settings and scene graphs
// from one document. Documents of the first generation go to the legacy importer. Each read
// resolves the file names of the items it made: relative names against the scene file's folder,
// packaged names inside their packages. Text in the plain XML that writers write is scanned
// straight into a flat element list (RvsElementTree); any other text is parsed by tinyxml2 and
// read from the same list, so both forms of a file give the same graph.
//
// One object performs one read in its constructor; the caller then inspects status and error
// text. Nesting is bounded by the XML parser's depth limit, so no input recurses without end.
// Elements of the format stand only where the format puts them: any other place fails the read
// with the element's line, and the graphs are left empty rather than half read.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/FileName.h"
#include "nodes/RefCounter.h"
#include "project/FileReference.h"

namespace tinyxml2
{
class XMLDocument;
} // namespace tinyxml2

class NodeItem;
class NodeItemOwner;
class NodeGraph;
class NodePin;
class Package;
class RegularAnimator;
class RootNodeGraph;
class RvsElementTree;

class RvsReader
{
public:
    enum Status : int
    {
        OK = 0,
        WARNINGS = 1,
        NOT_XML = 2,
        FAILED = 3,
    };
    using ItemFiles = std::map<std::string, std::string>;

    RvsReader(const char* text, size_t length, const FileName& sceneFile, RootNodeGraph& graph, uint32_t& versionOut,
              Package* package);
    // The project form: the settings graph first, then the scene graph.
    RvsReader(const char* text, size_t length, const FileName& sceneFile, RootNodeGraph& sceneGraph,
              RootNodeGraph& settingsGraph, uint32_t& versionOut, Package* package, const ItemFiles& itemFiles);
    ~RvsReader();
    RvsReader(const RvsReader&) = delete;
    RvsReader& operator=(const RvsReader&) = delete;

    int status() const { return readStatus; }
    bool succeeded() const { return readStatus < NOT_XML; }
    const std::string& errorText() const { return error; }
    // Whether the reader began to replace the target graph's content (a text that is no XML
    // fails before that and leaves the graph as it was).
    bool changedTarget() const { return targetChanged; }

    // Resolves the item's file names; the legacy importer calls it for every node it makes.
    void finishItem(NodeItem* item);

private:
    class Visitor;
    friend class Visitor;

    FileName sceneFile;
    RefPtr<Package> package;
    ItemFiles itemFiles;
    int readStatus = OK;
    bool targetChanged = false;
    // An element stood where the format allows none.
    bool refused = false;
    std::string error;
    uint32_t rootId = 0;
    NodeGraph* targetGraph = nullptr;
    // The items read so far by their ids in the text. Writers number items densely from 1, so
    // those ids index a vector; other ids (a hand-made or hostile file's) go to a hash map, and
    // the vector grows only in step with the items read, whatever ids a file names.
    class ItemIds
    {
    public:
        NodeItem* find(uint32_t id) const;
        // False (and nothing kept) when the id is taken.
        bool add(uint32_t id, NodeItem* item);
        void clear();

    private:
        std::vector<NodeItem*> dense;
        std::unordered_map<uint32_t, NodeItem*> sparse;
        size_t count = 0;
    };
    ItemIds itemsById;
    // The engine ids of the items this read made, ascending; a pin already holding one of them
    // takes no second content.
    std::vector<int32_t> createdItems;
    bool madeByThisRead(const NodeItem* item) const;
    // Pins waiting for the node of an id, in the order the text names them.
    std::unordered_map<uint32_t, std::vector<NodePin*>> pendingConnections;
    std::map<int64_t, std::pair<NodeItem*, uint32_t>> arraysById;
    std::map<int64_t, RefPtr<RegularAnimator>> animatorsById;
    // Keyed by exact names: package entries differing only in case are different files.
    std::map<FileReference, FileName> resolutionCache;
    std::map<const void*, std::pair<NodeItem*, uint32_t>> resolvedArrays;
    std::map<const void*, std::pair<NodeItem*, uint32_t>> resolvedAnimators;
    // Keep the resolved sources alive, so their addresses stay unique keys.
    std::vector<RefPtr<RefCounter>> resolvedSources;
    std::map<FileName, RefPtr<Package>, ExactFileNameLess> openPackages;

    enum class DocumentKind
    {
        none, // no XML (status and error text set) or no root element
        rvs,    // in the tree
        legacy, // in the parsed document
    };
    DocumentKind load(const char* text, size_t length, RvsElementTree& tree, tinyxml2::XMLDocument& document);
    static int documentVersion(const RvsElementTree& tree);
    // False when the text is no XML document (status and error text set).
    bool parse(tinyxml2::XMLDocument& document, const char* text, size_t length);
    void readGraph(const RvsElementTree& tree, RootNodeGraph& graph);
    void fail(const std::string& text);
    // An error line, and a failure that the project form does not lower to a warning.
    void refuse(const std::string& text);
    void warn(const char* text);

    bool resolveAttribute(NodeItem& item, uint32_t index);
    FileName resolvePath(const FileName& file, const FileName& packageName);
    void resetAttribute(NodeItem& item, uint32_t index);
};
