// Baking host shaders the engine cannot evaluate into engine images, for a MatManager: a bitmap
// shader reads its file (or a copy of the host's bitmap), any other shader is sampled over the
// unit UV square.
#pragma once

#include "MatManagerPart.h"
#include "MatLink.h"
#include "api/zizuza.h"
#include "c4d.h"

class ShaderBaking : public MatManagerPart
{
public:
    using MatManagerPart::MatManagerPart;

    Zizuza::ApiNode* convertC4DShaderToImage(MatLink* link, BaseList2D* shader);
    Zizuza::ApiNode* XBitmapToImageTexture(MatLink* link, BaseList2D* shader, Int32 animated);
    Zizuza::ApiNode* makeTextureFromXBitmap(BaseDocument* document, MatLink* link, BaseList2D* shader, Int32 alphaImage, Zizuza::ApiNode* node);
    // Exactly one of bytes and floats is written: bytes when given. 1 on success, else 0.
    Int32 RenderShader(BaseMaterial* material, BaseShader* shader, UChar* bytes, Float32* floats, Int32 width, Int32 height, Float range,
                       COLORSPACETRANSFORMATION transform);
    Int32 RenderShaderMultiCore(BaseMaterial* material, BaseShader* shader, UChar* bytes, Float32* floats, Int32 width, Int32 height, Float range,
                                COLORSPACETRANSFORMATION transform);
    Int32 RenderChannel(BaseMaterial* material, BaseDocument* document, Int32 channel, UChar* bytes, Float32* floats, Int32 width, Int32 height,
                        Float range, COLORSPACETRANSFORMATION transform);
    // The edge length of the next bake.
    Int32 bakeSize() const;
};
