#include "meshdata.h"

namespace {

// The first UVW tag of the object after the texture tag, going round to its first tag, and
// stopping at the texture tag.
UVWTag* uvwTagAfter(PolygonObject* op, BaseTag* textureTag)
{
    for (BaseTag* t = textureTag->GetNext(); t != nullptr; t = t->GetNext())
        if (t->IsInstanceOf(Tuvw))
            return static_cast<UVWTag*>(t);
    for (BaseTag* t = op->GetFirstTag(); t != nullptr && t != textureTag; t = t->GetNext())
        if (t->IsInstanceOf(Tuvw))
            return static_cast<UVWTag*>(t);
    return nullptr;
}

UVWTag* firstUvwTag(PolygonObject* op)
{
    for (BaseTag* t = op->GetFirstTag(); t != nullptr; t = t->GetNext())
        if (t->IsInstanceOf(Tuvw))
            return static_cast<UVWTag*>(t);
    return nullptr;
}

} // namespace

void myUVWTexMap::init(PolygonObject* op, const Matrix64& opMatrix, BaseView* view)
{
    finish();
    uvw_ = nullptr;
    if (op == nullptr || textureTag_ == nullptr)
        return;
    if (textureTag_->GetDataInstance()->GetInt32(TEXTURETAG_PROJECTION) == TEXTURETAG_PROJECTION_UVW)
    {
        uvw_ = textureTag_->GetObject() != op ? firstUvwTag(op) : uvwTagAfter(op, textureTag_);
        return;
    }
    uvw_ = GenerateUVW(op, opMatrix, textureTag_, textureMatrix_, view);
    owned_ = uvw_ != nullptr;
}

void myUVWTexMap::finish()
{
    if (owned_)
        UVWTag::Free(uvw_);
    owned_ = false;
}
