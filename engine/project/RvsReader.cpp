/*
 * Turns scene text into node graphs. The text becomes an element tree, through the tree's own scan
 * or else tinyxml2, or goes to the legacy importer when its root is not RVS2. readGraph picks the
 * graph element of the target's type, and the Visitor walks it depth first, creating items while
 * stacks hold the current owners and items. Connections to nodes not read yet wait in a map,
 * whereas animators and shared arrays must precede the attributes naming them. File names are
 * resolved as each item ends, and the graphs are evaluated after reading.
 */
#include "project/RvsReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <tinyxml2.h>

#include "base/Log.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeFromText.h"
#include "nodes/AttributeValue.h"
#include "nodes/EngineVersion.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodePin.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/NumberText.h"
#include "nodes/RegularAnimator.h"
#include "nodes/RootNodeGraph.h"
#include "project/FileReference.h"
#include "project/LegacySceneImporter.h"
#include "project/Package.h"
#include "project/RvsElementTree.h"
#include "project/RvsFormat.h"

namespace rvsReaderDetail
{
// Stands for a pin element without a usable connect attribute, so this value cannot serve as the
// id of a source node.
constexpr uint32_t noId = std::numeric_limits<uint32_t>::max();
// The element depth of a document's graphs, the root being 1.
constexpr int selectedGraphDepth = 2;
// Files older than this name no packages.
constexpr int32_t firstPackageVersion = 2220000;

bool readFloatText(const char*& pos, const char* end, float& value)
{
    return NumberText::readFloat(pos, end, value);
}

// The attributes of one element the reader looks at, found in one walk over its list (the
// parser refuses an element that names an attribute twice).
struct ElementAttributes
{
    using Text = const char*;

    // Null means the element does not name the attribute, while an attribute with an empty value
    // gives a pointer to an empty string. The pointers are borrowed, so an instance must not
    // outlive the text behind the tree.
    Text id = nullptr;
    Text type = nullptr;
    Text name = nullptr;
    Text position = nullptr;
    Text collapse = nullptr;
    Text pinGroups = nullptr;
    Text pluginData = nullptr;
    Text inspectable = nullptr;
    Text connect = nullptr;
    Text dynamicType = nullptr;
    Text arrayId = nullptr;
    Text animatorId = nullptr;
    Text dataType = nullptr;
    Text period = nullptr;
    Text pattern = nullptr;
    Text timeCount = nullptr;

    ElementAttributes(const RvsElementTree& tree, const RvsElementTree::Element& element)
    {
        const RvsElementTree::Attribute* first = tree.attributesOf(element);
        for (const RvsElementTree::Attribute* attribute = first; attribute != first + element.attributeCount; ++attribute)
            if (Text* slot = slotFor(attribute->name))
                *slot = attribute->value;
    }

    static const char* text(Text attribute) { return attribute; }

private:
    Text* slotFor(const char* name)
    {
        struct Slot
        {
            const char* name;
            Text ElementAttributes::*member;
        };
        // An attribute the reader is to look at needs a field above and a row here. Without the
        // row its field stays null and the attribute is ignored.
        static constexpr Slot slots[] = {
            {Rvs::Attribute::id, &ElementAttributes::id},
            {Rvs::Attribute::type, &ElementAttributes::type},
            {Rvs::Attribute::name, &ElementAttributes::name},
            {Rvs::Attribute::position, &ElementAttributes::position},
            {Rvs::Attribute::connect, &ElementAttributes::connect},
            {Rvs::Attribute::collapse, &ElementAttributes::collapse},
            {Rvs::Attribute::pinGroups, &ElementAttributes::pinGroups},
            {Rvs::Attribute::pluginData, &ElementAttributes::pluginData},
            {Rvs::Attribute::inspectable, &ElementAttributes::inspectable},
            {Rvs::Attribute::dynamicType, &ElementAttributes::dynamicType},
            {Rvs::Attribute::arrayId, &ElementAttributes::arrayId},
            {Rvs::Attribute::animatorId, &ElementAttributes::animatorId},
            {Rvs::Attribute::dataType, &ElementAttributes::dataType},
            {Rvs::Attribute::period, &ElementAttributes::period},
            {Rvs::Attribute::pattern, &ElementAttributes::pattern},
            {Rvs::Attribute::timeCount, &ElementAttributes::timeCount},
        };
        // Comparing first letters spares most calls of strcmp. An empty name starts with NUL and
        // matches no row.
        for (const Slot& slot : slots)
            if (name[0] == slot.name[0] && std::strcmp(name, slot.name) == 0)
                return &(this->*slot.member);
        return nullptr;
    }
};

// The parser's own reading of an unsigned value, without its formatted scan for the plain
// decimals that writers write.
tinyxml2::XMLError queryUnsigned(const char* text, unsigned& value)
{
    // Nine digits cannot exceed 999999999, which fits in 32 bits, whereas ten digits may not.
    constexpr int plainDigits = 9;
    unsigned plain = 0;
    int digits = 0;
    // Counts up to ten digits so that a number that is too long can be told from one of nine. The
    // tenth may wrap the unsigned sum, but that sum is then discarded.
    for (; digits <= plainDigits && text[digits] >= '0' && text[digits] <= '9'; ++digits)
        plain = plain * 10 + unsigned(text[digits] - '0');
    if (digits > 0 && digits <= plainDigits && text[digits] == '\0')
    {
        value = plain;
        return tinyxml2::XML_SUCCESS;
    }
    // Reached by anything other than one to nine digits up to the end of the text, such as "12x",
    // a signed number or one with leading blanks.
    return tinyxml2::XMLUtil::ToUnsigned(text, &value) ? tinyxml2::XML_SUCCESS : tinyxml2::XML_WRONG_ATTRIBUTE_TYPE;
}

Vec2f readPosition(const ElementAttributes& attributes)
{
    Vec2f position{0.0f, 0.0f};
    if (const char* text = ElementAttributes::text(attributes.position))
    {
        // Both calls share pos, which moves past the first number, so "3 4" gives x 3 and y 4.
        // When x cannot be read, y is not tried and stays 0.
        const char* pos = text;
        const char* end = text + std::strlen(text);
        if (readFloatText(pos, end, position.x))
            readFloatText(pos, end, position.y);
    }
    return position;
}

// A missing attribute and an unreadable one are treated alike: both give the fallback, with no
// message and no change of status.
uint32_t optionalUnsigned(const char* text, uint32_t fallback)
{
    unsigned value = fallback;
    return text != nullptr && queryUnsigned(text, value) == tinyxml2::XML_SUCCESS ? value : fallback;
}

std::string fileSafeLeaf(const FileName& file)
{
    std::string text = file.toString();
    const size_t slash = text.rfind('/');
    for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < text.size(); ++i)
        if (std::strchr("\\:*?", text[i]) != nullptr)
            text[i] = '_';
    return text;
}
} // namespace rvsReaderDetail

