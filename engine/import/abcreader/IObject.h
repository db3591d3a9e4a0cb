#pragma once
// One object of an archive as seen at one place of its tree.
//
// An instance object (metadata "isInstance=1" with a string property ".instanceSource" naming
// an object by path) shows the source object there: its metadata, properties and children,
// under the instance's own name and path. A source that cannot be found, a chain of instances
// longer than kMaxInstanceChain and an instance whose source contains it are errors.

#include "AbcTypes.h"

#include <memory>
#include <string>

namespace AbcReader {

class ArchiveReader;
class ObjectReader;
class IArchive;
class ICompoundProperty;

class IObject
{
public:
    // Invalid.
    IObject() = default;
    // The child of that name; invalid when there is none (or the parent is invalid).
    IObject(const IObject& parent, const std::string& childName);

    bool valid() const { return mNode != nullptr; }
    const ObjectHeader& getHeader() const;
    const std::string& getName() const;
    const std::string& getFullName() const;
    const MetaData& getMetaData() const;

    size_t getNumChildren() const;
    // The child header with the child's path below this object.
    ObjectHeader getChildHeader(size_t index) const;
    IObject getChild(size_t index) const;
    IObject getChild(const std::string& name) const;
    // Invalid for the top object.
    IObject getParent() const;
    ICompoundProperty getProperties() const;
    IArchive getArchive() const;

    bool isInstanceRoot() const;
    // True for an instance root and everything below one.
    bool isInstanceDescendant() const;
    // The source path of an instance root; empty otherwise.
    const std::string& instanceSourcePath() const;

    // The top object of an archive (IArchive::getTop).
    static IObject top(const std::shared_ptr<ArchiveReader>& archive);
    const std::shared_ptr<ObjectReader>& reader() const;

private:
    struct Node;
    explicit IObject(std::shared_ptr<const Node> node) : mNode(std::move(node)) {}
    static IObject childAt(const std::shared_ptr<const Node>& parent, size_t index, int instanceChain);
    static IObject findByPath(const std::shared_ptr<ArchiveReader>& archive, const std::string& path,
                              int instanceChain);
    static void resolveInstance(Node& node, int instanceChain);

    std::shared_ptr<const Node> mNode;
};

} // namespace AbcReader
