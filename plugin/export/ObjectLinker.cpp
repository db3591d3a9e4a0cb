#include "ObjectLinker.h"

#include <algorithm>
#include <cstring>

#include "core/HostParameters.h"
#include "meshcollector.h"

ObjectLinker* objectLinker = nullptr;

ObjectLink::ObjectLink(BaseObject* op, Zizuza::ApiNode* meshNode) : object(op), mesh(meshNode) {}

namespace {

// Bit for bit: a matrix told apart from another by the sign of a zero is written as it was.
bool sameMatrix(const Matrix64& a, const Matrix64& b)
{
    return std::memcmp(&a, &b, sizeof(Matrix64)) == 0;
}

} // namespace

const Matrix64& ObjectLink::seenMatrix() const
{
    static const Matrix64 identity;
    if (seenApart != nullptr)
        return *seenApart;
    return record != nullptr ? record->matrix : identity;
}

void ObjectLink::setSentMatrix(const Matrix64& matrix)
{
    if (sameMatrix(matrix, seenMatrix()))
        sentApart.reset();
    else
        sentApart = SharedMatrix(matrix);
}

void ObjectLink::seeRecordMatrix()
{
    const Matrix64& matrix = record->matrix;
    // Only a batched link's sent matrix is read before it is written again (every link that
    // joins a shared scatter writes its own).
    if (batched != 0 && sentApart == nullptr && !sameMatrix(matrix, seenMatrix()))
        sentApart = seenApart != nullptr ? seenApart : SharedMatrix(seenMatrix());
    else if (sentApart != nullptr && sameMatrix(matrix, *sentApart))
        sentApart.reset();
    seenApart.reset();
}

void ObjectLinker::calcC4dObjects()
{
    // The record of the last walk is gone: the coming walk sets the links it meets.
    for (ObjectLink& link : links)
        link.record = nullptr;
}

void ObjectLinker::prepareForWalk()
{
    for (ObjectLink& link : links)
    {
        link.record = nullptr;
        link.recordUnchanged = false;
    }
}

bool ObjectLinker::metInWalk(const ObjectLink& link, Int32 stamp)
{
    // The walk just met its object in the document, so its host link resolves there; this spares
    // a lookup per link and pass.
    return link.record != nullptr && link.record->object != nullptr && link.passStamp == stamp;
}

template <class Match>
ObjectLink* ObjectLinker::search(Match match, Int32* index)
{
    const Int32 count = GetCount();
    if (count == 0)
        return nullptr;
    if (searchHint < 0 || searchHint > count)
        searchHint = 0;
    // From the hint to the end, then from the start up to the hint.
    for (Int32 step = 0; step < count; ++step)
    {
        const Int32 i = (searchHint + step) % count;
        if (match(links[size_t(i)]))
        {
            searchHint = i;
            if (index != nullptr)
                *index = i;
            return &links[size_t(i)];
        }
    }
    return nullptr;
}

ObjectLink* ObjectLinker::findLink2(BaseObject* op, Int32& index)
{
    return findLink(op, index);
}

ObjectLink* ObjectLinker::findLink(BaseObject* op, Int32& index)
{
    if (op == nullptr)
        return nullptr;
    return search([op, this](const ObjectLink& l) { return l.hostLink != nullptr && l.hostLink->GetLink(document) == op; }, &index);
}

ObjectLink* ObjectLinker::findLinkByIP(const ObjectPath& path, Int32& index)
{
    return search([&path](const ObjectLink& l) { return l.ipPath == path; }, &index);
}

ObjectLink* ObjectLinker::findLinkByMesh(Zizuza::ApiNode* meshNode)
{
    if (meshNode == nullptr)
        return nullptr;
    return search([meshNode](const ObjectLink& l) { return l.mesh == meshNode; }, nullptr);
}

BaseObject* ObjectLinker::getC4DbyZizuza(Zizuza::ApiNode* meshNode)
{
    for (const ObjectLink& link : links)
        if (link.mesh == meshNode && meshNode != nullptr)
            return link.object;
    return nullptr;
}

