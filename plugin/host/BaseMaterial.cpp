/*
 * Creates materials and shaders, samples shaders for rendering, and maps channels and reflectance
 * layers onto entries of the material's container. Rendering runs InitRender, then Sample, then
 * FreeRender; a node with plug-in ShaderData has all three forwarded to it, while the rest use the
 * host's colour, bitmap or registered evaluator code. Channel and layer objects are thin handles,
 * made on first request and owned by the material's state, so the values themselves stay in the
 * container.
 */
#include "BaseMaterial.h"

#include <algorithm>

#include "HostIds.h"
#include "HostMaterialIds.h"
#include "HostNodeStates.h"
#include "HostState.h"
#include "NodeInternals.h"
#include "VolumeData.h"

using namespace hostnodes;

BaseMaterial* BaseMaterial::Alloc(Int32 type)
{
    return kindOfType(type) == NodeKind::Material ? static_cast<BaseMaterial*>(allocNode(type)) : nullptr;
}

void BaseMaterial::Update(Bool preview, Bool rtt)
{
    HostState::get().record("BaseMaterial::Update", {Int64(preview), Int64(rtt)}, GetName().GetStdString());
    bumpDirty(this, DIRTYFLAGS_DATA);
}

BaseShader* BaseShader::Alloc(Int32 type)
{
    // Compares the base type instead of one node kind, so that any kind based on Xbase is
    // accepted.
    return baseTypeOfKind(kindOfType(type)) == Xbase ? static_cast<BaseShader*>(allocNode(type)) : nullptr;
}

namespace {

// The shader link of each standard-material channel (0 for the specular channel, which has none).
constexpr Int32 kChannelLinks[14] = {8000, 8002, 8003, 8004, 8005, 8010, 8006, 8007, 0, 8008, 8011, 8009, 8001, 8012};
constexpr Int32 kChannelStateBase = MATERIAL_CHANNEL_STATE_FIRST;
constexpr Int32 kChannelDataBase = 1950;
constexpr Int32 kLayerCount = 1999;
constexpr Int32 kLayerDataBase = 100000;
constexpr Int32 kLayerDataStep = 1000;

Vector64 sampleBitmap(const BaseBitmap* bmp, const Vector64& uv)
{
    if (bmp == nullptr || bmp->GetBw() <= 0 || bmp->GetBh() <= 0)
        return Vector64();
    // Maps 0..1 to a pixel and clamps before the integer cast, so that huge values never overflow
    // it. With n = 4, t = 0.5 gives 2, while t = 1.0 gives 4.0, which is not below 3 and becomes
    // 3.
    const auto index = [](Float t, Int32 n) {
        // The comparison also turns NaN to the first pixel.
        const Float x = t > 0.0 ? t * n : 0.0;
        return x < Float(n - 1) ? Int32(x) : n - 1;
    };
    Float32 rgb[3] = {0, 0, 0};
    bmp->HostGet(index(uv.x, bmp->GetBw()), index(uv.y, bmp->GetBh()), rgb);
    return Vector64(rgb[0], rgb[1], rgb[2]);
}

} // namespace

Bool HandleInitialChannel(GeListNode*, Int32, Int32, void*)
{
    return true;
}

Bool HandleShaderMessage(GeListNode*, BaseShader*, Int32, void*)
{
    return true;
}

void HostRegisterShaderEvaluator(Int32 type, HostShaderEvaluator evaluator)
{
    // A later registration for the same type replaces the earlier one.
    HostState::get().shaderEvaluators[type] = std::move(evaluator);
}

INITRENDERRESULT BaseShader::InitRender(const InitRenderStruct& irs)
{
    if (auto* sd = dynamic_cast<ShaderData*>(Record().nodeData))
        return sd->InitRender(this, irs);
    if (GetType() == Xbitmap)
    {
        auto& state = stateOf<BitmapShaderState>(Record());
        state.bitmap.reset(BaseBitmap::Alloc());
        Filename file = GetDataInstance()->GetFilename(BITMAP_FILE);
        // A bitmap shader with no file set is not an error.
        if (!file.Content())
            return INITRENDERRESULT_OK;
        // Just a bare file name is looked up beside the document; a name with a directory is used
        // as it stands.
        if (!file.GetDirectory().Content() && irs.docpath.Content())
            file = irs.docpath + file;
        if (state.bitmap->Init(file) != IMAGERESULT_OK)
        {
            // Dropping the bitmap makes GetBitmap return null, so a missing image samples as
            // black.
            state.bitmap.reset();
            return INITRENDERRESULT_ASSETMISSING;
        }
    }
    return INITRENDERRESULT_OK;
}

