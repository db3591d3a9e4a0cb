#include "NodeTypeRegistry.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "base/Log.h"
#include "nodes/IdNameRegistry.h"
#include "nodes/NumberText.h"

namespace nodeTypeRegistryDetail
{
std::vector<std::string> splitCategoryPath(const char* path)
{
    std::vector<std::string> parts;
    if (path == nullptr || *path == '\0')
        return parts;
    std::string part;
    for (const char* p = path; *p != '\0'; ++p)
    {
        if (*p == '|')
        {
            parts.push_back(part);
            part.clear();
        }
        else
            part += *p;
    }
    parts.push_back(part);
    return parts;
}

const std::string& emptyName()
{
    static const std::string empty;
    return empty;
}

// One dump line: at most 10238 characters, as the dump's line buffer keeps.
struct DumpWriter
{
    void (*emit)(const char* line, void* context);
    void* context;

    void line(const char* format, ...) const __attribute__((format(printf, 2, 3)))
    {
        char buffer[10240];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, 10239, format, args);
        va_end(args);
        emit(buffer, context);
    }
};

std::string fixedList(const float* values, uint32_t count)
{
    std::string text;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (i > 0)
            text += ", ";
        NumberText::appendFixed6(text, values[i]);
    }
    return text;
}

void dumpVersion(const DumpWriter& out, uint32_t minVersion, uint32_t endVersion, const char* label)
{
    if (minVersion != 0 || endVersion != 0xFFFFFFFFu)
        out.line("%s%u .. %u", label, minVersion, endVersion - 1);
}

void dumpDefault(const DumpWriter& out, const AttributeInfo& info)
{
    const int32_t* i = info.defaultInts;
    switch (info.type)
    {
        case AT_BOOL: out.line("      Default value: %s", i[0] != 0 ? "true" : "false"); break;
        case AT_INT: out.line("      Default value: %d", i[0]); break;
        case AT_INT2: out.line("      Default value: %d, %d", i[0], i[1]); break;
        case AT_INT3: out.line("      Default value: %d, %d, %d", i[0], i[1], i[2]); break;
        case AT_INT4: out.line("      Default value: %d, %d, %d, %d", i[0], i[1], i[2], i[3]); break;
        case AT_FLOAT: case AT_FLOAT2: case AT_FLOAT3: case AT_FLOAT4:
            out.line("      Default value: %s",
                     fixedList(info.defaultFloats, attributeComponentCount(info.type)).c_str());
            break;
        case AT_STRING: case AT_FILENAME:
            out.line("      Default value: \"%s\"", info.defaultString != nullptr ? info.defaultString : "");
            break;
        default: break;
    }
}

void dumpAttributes(const DumpWriter& out, const AttributeInfoSet& set)
{
    if (set.count() == 0)
        return;
    const IdNameRegistry& names = IdNameRegistry::instance();
    out.line("%s", "");
    out.line("  Attributes:");
    for (uint32_t k = 0; k < set.count(); ++k)
    {
        const AttributeInfo& info = set.data()[k];
        out.line("%s", "");
        out.line("    %s (\"%s\")", names.attributeIdName(info.id), names.attributeName(info.id));
        out.line("      Type:          %s%s (%d)", names.attributeTypeName(info.type), info.isArray ? "[]" : "",
                 int(info.type));
        out.line("      Description:   %s", info.description != nullptr ? info.description : "");
        if (!info.isArray)
            dumpDefault(out, info);
        dumpVersion(out, info.minVersion, info.endVersion, "      Version:     ");
    }
}

void dumpPins(const DumpWriter& out, const NodePinInfoSet& set)
{
    if (set.count == 0)
        return;
    const IdNameRegistry& names = IdNameRegistry::instance();
    out.line("%s", "");
    out.line("  Pins:");
    for (uint32_t k = 0; k < set.count; ++k)
    {
        const NodePinInfo& pin = set.infos[k];
        out.line("%s", "");
        out.line("    %s (\"%s\")", names.pinIdName(pin.id), names.pinName(pin.id));
        out.line("      Type:        %s (%d)", names.pinTypeName(pin.type), int(pin.type));
        out.line("      Description: %s", pin.description);
        out.line("      Label:       \"%s\"", pin.label);
        dumpVersion(out, pin.minVersion, pin.endVersion, "      Version:     ");
    }
}

void dumpSectionTitle(const DumpWriter& out, const char* title, const char* rule)
{
    out.line("%s", "");
    out.line("%s", "");
    out.line("%s", title);
    out.line("%s", rule);
}

