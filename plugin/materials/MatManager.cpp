#include "MatManager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "MaterialIds.h"
#include "core/ApiChecker.h"
#include "core/HostParameters.h"

MatManager* matManager = nullptr;
MatManager* prevMatMgr = nullptr;
MatManager* lightMatManager = nullptr;
std::atomic<Int32> matShdTexSize {1};

namespace {

constexpr Int32 kMaterialBakeExponent = 502;
constexpr Int32 kHostWriteFolder = C4D_PATH_STARTUPWRITE;

// The folder of temporary baked textures, folder 8 + "/tex/tmp", and only when that is a real
// folder strictly below folder 8: a relative or empty folder 8, or a "tex" or "tmp" that leads
// elsewhere (a link), deletes nothing.
void deleteTemporaryTextures()
{
    namespace fs = std::filesystem;
    const std::string base = GeGetC4DPath(kHostWriteFolder).GetString().GetStdString();
    if (base.empty() || !fs::path(base).is_absolute())
        return;
    std::error_code ec;
    const fs::path root = fs::canonical(base, ec);
    if (ec)
        return;
    const fs::path wanted = root / "tex" / "tmp";
    const fs::path found = fs::canonical(fs::path(base) / "tex" / "tmp", ec);
    if (ec || found != wanted || !fs::is_directory(fs::symlink_status(found, ec)))
        return;
    GeFKill(Filename(String(found.string())), GE_FKILL_RECURSIVE);
}

} // namespace

void takeMaterialBakeSize(BaseList2D* material)
{
    if (material == nullptr)
        return;
    // The exponent comes from the document: beyond the largest bake it means the largest.
    const Int32 exponent = std::clamp(getParameterLong(*material, kMaterialBakeExponent, 0), 0, kMaxBakeExponent);
    matShdTexSize.store(Int32(1) << exponent);
}

MatManager::MatManager() : currentOs(GeGetCurrentOS())
{
}

MatManager::~MatManager()
{
    reset();
}

void MatManager::reset()
{
    AutoLocker locker(lock);
    busy = 1;
    doc = nullptr;
    for (MatLink& l : links)
        l.resetLink();
    links.FreeArray();
    clearAllApiNodes();
    if (!scratch)
        deleteTemporaryTextures();
    busy = 0;
}

void MatManager::setDocs(BaseDocument* live, BaseDocument* render)
{
    AutoLocker locker(lock);
    if (liveDoc)
        liveDoc->SetLink(live);
    doc = live;
    renderDoc = render;
    colourProfile = getSceneColorProfile(live);
}

BaseDocument* MatManager::getActDoc() const
{
    return liveDoc ? static_cast<BaseDocument*>(liveDoc->ForceGetLink()) : nullptr;
}

MatLink* MatManager::getMatLink(Int32 index)
{
    return index >= 0 && index < getLinkCount() ? &links[index] : nullptr;
}

bool MatManager::matLinkIsValid(const MatLink* link) const
{
    for (const MatLink& l : links)
        if (&l == link)
            return true;
    return false;
}

MatLink* MatManager::addLink(const MatLink& link)
{
    links.Push(link);
    return &links[links.GetCount() - 1];
}

Zizuza::ApiNode* MatManager::getZizuza(BaseMaterial* material)
{
    if (material == nullptr)
        return nullptr;
    for (MatLink& l : links)
        if (l.materialLink() != nullptr && l.materialLink()->ForceGetLink() == material)
            return l.materialNode;
    if (material->GetDataInstance() == nullptr)
        return nullptr;
    const Int64 id = readMatIDs(material, MATERIAL_ID_LINK);
    for (MatLink& l : links)
        if (l.id == id)
            return l.materialNode;
    return nullptr;
}