// Walks the selected graph element depth first and builds items as elements begin and end.
class RvsReader::Visitor
{
public:
    using Element = RvsElementTree::Element;

    Visitor(RvsReader& reader, const RvsElementTree& tree) : reader(reader), tree(tree) {}

    // Enters the element, then its children until one of them ends the walk, and leaves it;
    // false when the walk ends.
    bool walk(const Element& element)
    {
        const Kind kind = Rvs::elementKind(element.name);
        // The first child directly follows its parent, and a child's end is the index of its next
        // sibling, so stepping from end to end visits children but not grandchildren.
        if (visitEnter(element, kind))
            for (uint32_t child = tree.indexOf(element) + 1; child < element.end; child = tree.at(child).end)
                if (!walk(tree.at(child)))
                    break;
        // Reached after a refused entry too. visitExit then returns false without touching the
        // stacks, which ends the loops of all the callers above.
        return visitExit(element, kind);
    }

private:
    using Kind = Rvs::ElementKind;

    // A refused element ends the walk: nothing after it is entered or finished.
    bool visitEnter(const Element& element, Kind kind)
    {
        if (refused)
            return false;
        // Inside a skipped element nothing is checked or built; its descendants are only counted
        // in depth.
        if (skipDepth < 0)
        {
            if (!admit(element, kind))
                return false;
            enter(kind, element, rvsReaderDetail::ElementAttributes(tree, element));
            // enter may have called skip, in which case nothing was pushed and nothing may be
            // popped later. Elements outside the format are not pushed either, so their children
            // are checked against the element around them.
            if (skipDepth < 0 && kind != Kind::none)
                open.push_back(OpenElement{kind, 0});
        }
        // Raised after enter, so while an element is entered depth is its distance from the
        // selected graph, which itself has 0.
        ++depth;
        return true;
    }

    bool visitExit(const Element& element, Kind kind)
    {
        if (refused)
            return false;
        // Lowered first, so that depth has the same value as when this element was entered.
        --depth;
        if (skipDepth >= 0)
        {
            // True when the skipped element itself ends. For a node skipped at depth 2, its
            // children leave at 3 and change nothing, then the node leaves at 2 and reading
            // resumes. leave is not called for it, since enter pushed nothing.
            if (skipDepth >= depth)
                skipDepth = -1;
            return true;
        }
        leave(kind, element);
        if (kind != Kind::none)
            open.pop_back();
        return true;
    }

    // An element of the format that is being read, and how many items it holds so far.
    struct OpenElement
    {
        Kind kind;
        int items;
    };

    RvsReader& reader;
    const RvsElementTree& tree;
    int depth = 0;
    // The depth of the element whose subtree is being passed over, or -1 while elements are read.
    int skipDepth = -1;
    bool refused = false;
    // The walk starts at the selected graph, which stands in the root.
    std::vector<OpenElement> open{OpenElement{Kind::root, 0}};
    // The graphs and pins that new items are created in. A graph stands on both this stack and the
    // items stack, a pin only on this one and a node only on the other, so each branch of leave
    // must pop what its enter pushed.
    std::vector<NodeItemOwner*> owners;
    std::vector<NodeItem*> items;

    // Elements of the format only where the format puts them (elements it does not know are
    // passed over, so what they hold counts as held by the element around them), no deeper than
    // any writer writes, and one item in a pin. Anything else would create items in owners
    // that already hold them and so delete items the read still refers to.
    bool admit(const Element& element, Kind kind)
    {
        if (kind == Kind::none)
            return true;
        const char* name = element.name;
        OpenElement& parent = open.back();
        const bool isItem = kind == Kind::graph || kind == Kind::node;
        std::string problem;
        // The selected graph has depth 0 but stands at level 2 of the document, so an element at
        // depth 96 is at level 98 and passes, while one at depth 97 is refused.
        if (!Rvs::mayHold(parent.kind, kind))
            problem = std::string("element \"") + name + "\" may not stand inside \"" + Rvs::elementName(parent.kind) + "\"";
        else if (isItem && parent.kind == Kind::pin && parent.items > 0)
            problem = std::string("element \"") + name + "\" is a second item of one pin";
        else if (depth + rvsReaderDetail::selectedGraphDepth > Rvs::maxElementDepth)
            problem = std::string("element \"") + name + "\" stands deeper than " +
                      std::to_string(Rvs::maxElementDepth) + " levels";
        if (problem.empty())
        {
            // Counted before the item is created, so an item that is skipped later, for instance
            // for its unknown type, still fills the place in its pin.
            if (isItem)
                ++parent.items;
            return true;
        }
        reader.refuse("line " + std::to_string(element.line) + ": " + problem);
        refused = true;
        return false;
    }

