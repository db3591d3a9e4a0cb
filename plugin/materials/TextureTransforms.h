// Projections, texture transforms and the two helpers that fill a texture pin from a shader or a
// value, for the shader tree conversion of a MatManager.
#pragma once

#include "MatManagerPart.h"
#include "MatLink.h"
#include "api/zizuza.h"
#include "c4d.h"

class TextureTransforms : public MatManagerPart
{
public:
    using MatManagerPart::MatManagerPart;

    // The engine projection of a projection kind (0 box .. 5 linear); 0 for any other kind.
    static Zizuza::NodeType getProjectionType(Int32 type);
    void makeTEXPROJECTION(Zizuza::ApiNode* node, BaseList2D* projection, MatLink* link, Zizuza::NodeType type, Zizuza::Vec3<float> value);
    void setTransformValues(BaseList2D* shader, BaseList2D* object, Zizuza::ApiNode* node, Zizuza::NodeType type, Int32 rotationX, Int32 rotationY,
                            Int32 rotationZ, Int32 uniformScale, Int32 scaleX, Int32 scaleY, Int32 scaleZ, Int32 translationX, Int32 translationY,
                            Int32 translationZ);
    void applyCameraMapping(BaseList2D* shader, BaseList2D* camera, Zizuza::ApiNode* node, Zizuza::NodeType type, Int32 rotationX, Int32 rotationY,
                            Int32 rotationZ, Int32 scaleX, Int32 scaleY, Int32 scaleZ, Int32 translationX, Int32 translationY, Int32 translationZ);
    Zizuza::ApiNode* setTexturePIN(Zizuza::ApiNode* node, Zizuza::PinId pin, Int32 linkId, BaseList2D* host, MatLink* link);
    void setTexOrFloatPIN(Zizuza::ApiNode* node, Zizuza::PinId pin, Int32 valueId, Int32 linkId, BaseList2D* host, MatLink* link);
};
