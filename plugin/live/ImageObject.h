// The live viewer's background (host type 5122) or foreground (5121) image, from the texture of
// the object's material. The object, material and shader are held by host links: the user may
// delete them at any time.
#pragma once

#include "c4d.h"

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
