// Render settings of a document and the video posts they hold.
#pragma once

#include "BaseList2D.h"

class BaseVideoPost : public BaseList2D
{
public:
    static BaseVideoPost* Alloc(Int32 type);
    BaseVideoPost* GetNext() const { return static_cast<BaseVideoPost*>(GeListNode::GetNext()); }

protected:
    BaseVideoPost() = default;
};

class RenderData : public BaseList2D
{
public:
    static RenderData* Alloc();
    RenderData* GetNext() const { return static_cast<RenderData*>(GeListNode::GetNext()); }
    BaseVideoPost* GetFirstVideoPost() const;
    void InsertVideoPost(BaseVideoPost* vp, BaseVideoPost* pred = nullptr);
    void InsertVideoPostLast(BaseVideoPost* vp);

protected:
    RenderData() = default;
};

// Scene hooks exist once per document for every registered scene-hook plug-in.
class BaseSceneHook : public BaseList2D
{
protected:
    BaseSceneHook() = default;
};
