#include "shaders/ProjectionCompilers.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "contract/ShaderCodes.h"
#include "contract/ShaderWords.h"
#include "nodes/Node.h"
#include "shaders/ShaderSystem.h"

namespace projectionCompilersDetail
{
bool allFinite(const Zizuza::Matrix<float>& matrix)
{
    for (const Zizuza::Vec4<float>& row : matrix.m)
        if (!std::isfinite(row.x) || !std::isfinite(row.y) || !std::isfinite(row.z) || !std::isfinite(row.w))
            return false;
    return true;
}

// Projection kind by node type; 0 for a projection that has none, -1 for no projection.
int projectionKindOf(NodeType type)
{
    switch (type)
    {
    case NT_PROJ_SPHERICAL: return projectionKind::spherical;
    case NT_PROJ_CYLINDRICAL: return projectionKind::cylindrical;
    case NT_PROJ_PERSPECTIVE: return projectionKind::perspective;
    case NT_PROJ_BOX: return projectionKind::box;
    case NT_PROJ_LINEAR: return 0;
    default: return -1;
    }
}

uint16_t textureTransform(ShaderSystem& system, ShaderInfo& texture)
{
    const uint16_t transform = ProjectionCompilers::compileTransform(system, texture, P_TRANSFORM);
    return transform == noneOperand ? noneOperand : system.word(transform, transformWord::matrix);
}

void compileMeshUv(ShaderSystem& system, ShaderInfo& projection, uint16_t entry)
{
    UpdateBinding uvSet;
    uvSet.callback = &ProjectionCompilers::updateUvSet;
    uvSet.target = &projection;
    uvSet.index = entry;
    system.bindPinNode(projection, P_UV_SET, &uvSet);
    ProjectionCompilers::updateUvSet(system, uvSet);
}
} // namespace projectionCompilersDetail

Zizuza::Matrix<float> invertedTransform(const Zizuza::Matrix<float>& matrix, const Node* node)
{
    const Zizuza::Vec4<float>& a = matrix.m[0];
    const Zizuza::Vec4<float>& b = matrix.m[1];
    const Zizuza::Vec4<float>& c = matrix.m[2];
    const float det = a.x * (b.y * c.z - b.z * c.y) + b.x * (c.y * a.z - c.z * a.y) + c.x * (a.y * b.z - a.z * b.y);
    if (det != 0.0f && std::isfinite(det) && projectionCompilersDetail::allFinite(matrix))
    {
        const Zizuza::Matrix<float> inverse = matrix.inverse();
        if (projectionCompilersDetail::allFinite(inverse))
            return inverse;
    }
    Log::error("The transform of %s cannot be inverted; the identity is used", describeItem(node).c_str());
    return Zizuza::Matrix<float>::identity();
}

uint16_t uvSetSource(int32_t uvSet)
{
    static const uint16_t sources[] = {coordinateSource::uvSet1, coordinateSource::uvSet2, coordinateSource::uvSet3};
    return sources[std::clamp(uvSet, 1, 3) - 1];
}

uint16_t ProjectionCompilers::compileTransform(ShaderSystem& system, ShaderInfo& owner, PinId pinId)
{
    if (!owner.node)
        return noneOperand;
    NodePin& pin = owner.node->pin(pinId);
    Node* item = pin.connectedItem();
    if (!item)
        return noneOperand;
    ShaderInfo* transform = nullptr;
    if (system.prepareNode(item, transform, false))
    {
        const uint16_t position = system.appendMatrix(invertedTransform(pin.readMatrix(), transform->node));
        system.setWord(transform->index, transformWord::code, shaderCode::transform);
        system.setWord(transform->index, transformWord::matrix, position);
        UpdateBinding refresh;
        refresh.callback = &ProjectionCompilers::updateTransform;
        refresh.target = transform;
        refresh.index = position;
        refresh.pin = &pin;
        transform->bindings.push_back(refresh);
    }
    return transform->node ? transform->index : noneOperand;
}

void ProjectionCompilers::bindTransformMatrix(ShaderSystem& system, ShaderInfo& owner, ShaderWord word, PinId pin)
{
    const uint16_t transform = compileTransform(system, owner, pin);
    system.setWord(owner.index, word,
                   transform == noneOperand ? noneOperand : system.word(transform, transformWord::matrix));
}

void ProjectionCompilers::updateTransform(ShaderSystem& system, const UpdateBinding& binding)
{
    const Zizuza::Matrix<float> matrix =
        binding.pin ? binding.pin->readMatrix() : Zizuza::Matrix<float>::identity();
    system.setMatrix(binding.index, invertedTransform(matrix, binding.target ? binding.target->node : nullptr));
}

void ProjectionCompilers::updateUvSet(ShaderSystem& system, const UpdateBinding& binding)
{
    if (!binding.target || !binding.target->node)
        return;
    const int32_t uvSet = binding.target->node->pin(P_UV_SET).readInt();
    system.setWord(uint16_t(binding.index), projectionWord::source, uvSetSource(uvSet));
}

uint16_t ProjectionCompilers::compileProjection(ShaderSystem& system, ShaderInfo& texture, PinId pinId,
                                                uint16_t defaultSource)
{
    using namespace projectionCompilersDetail;
    if (!texture.node)
        return noneOperand;
    const bool fed = texture.node->pin(pinId).inputNode() != nullptr;
    ShaderInfo* projection = fed ? system.bindPinNode(texture, pinId, nullptr) : nullptr;
    if (!projection)
    {
        // Nothing feeds the pin: an entry of the caller's coordinate source, owned by no node.
        const uint16_t entry = system.appendEntry();
        system.setWord(entry, projectionWord::source, defaultSource);
        system.setWord(entry, projectionWord::textureMatrix, textureTransform(system, texture));
        return entry;
    }
    const uint16_t entry = system.appendEntry();
    projection->compiled = true;
    projection->index = entry;
    const NodeType type = projection->node->type();
    const int kind = projectionKindOf(type);
    if (type == NT_PROJ_UVW)
        compileMeshUv(system, *projection, entry);
    else if (kind < 0)
    {
        projection->index = noneOperand;
        return noneOperand;
    }
    else
    {
        system.bindPinValue(*projection, projectionWord::source, P_POSITION_TYPE, 0xFFFF);
        if (kind > 0)
            system.setWord(entry, projectionWord::kind, uint16_t(kind));
        bindTransformMatrix(system, *projection, projectionWord::projectionMatrix, P_TRANSFORM);
    }
    system.setWord(entry, projectionWord::textureMatrix, textureTransform(system, texture));
    return entry;
}
