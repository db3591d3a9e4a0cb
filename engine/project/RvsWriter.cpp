/*
 * Writes node graphs as the XML text of a scene, all of it from within the constructors.
 * writeDocument() first measures the depth of the graphs and then walks the ownership tree: graphs
 * write their items, nodes their attributes and pins, pins the item they own. Items and shared
 * values draw numbers from one counter at their first mention, and later mentions refer to them by
 * number. File names are mapped on copies of the attributes, and a save into a package can record
 * the mappings in a file map. DelayedUpdateTask then uses such a map to point the live graphs at
 * the package.
 */
#include "project/RvsWriter.h"

#include <algorithm>
#include <ostream>
#include <utility>

#include "base/Log.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/EscapeXml.h"
#include "nodes/IdNameRegistry.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodePin.h"
#include "nodes/NumberText.h"
#include "nodes/RegularAnimator.h"
#include "project/FileData.h"
#include "project/FileDataSaveCache.h"
#include "project/Package.h"
#include "project/RvsFormat.h"

namespace rvsWriterDetail
{
// Null for an animator of another kind and for a null pointer; callers leave the names of such an
// animator as they are.
const RegularAnimator* asRegular(const AttributeAnimator* animator)
{
    return dynamic_cast<const RegularAnimator*>(animator);
}

// The strings a regular animator holds, or null when it holds other values.
const ConstRefArray<const char*>* animatorStrings(const RegularAnimator& animator)
{
    if (animator.valueType() != AT_STRING && animator.valueType() != AT_FILENAME)
        return nullptr;
    return static_cast<const ConstRefArray<const char*>*>(animator.values());
}

// Uses the same two conditions as RvsWriter::writeAttributes(). They have to change together, or
// the depth check would count elements that are not written or miss ones that are.
bool writesAttributes(NodeItem& item)
{
    // Read through the const view: a write access would give the item a value of its own.
    const AttributeContainer& values = item.attributes();
    for (uint32_t i = 0; i < values.count(); ++i)
        if (values.at(i).info->fileAttributeId == 0 && item.isAttributeVisible(values.at(i).info->id))
            return true;
    return false;
}

// The depth of the deepest element the item's text holds, its own element standing at depth; the
// walk stops below the deepest depth a reader accepts, so it ends on any tree.
int deepestElement(NodeItem& item, int depth)
{
    if (depth > Rvs::maxElementDepth)
        return depth;
    int deepest = writesAttributes(item) ? depth + 1 : depth;
    if (item.isGraph())
    {
        NodeGraph& graph = static_cast<NodeGraph&>(item);
        for (const auto& entry : graph.ownedItems())
            if (graph.isItemSaved(entry.first))
                deepest = std::max(deepest, deepestElement(*entry.first, depth + 1));
        return deepest;
    }
    Node& node = static_cast<Node&>(item);
    for (uint32_t i = 0; i < node.pinCount(); ++i)
    {
        // A pin element takes one level and the item inside it another: for a node at depth 96 the
        // pin stands at 97 and the owned item at 98. A pin without a name of its own, a connection
        // or an owned item adds nothing.
        NodePin& pin = *node.pinByIndex(i);
        if (pin.hasOwnName() || pin.connectedItem() != nullptr)
            deepest = std::max(deepest, depth + 1);
        if (NodeItem* owned = pin.ownedItem())
            deepest = std::max(deepest, deepestElement(*owned, depth + 2));
    }
    return deepest;
}
} // namespace rvsWriterDetail

RvsWriter::RvsWriter(NodeGraph& graph, std::ostream& out, const FileName& baseDirectory, bool relativePaths,
                     Package* package, FileMap* fileMap)
    : RvsWriter(std::vector<NodeGraph*>{&graph}, out, baseDirectory, relativePaths, package, fileMap)
{
}

// When construction ends, the text is in the stream, or tooDeep tells that the graphs were
// refused.
RvsWriter::RvsWriter(const std::vector<NodeGraph*>& graphs, std::ostream& out, const FileName& baseDirectory,
                     bool relativePaths, Package* package, FileMap* fileMap)
    : out(out), baseDirectory(baseDirectory), relativePaths(relativePaths), package(package), fileMap(fileMap),
      fileDataCache(std::make_unique<FileDataSaveCache>())
{
    writeDocument(graphs);
}