ObjectLink* ObjectLinker::addLink(Int32 kind, BaseObject* cacheParent, BaseObject* op, Zizuza::ApiNode* meshNode, const Matrix64& matrix, Int32, Int32)
{
    ObjectLink* link = appendLink(kind, cacheParent, op, meshNode);
    if (!sameMatrix(matrix, link->seenMatrix()))
        link->keepSeenMatrix(matrix);
    return link;
}

ObjectLink* ObjectLinker::addRecordLink(Int32 kind, HierarchyData& record)
{
    ObjectLink* link = appendLink(kind, record.reachedFrom, record.object, nullptr);
    link->record = &record;
    return link;
}

ObjectLink* ObjectLinker::appendLink(Int32 kind, BaseObject* cacheParent, BaseObject* op, Zizuza::ApiNode* meshNode)
{
    ObjectLink link(op, meshNode);
    link.kind = kind;
    if (op != nullptr)
    {
        link.dirtySum = Int32(op->GetHDirty(HDIRTYFLAGS(2)) + op->GetHDirty(HDIRTYFLAGS(32)));
        link.matrixDirty = Int32(op->GetHDirty(HDIRTYFLAGS(4)));
        link.hostLink.linkTo(cacheParent != nullptr ? cacheParent : op);
    }
    links.push_back(std::move(link));
    return &links.back();
}

void ObjectLinker::removeEmpty(Int32 stamp)
{
    // One pass that keeps the order: erasing link by link moved the rest each time.
    const size_t firstRemoved = removed.size();
    size_t kept = 0;
    for (size_t i = 0; i < links.size(); ++i)
    {
        ObjectLink& link = links[i];
        if (link.hostLink != nullptr && (metInWalk(link, stamp) || (link.passStamp == stamp && link.hostLink->GetLink(document) != nullptr)))
        {
            if (kept != i)
                links[kept] = link;
            ++kept;
            continue;
        }
        if (link.hostLink != nullptr && link.mesh != nullptr)
        {
            removed.push_back(link);
            removed.back().releaseHostLink();
        }
        link.releaseHostLink();
    }
    links.resize(kept);
    // Last link first, as callers have always met them.
    std::reverse(removed.begin() + std::ptrdiff_t(firstRemoved), removed.end());
}

void ObjectLinker::reset()
{
    links.clear();
    resetRemoveList();
}

Int32 ObjectLinker::triangleTotal() const
{
    Int32 total = 0;
    for (const ObjectLink& link : links)
        total += link.triangleCount;
    return total;
}

namespace {

// The object's own texture tag, or its generator's for an object inside a cache.
bool ownsTextureTag(const HierarchyData& rec, BaseObject* op)
{
    BaseObject* holder = rec.reachedFrom != nullptr ? rec.reachedFrom : op;
    return holder != nullptr && holder->GetTag(Ttexture) != nullptr;
}

// A texture projection other than UVW mapping moves with the object: its coordinates change
// when the object moves.
bool projectsFromAncestor(const HierarchyData& rec, BaseObject* op)
{
    if (rec.textureTag == nullptr || ownsTextureTag(rec, op))
        return false;
    return getParameterLong(*rec.textureTag, TEXTURETAG_PROJECTION, TEXTURETAG_PROJECTION_UVW) != TEXTURETAG_PROJECTION_UVW;
}

} // namespace

