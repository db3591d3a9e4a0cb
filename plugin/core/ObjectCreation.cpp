#include "ObjectCreation.h"

#include "PluginIds.h"
#include "ShaderTree.h"

namespace {

// The projection of an IES distribution, in the order it is written: scale, translation,
// rotation.
struct ProjectionValue
{
    Int32 id;
    Float value;
};
constexpr ProjectionValue kIesProjection[] = {
    {PROJECTION_SCALE_X, 1.0}, {PROJECTION_SCALE_X + 1, 1.0}, {PROJECTION_SCALE_X + 2, 1.0},
    {PROJECTION_TRANSLATION_X, 0.0}, {PROJECTION_TRANSLATION_X + 1, 0.0}, {PROJECTION_TRANSLATION_X + 2, 0.0},
    {PROJECTION_ROTATION_X, 90.0}, {PROJECTION_ROTATION_X + 1, 0.0}, {PROJECTION_ROTATION_X + 2, 0.0},
};

} // namespace

void setIes(GeListNode* node, int paramId)
{
    GeListNode* texture = addImageTextureToNode(node, paramId, String("filename.ies"));
    if (texture == nullptr)
        return;
    BaseList2D* projection = addProjectionToNode(texture, IMAGETEXTURE_PROJECTION);
    if (projection == nullptr)
        return;
    projection->SetParameter(DescID(PROJECTION_KIND), GeData(Int32(PROJECTION_KIND_SPHERICAL)), DESCFLAGS_SET_0);
    BaseContainer* bc = projection->GetDataInstance();
    for (const ProjectionValue& v : kIesProjection)
        bc->SetFloat(v.id, v.value);
}