// Saves into a package; copiedFiles gives the new names of files that come from elsewhere. No base
// directory is needed, as mapFileName() answers for a package before it looks at one. Only the
// address of copiedFiles is kept, so the map has to exist while names are mapped.
RvsWriter::RvsWriter(const std::vector<NodeGraph*>& graphs, std::ostream& out, Package& package, FileMap* fileMap,
                     const FileMap& copiedFiles)
    : out(out), relativePaths(false), package(&package), fileMap(fileMap), copiedFiles(&copiedFiles),
      fileDataCache(std::make_unique<FileDataSaveCache>())
{
    writeDocument(graphs);
}

RvsWriter::~RvsWriter() = default;

// Measures all graphs before the first character goes out, so a refusal leaves the stream
// untouched: one graph that is too deep among three stops all three. An empty list writes nothing,
// not even the root element, and does not set tooDeep.
void RvsWriter::writeDocument(const std::vector<NodeGraph*>& graphs)
{
    if (graphs.empty())
        return;
    // The top graphs stand in the root, at depth 2.
    for (NodeGraph* graph : graphs)
        if (rvsWriterDetail::deepestElement(*graph, 2) > Rvs::maxElementDepth)
        {
            Log::error("graph \"%s\" nests deeper than an RVS file can hold (%d levels); nothing was written",
                       graph->name().c_str(), Rvs::maxElementDepth);
            tooDeep = true;
            return;
        }
    out << Rvs::declaration << '\n' << '<' << Rvs::Element::root << ' ' << Rvs::Attribute::version << "='";
    NumberText::writeInt(out, uint32_t(graphs.front()->version()));
    out << "'>\n";
    for (NodeGraph* graph : graphs)
    {
        indent.push_back(' ');
        writeGraph(*graph);
        indent.pop_back();
    }
    out << "</" << Rvs::Element::root << ">\n";
}

// Finds or assigns an item's number. The first mention can be a connection instead of the item
// itself: a pin connected to an item not yet written may take 7 for it, and the item's own element
// later gets id 7 from the same map entry.
uint32_t RvsWriter::itemId(const NodeItem* item)
{
    const auto [entry, added] = itemNumbers.emplace(item, nextNumber);
    if (added)
        ++nextNumber;
    return entry->second;
}

// Works like itemId() for arrays and animators. isNew tells the caller to write the content now; a
// later mention needs the number alone. Null is a key too, so all null arrays share one number.
uint32_t RvsWriter::valueId(const RefCounter* object, bool& isNew)
{
    const auto [entry, added] = valueNumbers.emplace(object, nextNumber);
    if (added)
    {
        ++nextNumber;
        // The reference keeps the object alive while its address serves as a key. If it were
        // freed, a new object at that address would pass for one already written, and its content
        // would be missing from the file.
        if (object != nullptr)
            numberedValues.emplace_back(const_cast<RefCounter*>(object));
    }
    isNew = added;
    return entry->second;
}

void RvsWriter::writeItemFrame(const NodeItem& item, const char* element, uint32_t type, bool inspectable)
{
    // Decides three cases: an item in a graph gets a name and a position, a graph in a pin or
    // without an owner only a name, and a node in a pin neither.
    const bool ownedByGraph = item.owner() != nullptr && !item.owner()->isPin;
    out << indent << '<' << element << " id='";
    NumberText::writeInt(out, itemId(&item));
    out << "' type='";
    NumberText::writeInt(out, type);
    out << '\'';
    if (item.isGraph() || ownedByGraph)
        out << " name='" << escapeXml(item.name(), false) << '\'';
    if (!inspectable)
        out << " inspectable='0'";
    if (ownedByGraph)
    {
        out << " position='";
        NumberText::writeFloat(out, item.position().x);
        out << ' ';
        NumberText::writeFloat(out, item.position().y);
        out << '\'';
    }
    if (item.collapseState() != 0)
    {
        out << " collapse='";
        NumberText::writeInt(out, item.collapseState());
        out << '\'';
    }
    if (item.isNode())
        writePinGroupStates(static_cast<const Node&>(item));
    if (!item.pluginDataStr().empty())
        out << " pluginData='" << escapeXml(item.pluginDataStr(), false) << '\'';
    out << ">\n";
}

