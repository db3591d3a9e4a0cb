// Materials and shaders.
#pragma once

#include <functional>

#include "BaseList2D.h"
#include "NodeData.h"

class BaseBitmap;
class BaseShader;
class BaseChannel;
struct ChannelData;
struct InitRenderStruct;

class BaseMaterial : public BaseList2D
{
public:
    static BaseMaterial* Alloc(Int32 type);
    BaseMaterial* GetNext() const { return static_cast<BaseMaterial*>(GeListNode::GetNext()); }
    BaseMaterial* GetPred() const { return static_cast<BaseMaterial*>(GeListNode::GetPred()); }
    // Asks the host to refresh the material's preview and viewport image: recorded, and the
    // material's data counts as changed.
    void Update(Bool preview, Bool rtt);
    // The channel of the standard material (CHANNEL_...), null for other materials and
    // numbers; it stays the material's.
    BaseChannel* GetChannel(Int32 id);

protected:
    BaseMaterial() = default;
};

// Channels of the standard material. Each has a switch (Material::GetChannelState) and, except
// the specular channel, a shader link: colour 8000, diffusion 8001, luminance 8002,
// transparency 8003, reflection 8004, environment 8005, bump 8006, alpha 8007, specular colour
// 8008, displacement 8009, normal 8012 (stand-in choice: fog 8010, glow 8011).
enum : Int32 {
    CHANNEL_COLOR = 0,
    CHANNEL_LUMINANCE = 1,
    CHANNEL_TRANSPARENCY = 2,
    CHANNEL_REFLECTION = 3,
    CHANNEL_ENVIRONMENT = 4,
    CHANNEL_FOG = 5,
    CHANNEL_BUMP = 6,
    CHANNEL_ALPHA = 7,
    CHANNEL_SPECULAR = 8,
    CHANNEL_SPECULARCOLOR = 9,
    CHANNEL_GLOW = 10,
    CHANNEL_DISPLACEMENT = 11,
    CHANNEL_DIFFUSION = 12,
    CHANNEL_NORMAL = 13,
};

class BaseChannel
{
public:
    // The shader linked at the channel's link parameter, null when none.
    BaseShader* GetShader() const;
    // The channel's own settings. Stand-in choice: a sub-container of the material (1950 plus
    // the channel number), empty until set with SetData.
    BaseContainer GetData() const;
    void SetData(const BaseContainer& bc);
    Int32 GetChannelId() const { return channel_; }

    // Host side.
    BaseChannel(BaseMaterial* material, Int32 channel) : material_(material), channel_(channel) {}

private:
    BaseMaterial* material_;
    Int32 channel_;
};

#if !defined(HOST_RELEASE) || HOST_RELEASE >= 16
// A reflectance layer of the standard material (releases 16 and 17): its parameters lie in the
// material's container from its data id on (shader link at + 67, colour + 65 ...).
class ReflectionLayer
{
public:
    Int32 GetDataID() const;

    // Host side.
    explicit ReflectionLayer(Int32 index) : index_(index) {}

private:
    Int32 index_;
};
#endif

// The host's standard material (5703).
class Material : public BaseMaterial
{
public:
    static Material* Alloc() { return static_cast<Material*>(BaseMaterial::Alloc(5703)); }
    // Stand-in choice: the switch is the container entry 1900 plus the channel, off when absent.
    Bool GetChannelState(Int32 channel) const;
    void SetChannelState(Int32 channel, Bool state);
#if !defined(HOST_RELEASE) || HOST_RELEASE >= 16
    // Stand-in choice: the layer count is the container entry 1999; layer i's data id is
    // 100000 + 1000 i. Null for an index outside.
    Int32 GetReflectionLayerCount() const;
    ReflectionLayer* GetReflectionLayerIndex(Int32 index);
    ReflectionLayer* AddReflectionLayer();
#endif

protected:
    Material() = default;
};

class BaseShader : public BaseList2D
{
public:
    static BaseShader* Alloc(Int32 type);
    BaseShader* GetNext() const { return static_cast<BaseShader*>(GeListNode::GetNext()); }
    BaseShader* GetPred() const { return static_cast<BaseShader*>(GeListNode::GetPred()); }
    BaseShader* GetDown() const { return static_cast<BaseShader*>(GeListNode::GetDown()); }
    BaseShader* GetUp() const { return static_cast<BaseShader*>(GeListNode::GetUp()); }

    // Render use: a plug-in shader through its InitRender, Output and FreeRender. Of the host's
    // own shaders the colour shader (5832) gives colour 1000 times brightness 1001 and the
    // bitmap shader (5833) loads its file 1000 at InitRender and gives the pixel at (u, v),
    // v from the top; other types give what an evaluator registered for the type gives
    // (HostRegisterShaderEvaluator), else black.
    INITRENDERRESULT InitRender(const InitRenderStruct& irs);
    Vector64 Sample(ChannelData* cd);
    void FreeRender();
    // The bitmap shader's image between InitRender and FreeRender; null otherwise.
    BaseBitmap* GetBitmap() const;

protected:
    BaseShader() = default;
};

// A shader's messages on behalf of the shader it links at a parameter: the link's first filling
// and the messages the linked shader must see. Stand-in choice: both answer true and do
// nothing, as the host walks shader trees itself where it needs them.
Bool HandleInitialChannel(GeListNode* node, Int32 bitmapId, Int32 type, void* data);
Bool HandleShaderMessage(GeListNode* node, BaseShader* shader, Int32 type, void* data);

// Tests give a host shader type the colour it samples.
using HostShaderEvaluator = std::function<Vector64(BaseShader* shader, ChannelData* cd)>;
void HostRegisterShaderEvaluator(Int32 type, HostShaderEvaluator evaluator);