    std::string indent() const { return std::string(size_t(depth > 0 ? depth : 0), ' '); }
    // Must be called from within enter, before depth is raised, because visitExit compares the
    // stored value with the element's own depth.
    void skip() { skipDepth = depth; }

    // Returns 0 for a missing or malformed attribute and marks the read as failed, but the walk
    // goes on. A caller that cannot work with 0 has to test the status itself.
    uint32_t required(const char* attribute)
    {
        unsigned value = 0;
        const tinyxml2::XMLError result =
            attribute != nullptr ? rvsReaderDetail::queryUnsigned(attribute, value) : tinyxml2::XML_NO_ATTRIBUTE;
        if (result == tinyxml2::XML_SUCCESS)
            return value;
        Log::error(result == tinyxml2::XML_NO_ATTRIBUTE ? "%sno attribute found" : "%sattribute has the wrong type",
                   indent().c_str());
        reader.fail("XML error (missing attribute)");
        return 0;
    }

    using Attributes = rvsReaderDetail::ElementAttributes;

    // The last branch sees only elements outside the format, since admit has already refused a
    // root inside the graph.
    void enter(Kind kind, const Element& element, const Attributes& attributes)
    {
        if (kind == Kind::graph)
            enterGraph(attributes);
        else if (kind == Kind::node)
            enterNode(attributes);
        else if (kind == Kind::pin)
            enterPin(attributes);
        else if (kind == Kind::attribute)
            enterAttribute(element, attributes);
        else if (kind == Kind::animator)
            enterAnimator(element, attributes);
        else
            Log::error("%sinvalid element %s", indent().c_str(), element.name);
    }

    void leave(Kind kind, const Element& element)
    {
        if (kind == Kind::graph)
        {
            // File names wait until the item ends because the attribute naming a file's package
            // may be read after the file itself.
            reader.finishItem(items.back());
            owners.pop_back();
            items.pop_back();
        }
        else if (kind == Kind::node)
        {
            reader.finishItem(items.back());
            items.pop_back();
        }
        else if (kind == Kind::pin)
            owners.pop_back();
        else if (kind != Kind::attribute && kind != Kind::animator)
            Log::error("%sinvalid element %s", indent().c_str(), element.name);
    }

    void configure(NodeItem& item, const Attributes& attributes, uint32_t id)
    {
        // Stays 0 when the attribute is missing or unreadable; the latter is logged but does not
        // fail the read.
        int collapse = 0;
        if (attributes.collapse != nullptr && !tinyxml2::XMLUtil::ToInt(attributes.collapse, &collapse))
            Log::error("%sattribute has the wrong type", indent().c_str());
        item.setCollapseState(collapse);
        if (item.isNode())
            readPinGroupStates(static_cast<Node&>(item), Attributes::text(attributes.pinGroups));
        if (const char* data = Attributes::text(attributes.pluginData))
            item.setPluginDataStr(data);
        // Keeps the engine's own item ids sorted for the binary search in madeByThisRead. With 4
        // and 9 stored, 12 is appended and 6 is inserted between them.
        if (reader.createdItems.empty() || reader.createdItems.back() < item.id())
            reader.createdItems.push_back(item.id());
        else
            reader.createdItems.insert(
                std::upper_bound(reader.createdItems.begin(), reader.createdItems.end(), item.id()), item.id());
        // Here the key is the id from the file. For a duplicate the first item keeps the id, and
        // the second exists but cannot be reached by reference.
        if (!reader.itemsById.add(id, &item))
            Log::error("duplicate item with id %d", int(id));
    }

    // Pairs of a group name and its state; a state other than 1 or 2, or a name without a state,
    // is left out.
    static void readPinGroupStates(Node& node, const char* text)
    {
        if (text == nullptr)
            return;
        // The text "Size" 1 "Color" 2 yields four items, taken two at a time.
        const std::vector<std::string> items = splitStringItems(text);
        for (size_t i = 0; i + 1 < items.size(); i += 2)
        {
            const std::string& state = items[i + 1];
            if (!items[i].empty() && (state == "1" || state == "2"))
                node.setPinGroupState(items[i], state[0] - '0');
        }
    }

    void enterGraph(const Attributes& attributes)
    {
        // Read for the selected graph as well, so a missing id or type fails the read even though
        // the target graph uses neither.
        const uint32_t id = required(attributes.id);
        uint32_t type = required(attributes.type);
        // No owner exists yet only at the first element of the walk.
        if (owners.empty())
        {
            // The selected element is the target graph itself.
            if (const char* name = Attributes::text(attributes.name))
                reader.targetGraph->setName(name);
            // The target graph belongs to the caller and does not pass through configure, so it is
            // entered neither among the items by id nor among those made by this read.
            owners.push_back(reader.targetGraph);
            items.push_back(reader.targetGraph);
            return;
        }
        const NodeTypeRegistry& registry = NodeTypeRegistry::instance();
        bool inspectable = true;
        // An unreadable value leaves the default of true.
        if (attributes.inspectable != nullptr)
            tinyxml2::XMLUtil::ToBool(attributes.inspectable, &inspectable);
        // A graph of an unregistered type is read as a standard graph as long as it is
        // inspectable. One marked as not inspectable keeps its unknown type and is skipped with
        // its contents just below.
        if (registry.graphInfo(NodeGraphType(type)) == nullptr && inspectable)
            type = GT_STANDARD;
        if (registry.graphInfo(NodeGraphType(type)) == nullptr)
            return skip();
        const char* name = Attributes::text(attributes.name);
        NodeGraph* graph = owners.back()->createGraph(NodeGraphType(type), 0, name ? name : "", false,
                                                      rvsReaderDetail::readPosition(attributes));
        // Leaving before anything is pushed keeps the stacks in step with the skipped element, for
        // which leave is not called.
        if (graph == nullptr)
            return skip();
        configure(*graph, attributes, id);
        owners.push_back(graph);
        items.push_back(graph);
    }