void RvsWriter::writePinGroupStates(const Node& node)
{
    // Doubles as the sign that the attribute has been opened. It stays empty until the first valid
    // pair, so a map without one writes no attribute and no closing quote. Base at 2 and Extra at
    // 1 give, before escaping, "Base" 2 "Extra" 1.
    const char* separator = "";
    for (const auto& [group, state] : node.pinGroupStateMap())
    {
        if (group.empty() || (state != 1 && state != 2))
            continue;
        if (*separator == '\0')
            out << ' ' << Rvs::Attribute::pinGroups << "='";
        out << separator << "&quot;" << escapeXml(group, true) << "&quot; ";
        NumberText::writeInt(out, state);
        separator = " ";
    }
    if (*separator != '\0')
        out << '\'';
}

// Linkers are written in the order of their own lists, inputs before the other items and outputs
// after them. The loop over the owned items therefore has to pass them over, or they would appear
// twice.
void RvsWriter::writeGraph(NodeGraph& graph)
{
    writeItemFrame(graph, Rvs::Element::graph, uint32_t(graph.type()), graph.info().isInspectable);
    indent.push_back(' ');
    writeAttributes(graph);
    for (Node* linker : graph.inputLinkers())
        if (graph.isItemSaved(linker))
            writeNode(*linker);
    for (const auto& entry : graph.ownedItems())
    {
        NodeItem* item = entry.first;
        if (item->isLinker() || !graph.isItemSaved(item))
            continue;
        if (item->isNode())
            writeNode(static_cast<Node&>(*item));
        else
            writeGraph(static_cast<NodeGraph&>(*item));
    }
    for (Node* linker : graph.outputLinkers())
        if (graph.isItemSaved(linker))
            writeNode(*linker);
    indent.pop_back();
    out << indent << "</" << Rvs::Element::graph << ">\n";
}

void RvsWriter::writeNode(Node& node)
{
    writeItemFrame(node, Rvs::Element::node, uint32_t(node.type()), true);
    indent.push_back(' ');
    writeAttributes(node);
    writePins(node);
    indent.pop_back();
    out << indent << "</" << Rvs::Element::node << ">\n";
}

void RvsWriter::writeAttributes(NodeItem& item)
{
    const AttributeContainer& values = item.attributes();
    for (uint32_t i = 0; i < values.count(); ++i)
    {
        const AttributeValue& value = values.at(i);
        // An attribute with a fileAttributeId gets no element from this loop. The other place that
        // writes attributes is mapFileNameAttribute(), which puts out the package a file name
        // needs.
        if (value.info->fileAttributeId != 0 || !item.isAttributeVisible(value.info->id))
            continue;
        writeAttribute(value, item);
    }
}

void RvsWriter::writePins(Node& node)
{
    // A static pin comes with its node, so an empty one can be left out. A dynamic pin is written
    // even when empty, because its element is what keeps its name and type in the file.
    for (uint32_t i = 0; i < node.staticPinCount(); ++i)
    {
        NodePin& pin = node.pinAt(i);
        if (pin.connectedItem() != nullptr || pin.ownedItem() != nullptr)
            writePin(pin);
    }
    for (NodePin* pin : node.dynamicPinList())
        writePin(*pin);
}

void RvsWriter::writePin(NodePin& pin)
{
    out << indent << '<' << Rvs::Element::pin << " name='" << escapeXml(pin.name() != nullptr ? pin.name() : "", false) << '\'';
    if (pin.hasOwnName())
    {
        out << " dynamicType='";
        NumberText::writeInt(out, uint32_t(pin.type()));
        out << '\'';
    }
    NodeItem* owned = pin.ownedItem();
    // A node inside the pin needs no connect number, as its place already tells the connection.
    // For a graph the connection can lead to a linker inside it, which the nesting alone does not
    // tell. If neither has a number yet and the counter stands at 9, the linker takes 9 here and
    // the graph 10.
    const bool connectsForward = pin.connectedItem() != nullptr && (owned == nullptr || owned->isGraph());
    if (connectsForward)
    {
        out << " connect='";
        NumberText::writeInt(out, itemId(pin.connectedItem()));
        out << '\'';
    }
    if (owned == nullptr)
    {
        out << "/>\n";
        return;
    }
    out << ">\n";
    indent.push_back(' ');
    if (owned->isNode())
        writeNode(static_cast<Node&>(*owned));
    else
        writeGraph(static_cast<NodeGraph&>(*owned));
    indent.pop_back();
    out << indent << "</" << Rvs::Element::pin << ">\n";
}

