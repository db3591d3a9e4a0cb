// Makes a host shader answer outside rendering: builds the render records a shader expects at
// its initialisation (a neutral shading point, its texture placement and hit object), initialises
// the shader once, then returns its colour for any UV coordinate. Built for one bake.
#pragma once

#include "c4d.h"

class Sampler
{
public:
    // Init results.
    enum : Int32 { READY = 0, NO_RECORD = -1, NO_CHANNEL = -2, NO_SHADER = -3, REFUSED = -5 };

    Sampler();
    ~Sampler();
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;

    // The shader initialised at the document's time (the time argument is not applied).
    Int32 Init(BaseMaterial* material, BaseShader* shader, Float time, BaseDocument* document);
    // The shader of the material's channel 0..12, on the object when one is given.
    Int32 Init(BaseMaterial* material, Int32 channelIndex, Float time, BaseDocument* document, BaseObject* object);
    // The shader's colour at (u, v, 0) with no shading point; only after an Init that answered 0.
    Vector64 SampleUV(const Vector64& uv, Float time);
    // Ends the shader's initialisation when it is initialised.
    void Free();

private:
    bool recordsMissing() const { return volumeData_ == nullptr || texData_ == nullptr || rayObject_ == nullptr; }
    void prepareRender(BaseMaterial* material, BaseDocument* document);
    Int32 initialise();

    // The sampler's own hold on its records: the channel record's volume data is only lent.
    VolumeData* volumeData_ = nullptr;
    TexData* texData_ = nullptr;
    RayObject* rayObject_ = nullptr;
    BaseShader* shader_ = nullptr;
    InitRenderStruct initRender_;
    ChannelData channel_;
    Float offset_[2] = {0.0, 0.0};
    Float length_[2] = {1.0, 1.0};
    Int32 initialised_ = 0;
};