    void enterNode(const Attributes& attributes)
    {
        const uint32_t id = required(attributes.id);
        const uint32_t type = required(attributes.type);
        if (NodeTypeRegistry::instance().nodeInfo(NodeType(type)) == nullptr)
            return skip();
        const char* name = Attributes::text(attributes.name);
        // Pins start empty: the file names every pin that holds something.
        Node* node = owners.back()->createNode(NodeType(type), 0, name ? name : "", false, false,
                                               rvsReaderDetail::readPosition(attributes));
        if (node == nullptr)
            return skip();
        configure(*node, attributes, id);
        // Pins read earlier may have named this node by its id. They are connected as soon as it
        // exists, before its own attributes and pins are read.
        if (const auto waiting = reader.pendingConnections.find(id); waiting != reader.pendingConnections.end())
        {
            for (NodePin* pin : waiting->second)
                if (pin->canConnectTo(node, true) && keepsReadItems(*pin, *node))
                    pin->connectTo(node, 0);
            // Removed so that a second node carrying the same id does not take the connections
            // over.
            reader.pendingConnections.erase(waiting);
        }
        items.push_back(node);
    }

    // Connecting a pin replaces the item it holds, unless that is a graph the source lies in. An
    // item this read made may still be referred to (by id, by a waiting connection through one
    // of its pins, or as the element being read), so it is never replaced.
    bool keepsReadItems(const NodePin& pin, const Node& source) const
    {
        const NodeItem* owned = pin.ownedItem();
        // An empty pin, or one holding an item this read did not create, may be connected freely.
        if (owned == nullptr || !reader.madeByThisRead(owned))
            return true;
        const NodeItemOwner* sourceOwner = source.owner();
        // Applies only when the source stands directly in the held graph, not in a graph nested
        // deeper. The cast to NodeGraph is what makes the item comparable with an owner pointer.
        return owned->isGraph() && sourceOwner == static_cast<const NodeGraph*>(owned);
    }

    NodePin* findPin(Node& node, const char* name)
    {
        // Static pins are searched first, so one of them wins over a dynamic pin of the same name.
        for (uint32_t i = 0; i < node.staticPinCount(); ++i)
        {
            NodePin& pin = node.pinAt(i);
            if (std::strcmp(pin.name(), name) == 0)
                return &pin;
        }
        return node.dynamicPinNamed(name);
    }

    void enterPin(const Attributes& attributes)
    {
        const char* nameText = Attributes::text(attributes.name);
        const char* name = nameText ? nameText : "";
        const uint32_t source = rvsReaderDetail::optionalUnsigned(attributes.connect, rvsReaderDetail::noId);
        // Zero means the element describes a pin the node should already have; any other value
        // asks for a new dynamic pin of that type.
        const uint32_t dynamicType = rvsReaderDetail::optionalUnsigned(attributes.dynamicType, 0);
        // The cast below needs a node on top of the stack.
        if (items.empty() || !items.back()->isNode())
            return skip();
        Node& node = static_cast<Node&>(*items.back());
        NodePin* pin = dynamicType != 0 ? node.createDynamicPin(NodePinType(dynamicType), name) : findPin(node, name);
        // A second element for a pin that already holds an item of this read would delete that
        // item while the read still refers to it.
        if (pin == nullptr || reader.madeByThisRead(pin->ownedItem()))
            return skip();
        if (source != rvsReaderDetail::noId)
        {
            NodeItem* known = reader.itemsById.find(source);
            // The source comes later in the document: a pin with connect='3' read before the node
            // with id 3 is kept here until enterNode creates that node. A known source that is a
            // graph is passed over without a message.
            if (known == nullptr)
                reader.pendingConnections[source].push_back(pin);
            else if (known->isNode())
            {
                Node* sourceNode = static_cast<Node*>(known);
                // A connection that is not allowed is logged, but the pin is still entered and can
                // take a nested item.
                if (pin->canConnectTo(sourceNode, true) && keepsReadItems(*pin, *sourceNode))
                    pin->connectTo(sourceNode, 0);
                else
                    Log::error("failed to connect source node \"%s\" to pin \"%s\"", sourceNode->name().c_str(),
                               pin->name());
            }
        }
        // Pushed whether or not a connection was made, because leave pops an owner for each pin
        // entered.
        owners.push_back(pin);
    }