Int32 ObjectLink::checkUpdate(Int32 cloneTotal, BaseObject* op)
{
    needChecksum = 0;
    if (record == nullptr)
        return 0;
    const HierarchyData& r = *record;
    bool rebuild = false;
    Int32 code = 0;
    matrixChanged = 0;
    if (matrixDirty != r.matrixDirty || !(r.matrix == seenMatrix()))
    {
        if (projectsFromAncestor(r, op))
        {
            rebuild = true;
            needChecksum = 1;
        }
        matrixChanged = r.matrix == seenMatrix() ? 0 : 1;
        matrixDirty = r.matrixDirty;
        seeRecordMatrix();
        code = 1;
    }
    // A matrix kept apart that the record holds bit for bit is the record's again.
    else if (seenApart != nullptr && sameMatrix(*seenApart, r.matrix))
        seenApart.reset();
    const Float ratio = cloneTotal > 0 ? Float(r.cloneIndex) / Float(cloneTotal) : 0.0;
    if (cloneTotal > 0 && cloneRatio() != ratio)
        rebuild = true;
    if (dirtySum != r.dataDirty || op != object)
    {
        rebuild = true;
        needChecksum = 1;
        code = 1;
    }
    const bool sameLook = tagDirty == r.tagDirty && shaderDirty == r.shaderDirty && material == r.material &&
                          needsObjectLayer == r.needsObjectLayer && mgHelper() == r.mgHelper;
    if (sameLook)
    {
        if (generalVisibility != r.visibility)
        {
            generalVisibility = r.visibility;
            code = 2;
        }
        else if (cameraVisible != r.cameraVisible)
        {
            cameraVisible = r.cameraVisible;
            code = 3;
        }
        else if (shadowVisible != r.shadowVisible)
        {
            shadowVisible = r.shadowVisible;
            code = 4;
        }
    }
    else
    {
        rebuild = true;
        needChecksum = 0;
        code = 2;
    }
    if (rebuild)
    {
        updated = 1;
        object = op;
        needsObjectLayer = r.needsObjectLayer;
        dirtySum = r.dataDirty;
        material = r.material;
        shaderDirty = r.shaderDirty;
        tagDirty = r.tagDirty;
        setMgHelper(r.mgHelper);
        // The rebuild writes the record's visibility too: the next calls must not report it.
        generalVisibility = r.visibility;
        cameraVisible = r.cameraVisible;
        shadowVisible = r.shadowVisible;
        if (cloneTotal > 0)
            setCloneRatio(ratio);
        code = 5;
    }
    else
        updated = 0;
    object = op;
    return code;
}

Int32 ObjectLinker::checkUpdates(Int32 finalRender, Int32 cloneTotal)
{
    Int32 result = 0;
    changed.clear();
    for (ObjectLink& link : links)
    {
        const bool met = link.hostLink != nullptr && metInWalk(link, link.passStamp);
        BaseObject* op = met ? link.record->object
                             : link.hostLink != nullptr ? static_cast<BaseObject*>(link.hostLink->GetLink(document)) : nullptr;
        if (op == nullptr)
        {
            // Gone since the last removeEmpty: the next check drops it; the others still count.
            link.object = nullptr;
            continue;
        }
        // A link's object is the cache object itself, its host link the generator's.
        BaseObject* current = link.record != nullptr && link.record->object != nullptr ? link.record->object : op;
        if (link.recordUnchanged && !finalRender && cloneTotal == 0)
        {
            link.sawNoChange(current);
            continue;
        }
        bool changedHere = link.checkUpdate(cloneTotal, current) != 0;
        if (finalRender && link.record != nullptr && link.record->checkGeometry())
        {
            MeshCollector collector;
            const Vector64 sum = collector.calcCheckSum(link.record);
            if ((sum - link.checksum).GetSquaredLength() > 1e-6)
            {
                link.checksum = sum;
                link.updated = 1;
                link.needChecksum = 0;
                changedHere = true;
            }
        }
        if (changedHere)
        {
            changed.push_back(Int32(&link - links.data()));
            result = 1;
        }
    }
    if (lastCount != GetCount())
        result = 1;
    lastCount = GetCount();
    return result;
}

void ObjectLinker::resetUpdates()
{
    for (ObjectLink& link : links)
        link.updated = 0;
}

void ObjectLinker::detach(Int32 index)
{
    if (index < 0 || index >= GetCount())
        return;
    links[size_t(index)].releaseHostLink();
    links.erase(links.begin() + index);
}
