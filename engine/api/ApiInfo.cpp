#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/ApiItemAccess.h"
#include "api/ApiPinAccess.h"
#include "api/zizuza.h"
#include "base/SystemInfo.h"
#include "image/RenderPassCatalogue.h"
#include "nodes/EngineVersion.h"
#include "nodes/IdNameRegistry.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodeTypeRegistry.h"

namespace Zizuza
{
namespace apiInfoDetail
{
// Results rebuilt on every call live per thread: the plug-in's thread and the GUI thread may
// ask at the same time without overwriting each other's texts.
struct ThreadResults
{
    std::string osVersion;
    std::string cpuVendor;
    std::string cpuBrand;
    std::vector<NodeGraphType> graphTypes;
    std::vector<NodeType> nodeTypes;
};

ThreadResults& threadResults()
{
    static thread_local ThreadResults results;
    return results;
}

const IdNameRegistry& names()
{
    return IdNameRegistry::instance();
}

// The client records of the registered types, made on first request and kept for the library's
// life; two threads may ask at once.
class TypeRecords
{
public:
    static TypeRecords& instance()
    {
        static TypeRecords records;
        return records;
    }

    const ApiNodeInfo* of(const NodeInfo& info)
    {
        const std::lock_guard<std::mutex> guard(lock);
        std::unique_ptr<ApiNodeInfo>& record = nodes[&info];
        if (!record)
            record.reset(new ApiNodeInfo{info.type, info.outType, info.isLinker, info.isOutputLinker,
                                         info.initWithPinDefaults, info.evaluatesPins, info.isInternal,
                                         info.categoryPath, info.defaultName, info.attributeCount, info.pinCount,
                                         info.iconId, info.colour});
        return record.get();
    }

    const ApiNodeGraphInfo* of(const NodeGraphInfo& info)
    {
        const std::lock_guard<std::mutex> guard(lock);
        std::unique_ptr<ApiNodeGraphInfo>& record = graphs[&info];
        if (!record)
            record.reset(new ApiNodeGraphInfo{info.type, info.outType, info.categoryPath, info.defaultName,
                                              info.isInspectable, info.isInternal, info.attributeCount, info.iconId,
                                              info.colour});
        return record.get();
    }

private:
    std::mutex lock;
    std::map<const NodeInfo*, std::unique_ptr<ApiNodeInfo>> nodes;
    std::map<const NodeGraphInfo*, std::unique_ptr<ApiNodeGraphInfo>> graphs;
};

const ApiAttributeInfo* attributeInfoAt(const AttributeInfoSet& infos, unsigned int index)
{
    return &infos.infoAt(index);
}
} // namespace apiInfoDetail

} // namespace Zizuza

const Zizuza::ApiNodeInfo* apiNodeInfoOf(const NodeInfo& info)
{
    return Zizuza::apiInfoDetail::TypeRecords::instance().of(info);
}

const Zizuza::ApiNodeGraphInfo* apiGraphInfoOf(const NodeGraphInfo& info)
{
    return Zizuza::apiInfoDetail::TypeRecords::instance().of(info);
}