template <typename Info, typename NameOf>
std::vector<const Info*> sortedByName(std::vector<const Info*> infos, NameOf nameOf)
{
    std::sort(infos.begin(), infos.end(), [&](const Info* a, const Info* b) {
        return std::string(nameOf(a)) < std::string(nameOf(b));
    });
    return infos;
}
} // namespace nodeTypeRegistryDetail

NodeTypeRegistry& NodeTypeRegistry::instance()
{
    static NodeTypeRegistry registry;
    return registry;
}

namespace nodeTypeRegistryDetail
{
// Stores a node or graph info under its type and returns its creator, or refuses it.
template <typename Info>
bool storeInfo(std::unordered_map<int32_t, const Info*>& infos, const Info& info, const char* kind,
               ItemCreator& creator)
{
    if (info.factory == nullptr)
    {
        reportError("Tried to register NULL as %s creator", kind);
        return false;
    }
    if (!infos.emplace(info.type, &info).second)
    {
        reportError("Tried to register multiple %s infos under the same type %d", kind, int(info.type));
        return false;
    }
    creator.iconId = info.iconId;
    creator.outType = info.outType;
    return !info.isInternal;
}
} // namespace nodeTypeRegistryDetail

void NodeTypeRegistry::registerNodeInfo(const NodeInfo& info)
{
    ItemCreator creator;
    creator.nodeInfo = &info;
    if (nodeTypeRegistryDetail::storeInfo(nodeInfos, info, "node", creator))
        addCreator(std::move(creator), info.categoryPath, info.isLinker);
}

void NodeTypeRegistry::registerGraphInfo(const NodeGraphInfo& info)
{
    ItemCreator creator;
    creator.graphInfo = &info;
    if (nodeTypeRegistryDetail::storeInfo(graphInfos, info, "node graph", creator))
        addCreator(std::move(creator), info.categoryPath, false);
}

void NodeTypeRegistry::registerItemCreator(const char* categoryPath, NodePinType outType, int32_t iconId,
                                           ItemCreatorCallback callback)
{
    if (callback == nullptr)
    {
        reportError("Tried to register NULL as item creator");
        return;
    }
    if (categoryPath == nullptr || *categoryPath == '\0')
    {
        reportError("Tried to register item creator without category");
        return;
    }
    ItemCreator creator;
    creator.iconId = iconId;
    creator.outType = outType;
    creator.callback = callback;
    addCreator(std::move(creator), categoryPath, false);
}

void NodeTypeRegistry::addCreator(ItemCreator creator, const char* categoryPath, bool isLinker)
{
    const std::vector<std::string> parts = nodeTypeRegistryDetail::splitCategoryPath(categoryPath);
    if (parts.empty())
    {
        reportError("Can't register items with an empty category!");
        return;
    }
    if (parts.size() >= 2)
    {
        if (!parts.front().empty())
        {
            reportError("The category path must start with a '|'");
            return;
        }
        for (size_t i = 1; i + 1 < parts.size(); ++i)
        {
            if (parts[i].empty())
            {
                reportError("Sub-categories must not be an empty string!");
                return;
            }
        }
    }
    creator.name = parts.back();
    const uint32_t index = uint32_t(creatorList.size());
    const ItemCategoryEntry entry{creator.iconId, index};
    const NodePinType outType = creator.outType;
    if (creator.nodeInfo != nullptr)
        nodeCreatorIndices[creator.nodeInfo->type] = index;
    else if (creator.graphInfo != nullptr)
        graphCreatorIndices[creator.graphInfo->type] = index;
    creatorList.push_back(std::move(creator));
    if (parts.size() == 1)
        return;

    ItemCategory* category = &root;
    for (size_t i = 1; i + 1 < parts.size(); ++i)
        category = &category->subCategories[parts[i]];
    if (!category->items.emplace(parts.back(), entry).second)
    {
        reportError("Duplicate category path found");
        return;
    }
    if (outType != PT_UNKNOWN && !isLinker)
        compatibility[outType][parts.back()] = entry;
}

void NodeTypeRegistry::nodeTypes(std::vector<NodeType>& out) const
{
    for (const auto& entry : nodeInfos)
        if (!entry.second->isInternal)
            out.push_back(NodeType(entry.first));
}

void NodeTypeRegistry::graphTypes(std::vector<NodeGraphType>& out) const
{
    for (const auto& entry : graphInfos)
        if (!entry.second->isInternal)
            out.push_back(NodeGraphType(entry.first));
}

bool NodeTypeRegistry::isCreatableNode(NodeType type) const
{
    const NodeInfo* info = nodeInfo(type);
    return info != nullptr && !info->isInternal;
}

bool NodeTypeRegistry::isCreatableGraph(NodeGraphType type) const
{
    const NodeGraphInfo* info = graphInfo(type);
    return info != nullptr && !info->isInternal;
}

