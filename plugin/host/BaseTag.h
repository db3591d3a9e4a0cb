// Tags on objects; the texture tag carries a material, a projection and a selection name.
#pragma once

#include "BaseList2D.h"
#include "Matrix64.h"

class BaseObject;
class BaseMaterial;

// Plug-in tag info flags: shown in the tag list, kept by the children of the object (the
// exports read them), and run by ExecutePasses (Execute), which gives the tag its priority
// parameter 1000998 (priority data 1009369) before its Init.
enum : Int32 { TAG_VISIBLE = 1, TAG_MULTIPLE = 2, TAG_HIERARCHICAL = 4, TAG_EXPRESSION = 8 };
enum : Int32 { EXPRESSION_PRIORITY = 1000998 };

class BaseTag : public BaseList2D
{
public:
    static BaseTag* Alloc(Int32 type);
    BaseTag* GetNext() const { return static_cast<BaseTag*>(GeListNode::GetNext()); }
    BaseTag* GetPred() const { return static_cast<BaseTag*>(GeListNode::GetPred()); }
    // The object the tag sits on, null for a tag on nothing.
    BaseObject* GetObject() const;

protected:
    BaseTag() = default;
};

class TextureTag : public BaseTag
{
public:
    static TextureTag* Alloc() { return static_cast<TextureTag*>(BaseTag::Alloc(5616)); }
    // The material of parameter 1010 in the tag's document (any document when not inserted).
    BaseMaterial* GetMaterial(Bool ignoreDoc = false) const;
    void SetMaterial(BaseMaterial* material);
    // The projection's own placement relative to the object (identity when not set).
    Matrix64 GetMl() const;
    void SetMl(const Matrix64& m);

protected:
    TextureTag() = default;
};