namespace Zizuza
{
int ApiInfo::zizuzaVersion()
{
    return int(currentEngineVersion);
}

const char* ApiInfo::zizuzaName()
{
    static const std::string name = "VazivuDodaro 2.25";
    return name.c_str();
}

const char* ApiInfo::osVersionInfo()
{
    std::string& text = apiInfoDetail::threadResults().osVersion;
    text = osVersionText(getOsVersionInfo());
    return text.c_str();
}

void ApiInfo::cpuInfo(const char** vendor, const char** brand, unsigned int& clock, unsigned int& cores)
{
    const CpuInfo info = getCpuInfo();
    apiInfoDetail::ThreadResults& results = apiInfoDetail::threadResults();
    results.cpuVendor = info.vendor;
    results.cpuBrand = info.brand;
    if (vendor != nullptr)
        *vendor = results.cpuVendor.c_str();
    if (brand != nullptr)
        *brand = results.cpuBrand.c_str();
    clock = info.frequency;
    cores = info.physicalCoreCount;
}

const ApiNodeInfo* ApiInfo::nodeInfo(NodeType type)
{
    const NodeInfo* info = NodeTypeRegistry::instance().nodeInfo(type);
    return info ? apiInfoDetail::TypeRecords::instance().of(*info) : nullptr;
}

const ApiNodeGraphInfo* ApiInfo::graphInfo(NodeGraphType type)
{
    const NodeGraphInfo* info = NodeTypeRegistry::instance().graphInfo(type);
    return info ? apiInfoDetail::TypeRecords::instance().of(*info) : nullptr;
}

const ApiAttributeInfo* ApiInfo::attributeInfo(NodeType type, unsigned int index)
{
    const NodeInfo* info = NodeTypeRegistry::instance().nodeInfo(type);
    return info ? apiInfoDetail::attributeInfoAt(info->attributeInfos, index) : nullptr;
}

const ApiAttributeInfo* ApiInfo::attributeInfo(NodeGraphType type, unsigned int index)
{
    const NodeGraphInfo* info = NodeTypeRegistry::instance().graphInfo(type);
    return info ? apiInfoDetail::attributeInfoAt(info->attributeInfos, index) : nullptr;
}

const ApiNodePinInfo* ApiInfo::nodePinInfo(NodeType type, unsigned int index)
{
    const NodeInfo* info = NodeTypeRegistry::instance().nodeInfo(type);
    if (info == nullptr)
        return nullptr;
    if (index >= info->pinInfos.count)
        return &NodePinInfoSet::reportInvalidIndex(index);
    return &info->pinInfos.infos[index];
}

void ApiInfo::getCompatibleTypes(NodePinType pinType, NodeGraphType*& graphTypes, unsigned long& graphTypeCount,
                                 NodeType*& nodeTypes, unsigned long& nodeTypeCount)
{
    apiInfoDetail::ThreadResults& results = apiInfoDetail::threadResults();
    results.graphTypes.clear();
    results.nodeTypes.clear();
    NodeTypeRegistry::instance().compatibleTypes(pinType, results.graphTypes, results.nodeTypes);
    graphTypeCount = results.graphTypes.size();
    graphTypes = graphTypeCount > 0 ? results.graphTypes.data() : nullptr;
    nodeTypeCount = results.nodeTypes.size();
    nodeTypes = nodeTypeCount > 0 ? results.nodeTypes.data() : nullptr;
}

const char* ApiInfo::getAttributeTypeName(AttributeType type)
{
    return apiInfoDetail::names().attributeTypeName(type);
}

const char* ApiInfo::getPinTypeName(NodePinType type)
{
    return apiInfoDetail::names().pinTypeName(type);
}

const char* ApiInfo::getGraphTypeName(NodeGraphType type)
{
    return apiInfoDetail::names().graphTypeName(type);
}

const char* ApiInfo::getNodeTypeName(NodeType type)
{
    return apiInfoDetail::names().nodeTypeName(type);
}

const char* ApiInfo::getItemTypeName(const ApiItem& item)
{
    return apiInfoDetail::names().itemTypeName(&apiItemAccess::itemOf(&item));
}

const char* ApiInfo::getAttributeName(AttributeId id)
{
    return apiInfoDetail::names().attributeName(id);
}

AttributeId ApiInfo::getAttributeId(const char* name)
{
    return apiInfoDetail::names().attributeId(name);
}

const char* ApiInfo::getAttributeIdName(AttributeId id)
{
    return apiInfoDetail::names().attributeIdName(id);
}

const char* ApiInfo::getAttributeIdName(const char* name)
{
    return apiInfoDetail::names().attributeIdName(name);
}

const char* ApiInfo::getPinName(PinId id)
{
    return apiInfoDetail::names().pinName(id);
}

PinId ApiInfo::getPinId(const char* name)
{
    return apiInfoDetail::names().pinId(name);
}

const char* ApiInfo::getPinIdName(PinId id)
{
    return apiInfoDetail::names().pinIdName(id);
}

const char* ApiInfo::getPinIdName(const char* name)
{
    return apiInfoDetail::names().pinIdName(name);
}

// The render engine's catalogue answers: the records and texts handed out are its own.
const ApiRenderPassInfo& ApiInfo::renderPassInfo(RenderPassId id)
{
    return ::renderPassInfo(id);
}

const char* ApiInfo::renderPassName(RenderPassId id)
{
    return ::renderPassName(id);
}

const char* ApiInfo::renderPassShortName(RenderPassId id)
{
    return ::renderPassShortName(id);
}

PinId ApiInfo::renderPassIdToPinId(RenderPassId id)
{
    return ::renderPassInfo(id).pinId;
}

const char* ApiInfo::renderPassGroupName(RenderPassGroupId group)
{
    return ::renderPassGroupName(group);
}

const char* ApiInfo::renderPassBlendingModeName(BlendingModeId mode)
{
    return ::renderPassBlendingModeName(mode);
}

RenderPassId ApiInfo::pinIdToRenderPassId(PinId pin)
{
    return ::pinIdToRenderPassId(pin);
}

bool ApiInfo::findPinIdForRenderPassId(RenderPassId id, PinId& pin)
{
    return ::findPinIdForRenderPassId(id, pin);
}

bool ApiInfo::findRenderPassIdForPinId(PinId pin, RenderPassId& id)
{
    return ::findRenderPassIdForPinId(pin, id);
}

const RenderPassId* ApiInfo::getAllRenderPassIds(unsigned long& count)
{
    size_t passes = 0;
    const RenderPassId* ids = ::getAllRenderPassIds(passes);
    count = passes;
    return passes > 0 ? ids : nullptr;
}
} // namespace Zizuza