    void enterAttribute(const Element& element, const Attributes& attributes)
    {
        const char* nameText = Attributes::text(attributes.name);
        const char* name = nameText ? nameText : "";
        const uint32_t type = required(attributes.type);
        // Held in 64 bits so that -1 can mark a missing attribute apart from all 32-bit ids. An id
        // that cannot be read counts as 0.
        const int64_t arrayId =
            attributes.arrayId != nullptr ? int64_t(rvsReaderDetail::optionalUnsigned(attributes.arrayId, 0)) : -1;
        const int64_t animatorId =
            attributes.animatorId != nullptr ? int64_t(rvsReaderDetail::optionalUnsigned(attributes.animatorId, 0)) : -1;
        if (items.empty())
            return;
        NodeItem& item = *items.back();
        const uint32_t index = item.attributes().layout()->findIndexByName(name);
        // A name the item does not have is passed over in silence.
        if (index == AttributeLayout::notFound)
            return;
        const AttributeInfo& info = *item.attributes().at(index).info;
        // An animator id takes precedence: text in the same element is ignored, even when the id
        // is unknown. The animator must have been read before this point.
        if (animatorId >= 0)
        {
            const auto animator = reader.animatorsById.find(animatorId);
            if (animator == reader.animatorsById.end())
                Log::error("%sinvalid animator ID for attribute \"%s\" of item \"%s\"", indent().c_str(), name,
                           item.name().c_str());
            else
                item.setAnimatorIx(index, animator->second.get(), 0);
            return;
        }
        if (const char* text = element.text)
        {
            // Parsed as the type the file states, which may differ from the type the item
            // declares.
            setAttributeFromString(&item, index, AttributeType(type), text);
            // Makes this attribute the source for later ones with the same array id. It records
            // the item and the index rather than the value, so a later reader gets whatever the
            // attribute holds by then.
            if (arrayId >= 0 && info.isArray)
                reader.arraysById[arrayId] = {&item, index};
            return;
        }
        // An array without text refers to one read earlier, and an id not seen before leaves the
        // attribute as it was. For other types, missing text is normal for strings and file names
        // and is logged for the rest.
        if (info.isArray)
        {
            if (arrayId < 0)
                Log::error("%sattribute \"%s\" of item \"%s\" is an array attribute, but doesn't have an array ID",
                           indent().c_str(), name, item.name().c_str());
            else if (const auto shared = reader.arraysById.find(arrayId); shared != reader.arraysById.end())
                item.setAttrValueIx(index, shared->second.first->attributes().at(shared->second.second), 0);
        }
        else if (info.type != AT_STRING && info.type != AT_FILENAME)
            Log::error("%sempty attribute \"%s\" on item \"%s\"", indent().c_str(), name, item.name().c_str());
    }

    void enterAnimator(const Element& element, const Attributes& attributes)
    {
        const uint32_t id = required(attributes.id);
        // Looks at the status of the whole read, so after an earlier failure no further animators
        // are kept either.
        if (reader.readStatus == FAILED)
            return;
        const char* type = Attributes::text(attributes.type);
        // Other kinds cost a warning instead of failing the read. An attribute naming such an
        // animator later finds its id unknown and logs that.
        if (type == nullptr || std::strcmp(type, Rvs::regularAnimator) != 0)
        {
            reader.warn("couldn't load animated data from RVS file.");
            return;
        }
        const char* text = element.text;
        if (text == nullptr)
            return;
        // Only checks that the attribute is there and is a number; the value itself is passed on
        // as text.
        required(attributes.dataType);
        if (reader.readStatus == FAILED)
            return;
        AnimElementText texts;
        texts.type = type;
        texts.period = Attributes::text(attributes.period);
        texts.pattern = Attributes::text(attributes.pattern);
        texts.dataType = Attributes::text(attributes.dataType);
        texts.numTimes = Attributes::text(attributes.timeCount);
        texts.values = text;
        // When no animator comes back, the id stays unregistered.
        if (RefPtr<RegularAnimator> animator = readRegularAnimator(texts))
            reader.animatorsById[id] = animator;
    }
};

RvsReader::RvsReader(const char* text, size_t length, const FileName& sceneFile, RootNodeGraph& graph,
                     uint32_t& versionOut, Package* package)
    : sceneFile(sceneFile), package(package)
{
    RvsElementTree tree;
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    const DocumentKind kind = load(text, length, tree, document);
    // The target graph and targetChanged have not been touched at this point.
    if (kind == DocumentKind::none)
        return;
    if (kind == DocumentKind::legacy)
    {
        LegacySceneImporter importer(*this);
        // Set before the import, because even a failed one may have altered the graph.
        targetChanged = true;
        if (!importer.import(document, graph, error))
        {
            fail(error);
            return;
        }
        readStatus = importer.warnings() != 0 ? WARNINGS : OK;
        versionOut = uint32_t(graph.version());
        graph.convertAndEvaluate(false);
        return;
    }
    const int version = documentVersion(tree);
    versionOut = uint32_t(version);
    targetChanged = true;
    // Empties the graph and gives it the document's version before items are created, as resolving
    // file names asks for an item's version.
    graph.init(unsigned(version), false);
    readGraph(tree, graph);
    // A refused document leaves the graph empty, not half read.
    if (refused)
    {
        graph.init(unsigned(version), false);
        return;
    }
    // Also runs after a read that failed without being refused, so such a graph is evaluated with
    // whatever could be read.
    graph.convertAndEvaluate(false);
}

RvsReader::RvsReader(const char* text, size_t length, const FileName& sceneFile, RootNodeGraph& sceneGraph,
                     RootNodeGraph& settingsGraph, uint32_t& versionOut, Package* package, const ItemFiles& itemFiles)
    : sceneFile(sceneFile), package(package), itemFiles(itemFiles)
{
    RvsElementTree tree;
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    const DocumentKind kind = load(text, length, tree, document);
    if (kind == DocumentKind::none)
        return;
    if (kind == DocumentKind::legacy)
    {
        LegacySceneImporter importer(*this);
        // The importer takes the parsed document and fills both graphs, so the element tree is not
        // used on this path.
        if (!importer.importWithSettings(document, sceneGraph, settingsGraph, error))
        {
            fail(error);
            return;
        }
        readStatus = importer.warnings() != 0 ? WARNINGS : OK;
        versionOut = uint32_t(sceneGraph.version());
        settingsGraph.convertAndEvaluate(false);
        sceneGraph.convertAndEvaluate(false);
        return;
    }
    const int version = documentVersion(tree);
    versionOut = uint32_t(version);
    // The settings are read before the scene, and animators and shared arrays found in them stay
    // known while the scene is read.
    settingsGraph.init(unsigned(version), false);
    readGraph(tree, settingsGraph);
    // Settings that failed to read cost only a warning; a document that breaks the format's
    // structure is refused as a whole.
    if (readStatus > WARNINGS && !refused)
    {
        // Lowering the status matters to the scene read as well, since enterAnimator drops
        // animators while it is FAILED.
        readStatus = WARNINGS;
        error.clear();
    }
    sceneGraph.init(unsigned(version), false);
    if (!refused)
        readGraph(tree, sceneGraph);
    // A refused document leaves both graphs empty, not half read.
    if (refused)
    {
        settingsGraph.init(unsigned(version), false);
        sceneGraph.init(unsigned(version), false);
        return;
    }
    settingsGraph.convertAndEvaluate(false);
    sceneGraph.convertAndEvaluate(false);
}

