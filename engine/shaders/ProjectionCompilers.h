#pragma once
// Where a texture takes its coordinates from: projection entries (coordinate source, projection
// kind, the projection's and the texture's transform), transform entries with their inverted
// matrices, and the bindings that keep matrices and UV set choices current after an edit.

#include <cstdint>

#include "base/ApiRecords.h"
#include "contract/ShaderWords.h"
#include "nodes/PinIds.h"

class Node;
class ShaderSystem;
struct ShaderInfo;
struct UpdateBinding;

class ProjectionCompilers
{
public:
    // The projection entry of the texture's pin (one per texture, never shared), or 0xFFFE when
    // the pin is fed by a node of no projection type.
    static uint16_t compileProjection(ShaderSystem& system, ShaderInfo& texture, PinId pin, uint16_t defaultSource);
    // The transform entry (shaderCode::transform, transformWord::matrix its matrixData position)
    // of the item the owner's pin holds; one per transform node and pass. 0xFFFE when the pin
    // holds nothing.
    static uint16_t compileTransform(ShaderSystem& system, ShaderInfo& owner, PinId pin);
    // The word of the owner's entry := the matrixData position of the pin's transform, or 0xFFFE.
    static void bindTransformMatrix(ShaderSystem& system, ShaderInfo& owner, ShaderWord word, PinId pin);

    static void updateTransform(ShaderSystem& system, const UpdateBinding& binding);
    static void updateUvSet(ShaderSystem& system, const UpdateBinding& binding);
};

// The inverse of an affine transform. A singular or non-finite transform has none the kernels
// could use: it logs one error line naming the node and gives the identity.
Zizuza::Matrix<float> invertedTransform(const Zizuza::Matrix<float>& matrix, const Node* node);
// The coordinate source (projectionWord::source) of UV set 1, 2 or 3 (values outside are clamped).
uint16_t uvSetSource(int32_t uvSet);