Vector64 BaseShader::Sample(ChannelData* cd)
{
    // Checked ahead of the plug-in call, so that Output does not receive a null pointer.
    if (cd == nullptr)
        return Vector64();
    if (auto* sd = dynamic_cast<ShaderData*>(Record().nodeData))
        return sd->Output(this, cd);
    const BaseContainer* bc = GetDataInstance();
    switch (GetType())
    {
    // A missing brightness counts as 1.0. Nothing is clamped: 0.5 at brightness 3 gives 1.5.
    case Xcolor: return bc->GetVector(COLORSHADER_COLOR) * bc->GetFloat(COLORSHADER_BRIGHTNESS, 1.0);
    case Xbitmap: return sampleBitmap(GetBitmap(), cd->p);
    default: break;
    }
    const auto& evaluators = HostState::get().shaderEvaluators;
    const auto it = evaluators.find(GetType());
    // An empty std::function would throw when called, so it counts as no evaluator.
    return it != evaluators.end() && it->second ? it->second(this, cd) : Vector64();
}

void BaseShader::FreeRender()
{
    // Without a bitmap state there is nothing to release, and a repeated call resets an already
    // empty pointer.
    if (auto* sd = dynamic_cast<ShaderData*>(Record().nodeData))
        sd->FreeRender(this);
    else if (auto* state = dynamic_cast<BitmapShaderState*>(Record().state.get()))
        state->bitmap.reset();
}

BaseBitmap* BaseShader::GetBitmap() const
{
    const auto* state = dynamic_cast<const BitmapShaderState*>(Record().state.get());
    return state ? state->bitmap.get() : nullptr;
}

BaseChannel* BaseMaterial::GetChannel(Int32 id)
{
    if (GetType() != Mmaterial || id < 0 || id >= Int32(sizeof kChannelLinks / sizeof kChannelLinks[0]))
        return nullptr;
    auto& channels = stateOf<MaterialState>(Record()).channels;
    // All channels are made together, so that the position in the vector equals the channel
    // number. Each is a separate heap object that points back to this material.
    if (channels.empty())
        for (Int32 i = 0; i < Int32(sizeof kChannelLinks / sizeof kChannelLinks[0]); ++i)
            channels.push_back(std::make_unique<BaseChannel>(this, i));
    return channels[size_t(id)].get();
}

BaseShader* BaseChannel::GetShader() const
{
    // Bump, channel 6, reads link 8006; the specular channel has 0 and gives null without a
    // lookup. The null document accepts a shader of a material that is in no document, and the
    // Xbase filter makes the cast valid.
    const Int32 link = kChannelLinks[channel_];
    return link ? static_cast<BaseShader*>(material_->GetDataInstance()->GetLink(link, nullptr, Xbase)) : nullptr;
}

BaseContainer BaseChannel::GetData() const
{
    return material_->GetDataInstance()->GetContainer(kChannelDataBase + channel_);
}

void BaseChannel::SetData(const BaseContainer& bc)
{
    material_->SetParameter(DescID(kChannelDataBase + channel_), GeData(bc), DESCFLAGS_SET_0);
}

Bool Material::GetChannelState(Int32 channel) const
{
    return GetDataInstance()->GetBool(kChannelStateBase + channel, false);
}

void Material::SetChannelState(Int32 channel, Bool state)
{
    SetParameter(DescID(kChannelStateBase + channel), GeData(Int32(state ? 1 : 0)), DESCFLAGS_SET_0);
}

#if !defined(HOST_RELEASE) || HOST_RELEASE >= 16
Int32 ReflectionLayer::GetDataID() const
{
    return kLayerDataBase + kLayerDataStep * index_;
}

Int32 Material::GetReflectionLayerCount() const
{
    // The stored count is plain container data, so it is limited here before it sizes the layer
    // list.
    return std::clamp(GetDataInstance()->GetInt32(kLayerCount, 0), 0, 64);
}

ReflectionLayer* Material::GetReflectionLayerIndex(Int32 index)
{
    if (index < 0 || index >= GetReflectionLayerCount())
        return nullptr;
    auto& layers = stateOf<MaterialState>(Record()).layers;
    // Fills every position up to index, so that each layer's number matches its place. Growing the
    // vector moves the owning pointers, not the layers, so pointers handed out earlier stay valid.
    while (Int32(layers.size()) <= index)
        layers.push_back(std::make_unique<ReflectionLayer>(Int32(layers.size())));
    return layers[size_t(index)].get();
}

ReflectionLayer* Material::AddReflectionLayer()
{
    const Int32 count = GetReflectionLayerCount();
    // At 64 a written 65 would be read back as 64, leaving the new index out of range.
    if (count >= 64)
        return nullptr;
    // The count must rise first, as GetReflectionLayerIndex rejects an index equal to it. With two
    // layers it becomes 3 and index 2 is returned, whose data id is 102000.
    SetParameter(DescID(kLayerCount), GeData(count + 1), DESCFLAGS_SET_0);
    return GetReflectionLayerIndex(count);
}
#endif