RvsReader::~RvsReader() = default;

NodeItem* RvsReader::ItemIds::find(uint32_t id) const
{
    // An empty slot is not yet an answer. An id stored sparsely stays there when the dense table
    // later grows over it. If 5000 is added first it goes to the sparse map; as the 1001st item,
    // 5001 is below 4 * 1001 + 1024 = 5028 and grows the table, leaving slot 5000 empty.
    if (id < dense.size() && dense[id] != nullptr)
        return dense[id];
    const auto found = sparse.find(id);
    return found != sparse.end() ? found->second : nullptr;
}

bool RvsReader::ItemIds::add(uint32_t id, NodeItem* item)
{
    // An id that is taken keeps its first item, and the false result lets the caller report the
    // duplicate.
    if (find(id) != nullptr)
        return false;
    // Lets small documents use the dense table from the start: the first item fits with any id up
    // to 1027.
    constexpr size_t slack = 1024;
    ++count;
    // Bounds the table to about four slots per item plus the slack, so a single huge id goes to
    // the sparse map instead of forcing an enormous allocation.
    if (id >= dense.size() && size_t(id) < 4 * count + slack)
        dense.resize(size_t(id) + 1, nullptr);
    if (id < dense.size())
        dense[id] = item;
    else
        sparse.emplace(id, item);
    return true;
}

void RvsReader::ItemIds::clear()
{
    dense.clear();
    sparse.clear();
    count = 0;
}

bool RvsReader::madeByThisRead(const NodeItem* item) const
{
    // Searches by the engine's id, not the one in the file, and relies on configure keeping the
    // list sorted. The list is not cleared between two graphs, so it covers both.
    return item != nullptr && std::binary_search(createdItems.begin(), createdItems.end(), item->id());
}

RvsReader::DocumentKind RvsReader::load(const char* text, size_t length, RvsElementTree& tree,
                                       tinyxml2::XMLDocument& document)
{
    // The quick way, without tinyxml2. If the scan declines or finds another root, the whole text
    // is parsed again, as the legacy importer works on a tinyxml2 document.
    if (tree.scan(text, length) && std::strcmp(tree.root().name, Rvs::Element::root) == 0)
        return DocumentKind::rvs;
    if (!parse(document, text, length))
        return DocumentKind::none;
    const tinyxml2::XMLElement* root = document.FirstChildElement();
    if (root == nullptr)
        return DocumentKind::none;
    // Any other root is handed to the importer, which has to reject what it does not know.
    if (std::strcmp(root->Name(), Rvs::Element::root) != 0)
        return DocumentKind::legacy;
    // Reached by documents in the current format that the scan declines, for example because they
    // hold comments.
    tree.copy(*root);
    return DocumentKind::rvs;
}

int RvsReader::documentVersion(const RvsElementTree& tree)
{
    // Stays 0 when the root has no readable version, which ranks the document below all known
    // ones.
    int version = 0;
    if (const char* text = tree.attribute(tree.root(), Rvs::Attribute::version))
        tinyxml2::XMLUtil::ToInt(text, &version);
    return version;
}

bool RvsReader::parse(tinyxml2::XMLDocument& document, const char* text, size_t length)
{
    // A null text is parsed as an empty one, so it ends as an ordinary parse error.
    if (text == nullptr)
        length = 0;
    document.Parse(text != nullptr ? text : "", length);
    if (!document.Error())
        return true;
    const char* name = document.ErrorName();
    const char* detail = document.ErrorStr();
    error = std::string("XML error: ") + (name ? name : "") + "\n" + (detail ? detail : "");
    readStatus = NOT_XML;
    return false;
}

// The latest message replaces earlier ones. The walk goes on, and what has been read so far is
// kept.
void RvsReader::fail(const std::string& text)
{
    error = text;
    readStatus = FAILED;
}

// Goes further than fail: the flag makes the constructors empty the graphs they were filling.
void RvsReader::refuse(const std::string& text)
{
    Log::errorString(text);
    fail(text);
    refused = true;
}

void RvsReader::warn(const char* text)
{
    reportWarning("%s", text);
    // Raises the status but does not lower it, so a failure survives later warnings. This depends
    // on the order of the status values.
    if (readStatus < WARNINGS)
        readStatus = WARNINGS;
}