// File names are mapped on a copy that lives until the end of this method. The mapping may write a
// package element of its own, so it has to finish before this attribute's element begins.
void RvsWriter::writeAttribute(const AttributeValue& original, NodeItem& item)
{
    std::unique_ptr<AttributeValue> mapped;
    if (original.info->type == AT_FILENAME)
        mapped = mapFileNameAttribute(original, item);
    const AttributeValue& value = mapped ? *mapped : original;

    uint32_t animatorNumber = 0;
    if (value.animator)
    {
        // The dump stands before the element that refers to it and is written at the first mention
        // only: two attributes sharing an animator give one dump and the same animatorId twice.
        bool isNew = false;
        animatorNumber = valueId(value.animator.get(), isNew);
        if (isNew)
            value.animator->dump(out, animatorNumber, indent);
    }
    out << indent << "<" << Rvs::Element::attribute << " name='"
        << IdNameRegistry::instance().attributeName(value.info->id) << "' type='";
    NumberText::writeInt(out, uint32_t(value.info->type));
    out << '\'';
    if (value.animator)
    {
        out << " animatorId='";
        NumberText::writeInt(out, animatorNumber);
        out << "'>";
    }
    else if (value.info->isArray)
    {
        // The first attribute with an array carries its text; another one sharing it repeats the
        // arrayId and stays empty. Equal but separate arrays get different numbers.
        bool isNew = false;
        const uint32_t number = valueId(value.storage.array, isNew);
        out << " arrayId='";
        NumberText::writeInt(out, number);
        out << "'>";
        if (isNew)
            value.writeText(out);
    }
    else
    {
        out << '>';
        value.writeText(out);
    }
    out << "</" << Rvs::Element::attribute << ">\n";
}

std::string RvsWriter::mapFileNameText(const char* text, const FileName& packageName)
{
    return mapFileName(FileReference(FileName(text != nullptr ? text : ""), packageName)).toString();
}

// Besides returning the copy to write, this may change the item through storeFileData() and may
// write the package attribute to the stream. A package takes precedence over the base directory;
// with neither, nothing is stored.
std::unique_ptr<AttributeValue> RvsWriter::mapFileNameAttribute(const AttributeValue& source, NodeItem& item)
{
    namespace detail = rvsWriterDetail;
    FileName packageName;
    AttributeValue* packageValue = nullptr;
    if (source.info->packageAttributeId != 0)
    {
        if (package)
            item.storeFileData(nullptr, package.get(), fileDataCache.get());
        else if (!baseDirectory.isEmpty())
            item.storeFileData(&baseDirectory, nullptr, fileDataCache.get());
        packageValue = item.attributes().find(source.info->packageAttributeId);
        if (packageValue != nullptr)
        {
            if (packageValue->animator)
                Log::error("Package file name attribute '%s' of node item '%s' is animated, which isn't currently "
                           "supported.\n",
                           IdNameRegistry::instance().attributeName(packageValue->info->id), item.name().c_str());
            packageName = FileName(packageValue->getString());
        }
    }
    // A package cannot name a file for an attribute without a package companion: such a name
    // stays as it is rather than being dropped.
    if (package && source.info->packageAttributeId == 0)
        return std::make_unique<AttributeValue>(source);
    // The storing above may have changed the value: copy it from the item, not from the caller.
    const AttributeValue* current = item.attributes().find(source.info->id);
    auto copy = std::make_unique<AttributeValue>(current != nullptr ? *current : source);
    bool hasName = false;
    if (copy->animator)
    {
        const RegularAnimator* regular = detail::asRegular(copy->animator.get());
        if (regular == nullptr)
            return copy;
        // Attributes that share an animator have to share the remapped one as well.
        // writeAttribute() numbers values by address, so a new animator for each would end the
        // sharing in the file.
        auto remapped = remappedAnimators.find(regular);
        if (remapped == remappedAnimators.end())
        {
            std::vector<std::string> names;
            // Empty results stay in the list, which keeps one name per value of the animator. The
            // array branch below drops them: of three names with one mapped to nothing it keeps
            // two.
            if (const ConstRefArray<const char*>* strings = detail::animatorStrings(*regular))
                for (const char* text : *strings)
                    names.push_back(mapFileNameText(text, packageName));
            // Holds the source so that its address, the key in remappedAnimators, cannot pass to
            // another animator during the save.
            remapSources.emplace_back(const_cast<RegularAnimator*>(regular));
            remapped = remappedAnimators.emplace(regular, Rvs::animatorWithStrings(*regular, names)).first;
        }
        copy->setAnimator(remapped->second.get(), item.attributes().time);
        hasName = true;
    }
    else if (copy->info->isArray)
    {
        RefPtr<ConstRefArray<const char*>> strings = copy->getStringArray();
        const void* key = copy->storage.array;
        auto remapped = remappedArrays.find(key);
        if (remapped == remappedArrays.end())
        {
            std::vector<std::string> names;
            for (const char* text : *strings)
            {
                std::string name = mapFileNameText(text, packageName);
                if (!name.empty())
                    names.push_back(std::move(name));
            }
            if (key != nullptr)
                remapSources.emplace_back(const_cast<RefCounter*>(static_cast<const RefCounter*>(key)));
            remapped = remappedArrays.emplace(key, copyStringArray(names.data(), names.size())).first;
        }
        copy->setStringArray(remapped->second);
        hasName = remapped->second && !remapped->second->empty();
    }
    else
    {
        const std::string name = mapFileNameText(copy->getString(), packageName);
        copy->setString(name.c_str());
        hasName = !name.empty();
    }
    // Without a target package, a file that lies in a package needs that package's name beside its
    // own. It goes out before the file name, and only if there is a name to write.
    if (!packageName.isEmpty() && !package && hasName && packageValue != nullptr)
        writeAttribute(*packageValue, item);
    return copy;
}

