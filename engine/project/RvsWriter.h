#pragma once
// Writes node graphs as RVS scene text. Besides the elements it decides how every file name is
// written: relative to a base folder, as an entry of the package being written, or as it is;
// items that hold data only in memory are asked to store it first, so that the text can name it.
//
// The whole document is written by the constructor; the writer object then only keeps alive the
// file data it stored, for callers that still need those files (the asset collection). A graph
// nested deeper than a reader accepts is not written at all: the writer logs why and written()
// is false, so no save produces a file that cannot be loaded.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/FileName.h"
#include "nodes/RefCounter.h"
#include "project/FileReference.h"

class AttributeAnimator;
class AttributeValue;
class FileDataSaveCache;
class Node;
class NodeGraph;
class NodeItem;
class NodePin;
class Package;
class RegularAnimator;
class RootNodeGraph;
template <typename T>
class ConstRefArray;

class RvsWriter
{
public:
    // Where each reference was written inside the package, ordered like the references.
    using FileMap = std::map<FileReference, FileName>;

    // After a scene and its files went into a package: points the saved graphs' file names and
    // the file-data cache at the package, so that nothing reloads what it already holds. Only
    // the graphs the save wrote are walked: other root graphs (a render target's own, a
    // preview's) belong to threads that may destroy them meanwhile, and they never name a
    // package entry the save made.
    class DelayedUpdateTask
    {
    public:
        FileMap fileMap;

        void setPackage(const FileName& packageName) { package = packageName; }
        const FileName& packageName() const { return package; }
        void run(const std::vector<NodeGraph*>& savedGraphs);

    private:
        FileName package;
    };

    RvsWriter(NodeGraph& graph, std::ostream& out, const FileName& baseDirectory, bool relativePaths,
              Package* package, FileMap* fileMap);
    // The graphs side by side under one root of the first graph's version; none writes nothing.
    RvsWriter(const std::vector<NodeGraph*>& graphs, std::ostream& out, const FileName& baseDirectory,
              bool relativePaths, Package* package, FileMap* fileMap);
    // Files outside the package that a package save copied in first, with their entry names:
    // written under those names instead of being dropped. Set before writing, so only through
    // this form.
    RvsWriter(const std::vector<NodeGraph*>& graphs, std::ostream& out, Package& package, FileMap* fileMap,
              const FileMap& copiedFiles);
    ~RvsWriter();
    RvsWriter(const RvsWriter&) = delete;
    RvsWriter& operator=(const RvsWriter&) = delete;

    FileName mapFileName(const FileReference& reference);
    bool written() const { return !tooDeep; }

private:
    std::ostream& out;
    FileName baseDirectory;
    bool relativePaths;
    RefPtr<Package> package;
    FileMap* fileMap;
    const FileMap* copiedFiles = nullptr;
    std::map<const void*, uint32_t> itemNumbers;
    std::map<const void*, uint32_t> valueNumbers;
    std::string indent;
    std::unique_ptr<FileDataSaveCache> fileDataCache;
    std::map<const void*, RefPtr<ConstRefArray<const char*>>> remappedArrays;
    std::map<const void*, RefPtr<RegularAnimator>> remappedAnimators;
    // Holds the sources of the maps above, so their addresses stay unique keys.
    std::vector<RefPtr<RefCounter>> remapSources;
    std::vector<RefPtr<RefCounter>> numberedValues;
    uint32_t nextNumber = 1;
    bool tooDeep = false;

    void writeDocument(const std::vector<NodeGraph*>& graphs);
    uint32_t itemId(const NodeItem* item);
    // The number of an animator or array; isNew tells whether it was handed out now. The writer
    // holds every numbered object until it is done, so that an array an evaluation during the
    // write lets go cannot be followed by another one at the same address, which would be
    // written as a reference to the first one's content.
    uint32_t valueId(const RefCounter* object, bool& isNew);
    void writeGraph(NodeGraph& graph);
    void writeNode(Node& node);
    void writeItemFrame(const NodeItem& item, const char* element, uint32_t type, bool inspectable);
    void writePinGroupStates(const Node& node);
    void writeAttributes(NodeItem& item);
    void writePins(Node& node);
    void writePin(NodePin& pin);
    void writeAttribute(const AttributeValue& value, NodeItem& item);
    // A copy of a file-name value with its names as this write spells them; may write the
    // package attribute first.
    std::unique_ptr<AttributeValue> mapFileNameAttribute(const AttributeValue& value, NodeItem& item);
    std::string mapFileNameText(const char* text, const FileName& packageName);
};