void RvsReader::readGraph(const RvsElementTree& tree, RootNodeGraph& graph)
{
    // Item ids and waiting connections are local to one graph element, so those of the settings
    // must not be mixed with the scene's. The maps of animators, arrays and resolved files are
    // kept.
    itemsById.clear();
    pendingConnections.clear();
    const RvsElementTree::Element& root = tree.root();
    for (uint32_t index = 1; index < root.end; index = tree.at(index).end)
    {
        const RvsElementTree::Element& element = tree.at(index);
        if (std::strcmp(element.name, Rvs::Element::graph) != 0)
            continue;
        unsigned type = 0;
        const char* typeText = tree.attribute(element, Rvs::Attribute::type);
        const tinyxml2::XMLError result =
            typeText == nullptr ? tinyxml2::XML_NO_ATTRIBUTE
                                : (tinyxml2::XMLUtil::ToUnsigned(typeText, &type) ? tinyxml2::XML_SUCCESS
                                                                                  : tinyxml2::XML_WRONG_ATTRIBUTE_TYPE);
        // A graph element without a usable type fails the read, yet the search continues with type
        // 0 and may still find and read the target.
        if (result != tinyxml2::XML_SUCCESS)
        {
            Log::error(result == tinyxml2::XML_NO_ATTRIBUTE ? " no attribute found" : " attribute has the wrong type");
            fail("XML error (missing attribute)");
        }
        if (NodeGraphType(type) != graph.type())
            continue;
        targetGraph = &graph;
        rootId = rvsReaderDetail::optionalUnsigned(tree.attribute(element, Rvs::Attribute::id), 0);
        Visitor visitor(*this, tree);
        visitor.walk(element);
        // The first graph of the wanted type is taken, and elements after it are not looked at.
        return;
    }
    const std::string text = "could not find XML element for graph \"" + graph.name() + "\"";
    Log::errorString(text);
    fail(text);
}

void RvsReader::finishItem(NodeItem* item)
{
    if (item == nullptr)
        return;
    // The file names in this kind of node are left as they were read.
    if (item->isNode() && static_cast<Node*>(item)->type() == NT_LOCAL_APP_PREFS)
        return;
    // Read through the const view: a write access would give the item a value of its own.
    const AttributeContainer& values = item->attributes();
    for (uint32_t i = 0; i < values.count(); ++i)
    {
        const AttributeInfo& info = *values.at(i).info;
        // An attribute with a fileAttributeId holds the package of another attribute. It is passed
        // over here and resolved together with the file it belongs to.
        if (info.type == AT_FILENAME && info.fileAttributeId == 0)
            resolveAttribute(*item, i);
    }
}

void RvsReader::resetAttribute(NodeItem& item, uint32_t index)
{
    AttributeValue& value = item.attributes().at(index);
    // The animator has to be detached through the item, before the value itself is cleared.
    if (value.animator)
        item.setAnimatorIx(index, nullptr, 0);
    value.reset();
    // The value was changed directly rather than through the item, so the container has to be told
    // of the write.
    item.attributes().noteWrite(value);
}

