/*
 * Builds handles on the object tree on demand. A handle shares an immutable node, and a node holds
 * its parent's, so a handle keeps its line of ancestors alive. Both getChild forms end in childAt,
 * which makes the node and, when the metadata marks an instance, has resolveInstance swap in the
 * source's reader and metadata. That calls findByPath, which walks down from the top through
 * childAt again; instanceChain counts the hops and bounds this recursion. Nodes are not cached, so
 * asking twice for a child builds two nodes.
 */
#include "IObject.h"

#include "AbcException.h"
#include "ArchiveBackend.h"
#include "IArchive.h"
#include "ICompoundProperty.h"

namespace AbcReader {

struct IObject::Node
{
    std::shared_ptr<ArchiveReader> archive;
    // The stored object behind this place: the source object for an instance root.
    std::shared_ptr<ObjectReader> reader;
    // The name and path belong to this place; for an instance root the metadata is the source's.
    ObjectHeader header;
    std::shared_ptr<const Node> parent;
    int depth = 0;
    std::string instanceSource;
    // Set below an instance root but not for the root itself, which is known by its non-empty
    // instanceSource.
    bool instanceDescendant = false;
};

namespace iObjectDetail {

const std::string& emptyText()
{
    static const std::string empty;
    return empty;
}

std::string childPath(const std::string& parentPath, const std::string& name)
{
    // The top's path already ends in a slash: "/" and "a" give "/a", while "/a" and "b" give
    // "/a/b".
    return (parentPath == "/" ? "" : parentPath) + "/" + name;
}

// The text of the ".instanceSource" property of an instance object.
std::string readInstanceSource(const ObjectReader& object, const std::string& place)
{
    const std::shared_ptr<CompoundReader> properties = object.properties();
    size_t index = 0;
    const PropertyHeader* header = properties->findProperty(".instanceSource", &index);
    // The type must be exactly one string, because getSample below writes through an untyped
    // pointer into a single std::string.
    if (!header || !header->isScalar() || header->dataType != DataType{kStringPOD, 1})
        object.archive().fail("instance " + place, "has no source path");
    const std::shared_ptr<ScalarReader> scalar = properties->scalar(index);
    if (scalar->numSamples() == 0)
        object.archive().fail("instance " + place, "its source path has no sample");
    std::string source;
    scalar->getSample(0, &source);
    return source;
}

} // namespace iObjectDetail

IObject::IObject(const IObject& parent, const std::string& childName)
{
    *this = parent.getChild(childName);
}

IObject IObject::top(const std::shared_ptr<ArchiveReader>& archive)
{
    auto node = std::make_shared<Node>();
    node->archive = archive;
    node->reader = archive->top();
    node->header = node->reader->header();
    return IObject(std::move(node));
}

// Makes the node for one child; index must be below the parent's child count. Paths grow from the
// parent's node rather than from storage, so objects under an instance get paths below the
// instance.
IObject IObject::childAt(const std::shared_ptr<const Node>& parent, size_t index, int instanceChain)
{
    const ObjectReader& reader = *parent->reader;
    auto node = std::make_shared<Node>();
    node->archive = parent->archive;
    node->parent = parent;
    node->depth = parent->depth + 1;
    node->header.name = reader.childName(index);
    node->header.fullName = iObjectDetail::childPath(parent->header.fullName, node->header.name);
    node->header.metaData = reader.childMetaData(index);
    node->instanceDescendant = parent->instanceDescendant || !parent->instanceSource.empty();
    // Both limits are checked before the child's reader is opened, so a tree that is too deep or a
    // path that is too long stops here.
    if (node->depth > kMaxObjectDepth)
        parent->archive->fail("object " + node->header.fullName, "lies deeper than the "
                                                                     + std::to_string(kMaxObjectDepth)
                                                                     + " levels of objects that are read");
    if (node->header.fullName.size() > kMaxPathLength)
        parent->archive->fail("object " + node->header.fullName.substr(0, 200) + "...",
                              "its path is longer than " + std::to_string(kMaxPathLength) + " bytes");
    node->reader = parent->reader->child(index);
    if (node->header.getMetaData().get("isInstance") == "1")
        resolveInstance(*node, instanceChain);
    return IObject(std::move(node));
}

void IObject::resolveInstance(Node& node, int instanceChain)
{
    const std::string place = node.header.fullName;
    // Every hop from an instance to its source adds one, so two instances naming each other end
    // here instead of recursing without end.
    if (instanceChain >= kMaxInstanceChain)
        node.archive->fail("instance " + place, "its chain of instances is longer than "
                                                    + std::to_string(kMaxInstanceChain) + " or loops");
    node.instanceSource = iObjectDetail::readInstanceSource(*node.reader, place);
    const IObject source = findByPath(node.archive, node.instanceSource, instanceChain + 1);
    if (!source.valid())
        node.archive->fail("instance " + place, "its source " + node.instanceSource + " does not exist");
    // Readers are compared by identity, not by path, because an ancestor may itself be an instance
    // holding its source's reader. Without this check, going down the tree would meet the same
    // content again at every level until the depth limit.
    const uint64_t identity = source.mNode->reader->identity();
    for (const Node* ancestor = node.parent.get(); ancestor; ancestor = ancestor->parent.get())
        if (ancestor->reader->identity() == identity)
            node.archive->fail("instance " + place, "its source " + node.instanceSource + " contains it");
    // Replaced only after the checks; the name, full path and depth set by childAt stay those of
    // the instance.
    node.reader = source.mNode->reader;
    node.header.metaData = source.mNode->header.metaData;
}

// Returns an invalid object as soon as a name is not found. A path without any names, such as "/",
// yields the top object.
IObject IObject::findByPath(const std::shared_ptr<ArchiveReader>& archive, const std::string& path,
                            int instanceChain)
{
    IObject current = top(archive);
    size_t start = 0;
    while (current.valid() && start < path.size())
    {
        // Empty parts between slashes are skipped. For "/a/b" the first part is empty, then start
        // 1 and end 2 give "a", start 3 and end 4 give "b", and start 5 ends the loop.
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
        {
            const std::string name = path.substr(start, end - start);
            const ObjectReader& reader = *current.mNode->reader;
            IObject next;
            for (size_t i = 0, n = reader.numChildren(); i < n; ++i)
                if (reader.childName(i) == name)
                {
                    // The first child of that name wins. The chain count is passed on, since an
                    // object along the path can be an instance too.
                    next = childAt(current.mNode, i, instanceChain);
                    break;
                }
            current = next;
        }
        start = end + 1;
    }
    return current;
}

const ObjectHeader& IObject::getHeader() const
{
    if (!mNode)
        throw Exception("an invalid object was used");
    return mNode->header;
}

const std::string& IObject::getName() const
{
    return getHeader().name;
}

const std::string& IObject::getFullName() const
{
    return getHeader().fullName;
}

const MetaData& IObject::getMetaData() const
{
    return getHeader().getMetaData();
}

size_t IObject::getNumChildren() const
{
    return mNode ? mNode->reader->numChildren() : 0;
}

// Reads the header without opening the child. An instance is not resolved here, so its metadata is
// its own and not the source's, unlike the header of the object from getChild.
ObjectHeader IObject::getChildHeader(size_t index) const
{
    getHeader();
    if (index >= mNode->reader->numChildren())
        throw Exception("object " + mNode->header.fullName + " has no child " + std::to_string(index));
    ObjectHeader header;
    header.name = mNode->reader->childName(index);
    header.fullName = iObjectDetail::childPath(mNode->header.fullName, header.name);
    header.metaData = mNode->reader->childMetaData(index);
    return header;
}

IObject IObject::getChild(size_t index) const
{
    // An invalid object throws here, whereas an index past the end gives an invalid child; the
    // lookup by name returns an invalid child in both cases.
    getHeader();
    if (index >= mNode->reader->numChildren())
        return {};
    return childAt(mNode, index, 0);
}

IObject IObject::getChild(const std::string& name) const
{
    if (!mNode)
        return {};
    const ObjectReader& reader = *mNode->reader;
    for (size_t i = 0, n = reader.numChildren(); i < n; ++i)
        if (reader.childName(i) == name)
            return childAt(mNode, i, 0);
    return {};
}

IObject IObject::getParent() const
{
    // The top's node has no parent, so the handle made from it is invalid.
    return mNode ? IObject(mNode->parent) : IObject();
}

ICompoundProperty IObject::getProperties() const
{
    getHeader();
    return ICompoundProperty(mNode->reader->properties(), *this);
}

IArchive IObject::getArchive() const
{
    return mNode ? IArchive(mNode->archive) : IArchive();
}

bool IObject::isInstanceRoot() const
{
    return mNode && !mNode->instanceSource.empty();
}

bool IObject::isInstanceDescendant() const
{
    return mNode && (mNode->instanceDescendant || !mNode->instanceSource.empty());
}

const std::string& IObject::instanceSourcePath() const
{
    return mNode ? mNode->instanceSource : iObjectDetail::emptyText();
}

const std::shared_ptr<ObjectReader>& IObject::reader() const
{
    getHeader();
    return mNode->reader;
}

} // namespace AbcReader
