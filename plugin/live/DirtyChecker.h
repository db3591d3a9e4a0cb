// What changed in the host document since the last look, from its dirty counters: the object
// scan of the live update, and the live viewer's background and foreground images.
#pragma once

#include "c4d.h"

// One visited object position of the last scan.
struct BitChecker
{
    Int32 level = 0;
    Int32 lastDirty = -1;
    // How the walk reached it: 0 child, 1 cache, 2 deform cache.
    Int32 kind = 0;
    // Compared only, never followed.
    const BaseObject* object = nullptr;
    Matrix64 matrix;
    Int32 changed = 0;
};

// Entries are matched by their place in the walk: an object added or removed shifts the places
// after it, so every later object counts as changed in that scan.
class DirtyChecker
{
public:
    // 4 when ordinary objects changed, came or went; 8 when a light, sky, background or
    // foreground changed. Null objects and cameras count for neither.
    Int32 checkScene(BaseDocument* doc);
    void iterate(BaseObject* op, Int32& level, Int32 kind, Int32 force);

    Int64 objectDirtySum = 0;
    Int64 otherDirtySum = 0;
    Int32 visited = 0;
    Int32 objectChanges = 0;
    Int32 otherChanges = 0;
    GeDynamicArray<BitChecker> entries;
};

// The live viewer's background (host type 5122) or foreground (5121) image, from the texture of
// the object's material. The object, material and shader are held by host links: the user may
// delete them at any time.
class ImageObject
{
public:
    // 1 when the image must be loaded again at the frame.
    Int32 isUpdated(Float frame);
    // Loads and scales the image under the lock; 1 when an image was made.
    Int32 reload(BaseDocument* doc, Int32 smooth);
    void setSize(Int32 w, Int32 h)
    {
        width = w;
        height = h;
    }
    void reset();
    void setObject(BaseObject* op) { objectLink->SetLink(op); }
    BaseObject* object() const { return static_cast<BaseObject*>(objectLink->ForceGetLink()); }
    BaseShader* shader() const { return static_cast<BaseShader*>(shaderLink->ForceGetLink()); }

    AutoAlloc<BaseBitmap> bitmap;
    Int32 lastDirty = 0;
    Int32 animated = 0;
    Int32 frame = 0;
    Int32 width = 0, height = 0;
    AutoLock lock;

private:
    BaseMaterial* textureMaterial() const;

    AutoAlloc<BaseLink> objectLink;
    AutoAlloc<BaseLink> lastObjectLink;
    AutoAlloc<BaseLink> lastMaterialLink;
    AutoAlloc<BaseLink> shaderLink;
};