// Replaces the file names in one attribute by paths that were found: first the package is settled,
// then the animator, array or single string is resolved against it. On failure the value is
// normally reset; an unsupported animator is left as it is.
bool RvsReader::resolveAttribute(NodeItem& item, uint32_t index)
{
    AttributeContainer& values = item.attributes();
    AttributeValue& value = values.at(index);
    // A package attribute has no package of its own, so the recursive call further down goes one
    // level deep at most.
    const AttributeId packageId = value.info->fileAttributeId == 0 ? value.info->packageAttributeId : AttributeId(0);
    const uint32_t packageIndex = packageId != 0 ? values.layout()->findIndex(packageId) : AttributeLayout::notFound;
    AttributeValue* packageValue = packageIndex != AttributeLayout::notFound ? &values.at(packageIndex) : nullptr;

    // A value shared with an item resolved before is copied from it, package included.
    const void* sharedKey = value.animator ? static_cast<const void*>(value.animator.get())
                                           : (value.info->isArray ? static_cast<const void*>(value.storage.array) : nullptr);
    // Both maps are keyed by address, one by animators and the other by arrays. Single strings
    // have no key and are resolved each time.
    auto& resolvedMap = value.animator ? resolvedAnimators : resolvedArrays;
    if (sharedKey != nullptr)
        if (const auto earlier = resolvedMap.find(sharedKey); earlier != resolvedMap.end())
        {
            NodeItem& source = *earlier->second.first;
            item.setAttrValueIx(index, source.attributes().at(earlier->second.second), 0);
            // The package has to come along, because the copied names were resolved against it.
            if (packageValue != nullptr)
                if (const AttributeValue* sourcePackage = source.attributes().find(packageId))
                    item.setAttrValueIx(packageIndex, *sourcePackage, 0);
            return true;
        }

    // Empty means that the file is looked up on disk.
    FileName packageName;
    if (packageValue != nullptr)
    {
        const bool empty = !value.animator &&
                           (value.info->isArray ? value.storage.array == nullptr
                                                : value.getString() == nullptr || *value.getString() == '\0');
        const char* packageText = packageValue->getString();
        // Without a file the package has no purpose.
        if (empty)
            packageValue->reset();
        else if (packageText != nullptr && *packageText != '\0')
        {
            // With a version of 1200000, for example, the stored package text is dropped before
            // anything tries to open it.
            if (item.version() < rvsReaderDetail::firstPackageVersion)
                packageValue->reset();
            else if (!resolveAttribute(item, packageIndex))
            {
                // If the package cannot be found, neither can the file in it, so the file
                // attribute is reset too.
                resetAttribute(item, index);
                return false;
            }
        }
        // Read again because resolving or resetting may have replaced the string that packageText
        // points to.
        packageName = FileName(packageValue->getString());
        // A file that names no package is taken to lie in the one the scene is being read from, if
        // there is one.
        if (packageName.isEmpty() && package)
        {
            packageValue->setString(package->path().toString().c_str());
            packageName = package->path();
        }
    }

    bool resolved = false;
    if (value.animator)
    {
        const RegularAnimator* regular = dynamic_cast<const RegularAnimator*>(value.animator.get());
        if (regular == nullptr)
        {
            reportError("unsupported file name animator found");
            return false;
        }
        std::vector<std::string> paths;
        // An animator is resolved as a whole or not at all: leaving out one name would shift the
        // rest against their times.
        bool complete = true;
        if (regular->valueType() == AT_STRING || regular->valueType() == AT_FILENAME)
            for (const char* text : *static_cast<const ConstRefArray<const char*>*>(regular->values()))
            {
                const FileName path = resolvePath(FileName(text != nullptr ? text : ""), packageName);
                if (path.isEmpty())
                {
                    complete = false;
                    break;
                }
                paths.push_back(path.toString());
            }
        if (complete && !paths.empty())
        {
            // Holds on to the original so that its address, used as a key, cannot be reused by a
            // new object during the read.
            resolvedSources.emplace_back(const_cast<RegularAnimator*>(regular));
            // Keyed by the animator as it was read, since animatorsById goes on handing out that
            // same object to later attributes.
            resolvedAnimators[regular] = {&item, index};
            item.setAnimatorIx(index, Rvs::animatorWithStrings(*regular, paths).get(), 0);
            resolved = true;
        }
    }
    else if (value.info->isArray)
    {
        const RefPtr<ConstRefArray<const char*>> strings = value.getStringArray();
        std::vector<std::string> paths;
        for (const char* text : *strings)
        {
            // Unlike in animators, a name that is not found is left out and the others are kept,
            // so three names with one missing become an array of two.
            const FileName path = resolvePath(FileName(text != nullptr ? text : ""), packageName);
            if (!path.isEmpty())
                paths.push_back(path.toString());
        }
        if (!paths.empty())
        {
            resolvedSources.emplace_back(const_cast<ConstRefArray<const char*>*>(strings.get()));
            value.setStringArray(copyStringArray(paths.data(), paths.size()));
            values.noteWrite(value);
            // Keyed by the array as it stands after resolving, since an item read later copies
            // this attribute's value when it has already been rewritten.
            resolvedArrays[value.storage.array] = {&item, index};
            resolved = value.storage.array != nullptr;
        }
    }
    else
    {
        std::string text = value.getString() != nullptr ? value.getString() : "";
        // The prefix marks a file stored in the scene file itself, which then acts as the package:
        // "rvs:maps/a.png" becomes "maps/a.png" inside sceneFile.
        if (text.compare(0, 4, "rvs:") == 0)
        {
            text.erase(0, 4);
            if (packageValue != nullptr)
                packageValue->setString(sceneFile.toString().c_str());
            packageName = sceneFile;
        }
        // A file supplied for an item of this name replaces whatever the text said, including the
        // prefix handled above. The package is cleared so that the replacement is looked up on
        // disk.
        if (const auto mapped = itemFiles.find(item.name()); mapped != itemFiles.end())
        {
            text = mapped->second;
            if (!packageName.isEmpty())
            {
                if (packageValue != nullptr)
                    packageValue->reset();
                packageName.clear();
            }
        }
        const std::string path = resolvePath(FileName(text), packageName).toString();
        value.setString(path.c_str());
        values.noteWrite(value);
        resolved = !path.empty();
    }
    if (resolved)
        return true;
    resetAttribute(item, index);
    // Also undoes a package name filled in above from the scene file or the package being read.
    if (!packageName.isEmpty() && packageValue != nullptr)
        packageValue->reset();
    return false;
}

// Returns the path that was found, or an empty name when there is none. In a package the result is
// the entry's name, on disk the path of an existing file.
FileName RvsReader::resolvePath(const FileName& file, const FileName& packageName)
{
    if (file.isEmpty())
        return FileName();
    // Names inside a package are matched as written; only names on disk have their leaf cleaned of
    // special characters.
    const FileName lookup = packageName.isEmpty() ? FileName(rvsReaderDetail::fileSafeLeaf(file)) : file;
    const FileReference key(lookup, packageName);
    // Failures are stored as well, as empty names, so a missing file used by many items is
    // searched for and logged once.
    if (const auto cached = resolutionCache.find(key); cached != resolutionCache.end())
        return cached->second;
    FileName result;
    if (!packageName.isEmpty())
    {
        auto opened = openPackages.find(packageName);
        // Each package is opened once per reader. A failed attempt is stored too and not repeated.
        if (opened == openPackages.end())
            opened = openPackages.emplace(packageName, Package::open(packageName, Package::READ, true)).first;
        if (opened->second && opened->second->hasFile(lookup))
            result = lookup;
        else
            Log::error("couldn't find packaged file '%s'", FileReference(lookup, packageName).toString(false).c_str());
    }
    else if (sceneFile.isEmpty())
    {
        // Without a scene path there is no directory to complete a relative name with, so only
        // absolute ones can be found.
        if (lookup.isAbsolute() && lookup.existsAsFile())
            result = lookup;
        else
            Log::error("could not find file '%s'", lookup.toString().c_str());
    }
    else
    {
        FileName base;
        // The scene path may be a file, whose directory then serves as the base, or a directory
        // itself. If neither exists, the base stays empty and nothing is found.
        if (sceneFile.existsAsFile())
            base = sceneFile.parentDirectory();
        else if (sceneFile.existsAsDirectory())
            base = sceneFile;
        if (base.isEmpty())
            reportError("bogus scene path");
        else
        {
            // With the scene in /work, "maps/a.png" becomes "/work/maps/a.png", while an absolute
            // name is used unchanged.
            const FileName candidate = lookup.isAbsolute() ? lookup : FileName(base, lookup);
            if (candidate.existsAsFile())
                result = candidate;
            else
                Log::error("could not find and resolve file '%s'", lookup.toString().c_str());
        }
    }
    resolutionCache.emplace(key, result);
    return result;
}