FileName RvsWriter::mapFileName(const FileReference& reference)
{
    if (reference.file.isEmpty())
        return FileName();
    // A file already in the target package keeps its name, one found in copiedFiles takes the name
    // of its copy, and any other gives an empty name. Empty results are recorded too, and the
    // update after the save passes over them.
    if (package)
    {
        FileName result;
        if (reference.package == package->path())
            result = reference.file;
        else if (copiedFiles != nullptr)
        {
            const auto copied = copiedFiles->find(reference);
            if (copied != copiedFiles->end())
                result = copied->second;
        }
        if (fileMap != nullptr)
            (*fileMap)[reference] = result;
        return result;
    }
    FileName result = reference.file;
    // A file that lies in a package is left as it is, since its name is not a path below the base
    // directory.
    if (!baseDirectory.isEmpty() && reference.package.isEmpty() && relativePaths)
        result.makeRelativeTo(baseDirectory);
    return result;
}

namespace rvsWriterDetail
{
// Points one item's file names at the package where the save put their files.
class AttributeUpdater
{
public:
    // Keeps references, so both arguments have to outlive the updater. One updater serves all
    // saved graphs, because updatedArrays can keep a list shared between graphs only if it sees
    // them all.
    AttributeUpdater(const RvsWriter::FileMap& fileMap, const FileName& packageName)
        : fileMap(fileMap), packageName(packageName)
    {
    }

    // The ownership tree below the item; it has no cycles, as every item has one owner.
    void visitTree(NodeItem& item)
    {
        visitItem(item);
        if (item.isGraph())
        {
            for (const auto& entry : static_cast<NodeGraph&>(item).ownedItems())
                visitTree(*entry.first);
            return;
        }
        Node& node = static_cast<Node&>(item);
        for (uint32_t i = 0; i < node.pinCount(); ++i)
            if (NodeItem* owned = node.pinAt(i).ownedItem())
                visitTree(*owned);
    }

private:
    const RvsWriter::FileMap& fileMap;
    const FileName& packageName;
    // Old list to its new form; the old one is held so that its address stays its own.
    std::map<const void*, std::pair<RefPtr<ConstRefArray<const char*>>, RefPtr<ConstRefArray<const char*>>>>
        updatedArrays;

