#include "ObjectLinker.h"

ObjectLinker* objectLinker = nullptr;

ObjectLink::ObjectLink(BaseObject* op, Zizuza::ApiNode* meshNode) : object(op), mesh(meshNode)
{
    if (op != nullptr)
        name = op->GetName();
}

void ObjectLinker::calcC4dObjects()
{
    for (ObjectLink& link : links)
        link.resolvedObject = link.hostLink != nullptr ? static_cast<BaseObject*>(link.hostLink->GetLink(document)) : nullptr;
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
    if (op == nullptr)
        return nullptr;
    return search([op](const ObjectLink& l) { return l.resolvedObject == op; }, &index);
}

ObjectLink* ObjectLinker::findLink(BaseObject* op, Int32& index)
{
    if (op == nullptr)
        return nullptr;
    return search([op, this](const ObjectLink& l) { return l.hostLink != nullptr && l.hostLink->GetLink(document) == op; }, &index);
}

ObjectLink* ObjectLinker::findLinkByIP(const String& path, Int32& index)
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
    ObjectLink link(op, meshNode);
    link.lastMatrix = matrix;
    link.kind = kind;
    if (op != nullptr)
    {
        link.dirtySum = Int32(op->GetHDirty(HDIRTYFLAGS(2)) + op->GetHDirty(HDIRTYFLAGS(32)));
        link.matrixDirty = Int32(op->GetHDirty(HDIRTYFLAGS(4)));
        link.hostLink = BaseLink::Alloc();
        link.hostLink->SetLink(cacheParent != nullptr ? cacheParent : op);
    }
    links.push_back(std::move(link));
    return &links.back();
}

void ObjectLinker::removeEmpty(Int32 stamp)
{
    for (Int32 i = GetCount() - 1; i >= 0; --i)
    {
        ObjectLink& link = links[size_t(i)];
        if (link.hostLink != nullptr && link.hostLink->GetLink(document) != nullptr && link.passStamp == stamp)
            continue;
        if (link.hostLink != nullptr && link.mesh != nullptr)
        {
            removed.push_back(link);
            removed.back().hostLink = nullptr;
        }
        BaseLink::Free(link.hostLink);
        links.erase(links.begin() + i);
    }
}

void ObjectLinker::reset()
{
    for (ObjectLink& link : links)
        BaseLink::Free(link.hostLink);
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