Int32 MatManager::getIndex(BaseMaterial* material)
{
    if (material == nullptr)
        return -1;
    for (Int32 i = 0; i < getLinkCount(); ++i)
        if (links[i].materialLink() != nullptr && links[i].materialLink()->GetLink(doc, 0) == material)
            return i;
    if (material->GetDataInstance() == nullptr)
        return -1;
    const Int64 id = readMatIDs(material, MATERIAL_ID_LINK);
    for (Int32 i = 0; i < getLinkCount(); ++i)
        if (links[i].id == id)
            return i;
    return -1;
}

MatManager::IndexLookup::IndexLookup(MatManager& manager)
{
    // The first link of each material and of each id wins, as the scans find them.
    for (Int32 i = 0; i < manager.getLinkCount(); ++i)
    {
        const MatLink& link = manager.links[i];
        if (link.materialLink() != nullptr)
            if (const BaseList2D* material = link.materialLink()->GetLink(manager.doc, 0))
                byMaterial.try_emplace(material, i);
        byId.try_emplace(link.id, i);
    }
}

Int32 MatManager::IndexLookup::indexOf(BaseMaterial* material) const
{
    if (material == nullptr)
        return -1;
    if (const auto found = byMaterial.find(material); found != byMaterial.end())
        return found->second;
    if (material->GetDataInstance() == nullptr)
        return -1;
    const auto found = byId.find(readMatIDs(material, MATERIAL_ID_LINK));
    return found != byId.end() ? found->second : -1;
}

MatLink* MatManager::getLink(BaseList2D* node)
{
    if (node == nullptr)
        return nullptr;
    for (MatLink& l : links)
        if (l.materialLink() != nullptr && l.materialLink()->GetLink(doc, 0) == node)
            return &l;
    if (node->GetDataInstance() == nullptr)
        return nullptr;
    const Int64 id = readMatIDs(node, MATERIAL_ID_LINK);
    for (MatLink& l : links)
        if (l.id == id)
            return &l;
    return nullptr;
}

MatLink* MatManager::findMatLink(BaseMaterial* material)
{
    for (MatLink& l : links)
        if (l.material == material)
            return &l;
    return nullptr;
}

MatLink* MatManager::getLinkByApiNode(const KeptNode& node)
{
    for (MatLink& l : links)
        if (l.materialNode == node)
            return &l;
    for (MatLink& l : links)
        if (l.hasApiNode(node))
            return &l;
    return nullptr;
}

MatLink* MatManager::getLinkBySearchNodes(BaseList2D* hostNode)
{
    if (hostNode == nullptr)
        return nullptr;
    for (MatLink& l : links)
        for (const NodeLink& e : l.nodes)
        {
            if (e.node == nullptr)
                break;
            if (e.hostNode == hostNode)
                return &l;
        }
    return nullptr;
}

BaseMaterial* MatManager::getMatByName(const String& name)
{
    for (MatLink& l : links)
        if (BaseMaterial* m = l.getC4Dmat())
            if (m->GetName() == name)
                return m;
    return nullptr;
}

void MatManager::writeZizuzaLINKID(BaseMaterial* material, Int32 id)
{
    if (material != nullptr && material->GetDataInstance() != nullptr)
        writeMatIDs(material, MATERIAL_ID_LINK, id);
}

Zizuza::ApiNode* MatManager::createApiNode(MatLink* link, BaseList2D* hostNode, const String&, Int32 index, Zizuza::NodeType type)
{
    if (link == nullptr)
        return nullptr;
    // A previous node found stays taken even when it is not reused, so the end of the check
    // keeps it.
    Zizuza::ApiNode* node = link->findZizuza(type, hostNode, index);
    if (node == nullptr || !reuseNodes)
    {
        Zizuza::ApiNodeGraph* graph = link->liveGraph();
        node = graph != nullptr ? Zizuza::ApiNode::create(type, *graph, true) : nullptr;
    }
    // A node that could not be made is not recorded: an entry without node ends every walk.
    if (node != nullptr)
        link->addNode(hostNode, index, node);
    return node;
}