    void visitItem(NodeItem& item)
    {
        AttributeContainer& values = item.attributes();
        // Taken before the update, because clearing the flags afterwards is right only for an item
        // without pending changes. An item that was dirty already keeps its flags, so its earlier
        // change is still noticed.
        const bool hadChanges = values.anyDirty || (item.isNode() && static_cast<Node&>(item).pinsChanged());
        bool changed = false;
        // The type is read through the const view, so that looking does not count as a write
        // access. The call stands to the left of ||, so it runs for each file name; the other way
        // round, the first success would skip the rest.
        for (uint32_t i = 0; i < values.count(); ++i)
            if (std::as_const(values).at(i).info->type == AT_FILENAME)
                changed = updateAttribute(item, values.at(i)) || changed;
        if (changed && !hadChanges)
            values.clearDirtyFlags();
    }

    // The new name of a path, or nothing when the save did not record it.
    bool findNewName(const char* text, const FileName& oldPackage, std::string& newName) const
    {
        const FileName file(text != nullptr ? text : "");
        const auto found = fileMap.find(FileReference(file, file.isAbsolute() ? FileName() : oldPackage));
        if (found == fileMap.end() || found->second.isEmpty())
            return false;
        newName = found->second.toString();
        return true;
    }

    bool updateAttribute(NodeItem& item, AttributeValue& value)
    {
        const AttributeId packageId = value.info->packageAttributeId;
        if (packageId == 0 || value.info->fileAttributeId != 0)
            return false;
        AttributeValue* packageValue = item.attributes().find(packageId);
        if (packageValue == nullptr)
            return false;
        // Copied before the package value is overwritten at the end, since the lookups need the
        // package the names belonged to so far.
        const FileName oldPackage(packageValue->getString());
        std::vector<std::string> names;
        std::string name;
        if (value.animator)
        {
            const RegularAnimator* regular = asRegular(value.animator.get());
            if (regular == nullptr)
            {
                Log::error("Can mangle only regular file name animators");
                return false;
            }
            if (const ConstRefArray<const char*>* strings = animatorStrings(*regular))
                for (const char* text : *strings)
                    if (findNewName(text, oldPackage, name))
                        names.push_back(name);
            if (names.empty())
                return false;
            RefPtr<RegularAnimator> made = Rvs::animatorWithStrings(*regular, names);
            const uint32_t index = item.attributes().layout()->findIndex(value.info->id);
            item.setAnimatorIx(index, made.get(), 0);
        }
        else if (value.info->isArray)
        {
            // Items that shared one list share its new form.
            const RefPtr<ConstRefArray<const char*>> old = value.getStringArray();
            // The first item with this list builds the new one, and a later item finds it by the
            // old address. That item's own package value is still updated below.
            auto updated = updatedArrays.find(old.get());
            if (updated == updatedArrays.end())
            {
                for (const char* text : *old)
                    if (findNewName(text, oldPackage, name))
                        names.push_back(name);
                if (names.empty())
                    return false;
                updated = updatedArrays.emplace(old.get(), std::make_pair(old, copyStringArray(names.data(), names.size()))).first;
            }
            value.setStringArray(updated->second.second);
            item.attributes().noteWrite(value);
        }
        else
        {
            const char* text = value.getString();
            if ((text == nullptr || *text == '\0') && oldPackage.isEmpty())
                return false;
            if (!findNewName(text, oldPackage, name))
                return false;
            value.setString(name.c_str());
            item.attributes().noteWrite(value);
        }
        // Reached only after a name was replaced. The new name is valid within the new package, so
        // the two have to move together; the early returns above leave both as they were.
        packageValue->setString(packageName.toString().c_str());
        item.attributes().noteWrite(*packageValue);
        return true;
    }
};
} // namespace rvsWriterDetail

// Does nothing unless the package exists as a file, so the graphs keep their old names if the save
// produced none. The path has to be absolute before existsAsFile() may be asked.
void RvsWriter::DelayedUpdateTask::run(const std::vector<NodeGraph*>& savedGraphs)
{
    if (!package.isAbsolute())
    {
        reportError("FileName::existsAsFile() can be called only on absolute file names");
        return;
    }
    if (!package.existsAsFile())
        return;
    // File data references move to the package first, then the attributes. An empty new name
    // stands for a file that got no name in the package, and its reference stays.
    for (const auto& [reference, newName] : fileMap)
        if (!newName.isEmpty())
            FileData::changeReference(reference, FileReference(newName, package));
    rvsWriterDetail::AttributeUpdater updater(fileMap, package);
    for (NodeGraph* graph : savedGraphs)
        if (graph != nullptr)
            updater.visitTree(*graph);
}
