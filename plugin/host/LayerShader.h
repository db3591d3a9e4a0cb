// The host's layer shader (1011123): a list of layers, each with a type and parameters.
#pragma once

#include <memory>
#include <vector>

#include "BaseMaterial.h"

// Layer types. Stand-in choice of the values but 2, a layer that holds a shader (link 2002).
enum LayerType : Int32 { TypeUnknown = 0, TypeImage = 1, TypeShader = 2, TypeFolder = 3 };
enum : Int32 { LAYER_S_PARAM_SHADER_LINK = 2002, LAYER_S_PARAM_NAME = 1 };

class LayerShaderLayer
{
public:
    LayerShaderLayer* GetNext() const;
    LayerType GetType() const;
    // False when the layer has no such parameter.
    Bool GetParameter(Int32 id, GeData& d) const;
    Bool SetParameter(Int32 id, const GeData& d);
    // Stand-in choice: the name is the layer's text parameter 1, "Layer N" (N from 1) without one.
    String GetName(BaseDocument* doc) const;
    // Stand-in choice: a key that names the layer within its shader, its position from 1.
    Int32 HostKey() const { return index_ + 1; }

    // Host side.
    LayerShaderLayer(BaseShader* shader, Int32 index) : shader_(shader), index_(index) {}

private:
    BaseShader* shader_;
    Int32 index_;
};

class LayerShader : public BaseShader
{
public:
    // Null without layers. Stand-in choice: layers are sub-containers of the shader's container
    // (the count at 2100000, layer i at 2100001 + i, its type at id 0), so they are copied,
    // saved and re-linked with the shader.
    LayerShaderLayer* GetFirstLayer();
    Int32 HostLayerCount() const;
    // Fixtures: a new last layer.
    LayerShaderLayer* HostAddLayer(LayerType type, const BaseContainer& parameters);

protected:
    LayerShader() = default;
};