const std::string& NodeTypeRegistry::nodeCategoryPath(NodeType type) const
{
    const auto found = nodeCreatorIndices.find(type);
    return found != nodeCreatorIndices.end() ? creatorList[found->second].name : nodeTypeRegistryDetail::emptyName();
}

const std::string& NodeTypeRegistry::graphCategoryPath(NodeGraphType type) const
{
    const auto found = graphCreatorIndices.find(type);
    return found != graphCreatorIndices.end() ? creatorList[found->second].name : nodeTypeRegistryDetail::emptyName();
}

const NodeTypeRegistry::CreatorMap& NodeTypeRegistry::creatorsForPinType(NodePinType type) const
{
    static const CreatorMap empty;
    if (type == PT_UNKNOWN)
        return empty;
    const auto found = compatibility.find(type);
    return found != compatibility.end() ? found->second : empty;
}

void NodeTypeRegistry::compatibleTypes(NodePinType type, std::vector<NodeGraphType>& graphTypesOut,
                                       std::vector<NodeType>& nodeTypesOut) const
{
    for (const auto& entry : creatorsForPinType(type))
    {
        const ItemCreator& creator = creatorList[entry.second.creatorIndex];
        if (creator.nodeInfo != nullptr)
            nodeTypesOut.push_back(creator.nodeInfo->type);
        else if (creator.graphInfo != nullptr)
            graphTypesOut.push_back(creator.graphInfo->type);
    }
}

void NodeTypeRegistry::dumpToLog() const
{
    dump([](const char* line, void*) { Log::info("%s", line); }, nullptr);
}

void NodeTypeRegistry::dumpToString(std::string& out) const
{
    out.clear();
    dump(
        [](const char* line, void* context) {
            std::string& text = *static_cast<std::string*>(context);
            text += line;
            text += '\n';
        },
        &out);
}

void NodeTypeRegistry::dump(void (*emit)(const char* line, void* context), void* context) const
{
    using namespace nodeTypeRegistryDetail;
    const DumpWriter out{emit, context};
    const IdNameRegistry& names = IdNameRegistry::instance();

    std::vector<const NodeGraphInfo*> graphs;
    for (const auto& entry : graphInfos)
        graphs.push_back(entry.second);
    std::vector<const NodeInfo*> nodes, linkers;
    for (const auto& entry : nodeInfos)
        (entry.second->isLinker ? linkers : nodes).push_back(entry.second);

    dumpSectionTitle(out, " NODE GRAPHS", "=============");
    for (const NodeGraphInfo* g :
         sortedByName(graphs, [&](const NodeGraphInfo* i) { return names.graphTypeName(i->type); }))
    {
        out.line("%s", "");
        out.line("%s (%d)", names.graphTypeName(g->type), int(g->type));
        out.line("%s", "");
        out.line("  Output type:  %s (%d)", names.pinTypeName(g->outType), int(g->outType));
        out.line("  Category:     \"%s\"", g->categoryPath);
        out.line("  Default name: \"%s\"", g->defaultName);
        out.line("  Inspectable:  %s", g->isInspectable ? "yes" : "no");
        dumpAttributes(out, g->attributeInfos);
    }
    auto dumpNodes = [&](const std::vector<const NodeInfo*>& infos) {
        for (const NodeInfo* n : sortedByName(infos, [&](const NodeInfo* i) { return names.nodeTypeName(i->type); }))
        {
            out.line("%s", "");
            out.line("%s (%d)", names.nodeTypeName(n->type), int(n->type));
            out.line("%s", "");
            out.line("  Output type:        %s (%d)", names.pinTypeName(n->outType), int(n->outType));
            out.line("  Category:           \"%s\"", n->categoryPath);
            out.line("  Default name:       \"%s\"", n->defaultName);
            if (n->isLinker)
                out.line("  Linker:             %s", n->isOutputLinker ? "output" : "input");
            out.line("  Init with pin def.: %s", n->initWithPinDefaults ? "yes" : "no");
            dumpAttributes(out, n->attributeInfos);
            dumpPins(out, n->pinInfos);
        }
    };
    dumpSectionTitle(out, " NODES", "=======");
    dumpNodes(nodes);
    dumpSectionTitle(out, " LINKER NODES", "==============");
    dumpNodes(linkers);
}

ItemCreatorRegistration::ItemCreatorRegistration(const char* categoryPath, NodePinType outType, int32_t iconId,
                                                 ItemCreatorCallback callback)
{
    NodeTypeRegistry::instance().registerItemCreator(categoryPath, outType, iconId, callback);
}
