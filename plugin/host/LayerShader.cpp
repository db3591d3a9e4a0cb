/*
 * Presents the layers stored in a shader's container as a chain of small handle objects. The
 * container holds the data; a handle knows just its shader and index, and the type and parameter
 * calls look its sub-container up afresh. Handles are made on demand by GetFirstLayer, which
 * GetNext and HostAddLayer call before they index the list.
 */
#include "LayerShader.h"

#include <algorithm>

#include "HostNodeStates.h"
#include "NodeInternals.h"

using namespace hostnodes;

namespace {

constexpr Int32 kLayerCountId = 2100000;
constexpr Int32 kLayerTypeId = 0;

} // namespace

LayerShaderLayer* LayerShaderLayer::GetNext() const
{
    auto* shader = static_cast<LayerShader*>(shader_);
    if (index_ + 1 >= shader->HostLayerCount())
        return nullptr;
    shader->GetFirstLayer();
    return stateOf<LayerShaderState>(shader->Record()).layers[size_t(index_) + 1].get();
}

LayerType LayerShaderLayer::GetType() const
{
    const BaseContainer* layer = shader_->GetDataInstance()->GetContainerInstance(kLayerCountId + 1 + index_);
    return layer ? LayerType(layer->GetInt32(kLayerTypeId)) : TypeUnknown;
}

Bool LayerShaderLayer::GetParameter(Int32 id, GeData& d) const
{
    const BaseContainer* layer = shader_->GetDataInstance()->GetContainerInstance(kLayerCountId + 1 + index_);
    // Id 0 holds the layer's type, so it is refused as a parameter here and in SetParameter.
    const GeData* value = layer && id != kLayerTypeId ? layer->GetDataPointer(id) : nullptr;
    if (value == nullptr)
        return false;
    d = *value;
    return true;
}

String LayerShaderLayer::GetName(BaseDocument*) const
{
    GeData name;
    if (GetParameter(LAYER_S_PARAM_NAME, name) && name.GetType() == GeData::DA_STRING_ID)
        return name.GetString();
    return String("Layer ") + String::IntToString(index_ + 1);
}

Bool LayerShaderLayer::SetParameter(Int32 id, const GeData& d)
{
    BaseContainer* layer = shader_->GetDataInstance()->GetContainerInstance(kLayerCountId + 1 + index_);
    if (layer == nullptr || id == kLayerTypeId)
        return false;
    layer->SetData(id, d);
    bumpDirty(shader_, DIRTYFLAGS_DATA);
    return true;
}

Int32 LayerShader::HostLayerCount() const
{
    // The stored number may be out of range: -1 counts as 0 layers and 5000 as 1000.
    return std::clamp(GetDataInstance()->GetInt32(kLayerCountId), 0, 1000);
}

LayerShaderLayer* LayerShader::GetFirstLayer()
{
    const Int32 count = HostLayerCount();
    auto& layers = stateOf<LayerShaderState>(Record()).layers;
    // The list grows to the count and is not cut when the count falls; GetNext stops by the count
    // instead. Growth moves the unique_ptrs and not the handles, so pointers already given out
    // stay valid.
    while (Int32(layers.size()) < count)
        layers.push_back(std::make_unique<LayerShaderLayer>(this, Int32(layers.size())));
    return count > 0 ? layers.front().get() : nullptr;
}

LayerShaderLayer* LayerShader::HostAddLayer(LayerType type, const BaseContainer& parameters)
{
    const Int32 count = HostLayerCount();
    if (count >= 1000)
        return nullptr;
    BaseContainer layer = parameters;
    layer.SetInt32(kLayerTypeId, type);
    // With two layers present the new one gets index 2 and lands at 2100003.
    GetDataInstance()->SetContainer(kLayerCountId + 1 + count, layer);
    GetDataInstance()->SetInt32(kLayerCountId, count + 1);
    bumpDirty(this, DIRTYFLAGS_DATA);
    GetFirstLayer();
    return stateOf<LayerShaderState>(Record()).layers[size_t(count)].get();
}
