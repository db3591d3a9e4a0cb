/*
 * Finds the object a tag sits on and keeps the texture tag's material and matrix in its
 * parameters, with writes going through SetParameter so that they count as changes.
 */
#include "BaseTag.h"

#include "BaseDocument.h"
#include "BaseMaterial.h"
#include "BaseObject.h"
#include "HostIds.h"
#include "NodeInternals.h"

using namespace hostnodes;

BaseTag* BaseTag::Alloc(Int32 type)
{
    if (baseTypeOfKind(kindOfType(type)) != Tbase)
        return nullptr;
    return static_cast<BaseTag*>(allocNode(type));
}

BaseObject* BaseTag::GetObject() const
{
    const ListHead* l = Record().list;
    // A node can also sit in other lists of its owner, such as the shaders; only the tags list
    // makes the owner the tag's object.
    if (l == nullptr || l->owner == nullptr || l != &l->owner->Record().tags)
        return nullptr;
    return static_cast<BaseObject*>(l->owner);
}

BaseMaterial* TextureTag::GetMaterial(Bool ignoreDoc) const
{
    const BaseLink* link = GetDataInstance()->GetBaseLink(TEXTURETAG_MATERIAL);
    if (link == nullptr)
        return nullptr;
    BaseDocument* doc = ignoreDoc ? nullptr : GetDocument();
    return static_cast<BaseMaterial*>(link->GetLink(doc, Mbase));
}

void TextureTag::SetMaterial(BaseMaterial* material)
{
    SetParameter(DescID(TEXTURETAG_MATERIAL), GeData(static_cast<BaseList2D*>(material)), DESCFLAGS_SET_0);
}

Matrix64 TextureTag::GetMl() const
{
    return GetDataInstance()->GetMatrix(TEXTURETAG_MATRIX);
}

void TextureTag::SetMl(const Matrix64& m)
{
    SetParameter(DescID(TEXTURETAG_MATRIX), GeData(m), DESCFLAGS_SET_0);
}
