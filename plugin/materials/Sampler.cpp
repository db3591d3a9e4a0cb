/*
 * Runs a host shader outside a render by feeding it one set of hand-built records. The constructor
 * allocates them and ties texture and hit object to the volume data. An Init that passes its
 * argument checks ends the earlier start, finds the shader, points the records at material and
 * document and starts it. SampleUV then only moves point and time in the channel record, so it
 * depends on an Init that answered READY.
 */
#include "Sampler.h"

#include "HostMaterialIds.h"

namespace {

constexpr Int32 kSamplerLastChannel = 12;
constexpr Int32 kSamplerUvwProjection = 6;
constexpr Int32 kSamplerPolygonKind = 3;

} // namespace

Sampler::Sampler()
{
    // A failed allocation leaves the remaining pointers null; both Inits notice that through
    // recordsMissing() and answer NO_RECORD.
    volumeData_ = VolumeData::Alloc();
    if (volumeData_ == nullptr)
        return;
    texData_ = TexData::Alloc();
    if (texData_ == nullptr)
        return;
    rayObject_ = RayObject::Alloc();
    if (rayObject_ == nullptr)
        return;
    texData_->Init();
    texData_->proj = kSamplerUvwProjection;
    texData_->texflag = 1;
    texData_->ox = offset_[0];
    texData_->oy = offset_[1];
    texData_->lenx = length_[0];
    texData_->leny = length_[1];

    VolumeData& vd = *volumeData_;
    vd.version = 1;
    vd.fps = 25;
    vd.ambient = Vector64();
    vd.time = 0.0;
    vd.n = vd.bumpn = vd.orign = Vector64(0.0, 1.0, 0.0);
    vd.delta = Vector64();
    vd.p = vd.uvw = Vector64();
    vd.ray.p = Vector64();
    vd.ray.v = Vector64(0.0, 0.0, 1.0);
    vd.tex = texData_;
    vd.op = rayObject_;
}

Sampler::~Sampler()
{
    // The shader ends first, because it was started with pointers into the records freed below.
    Free();
    RayObject::Free(rayObject_);
    TexData::Free(texData_);
    VolumeData::Free(volumeData_);
}

void Sampler::prepareRender(BaseMaterial* material, BaseDocument* document)
{
    texData_->mp = material;
    initRender_ = InitRenderStruct();
    initRender_.Init(document);
    initRender_.vd = volumeData_;
    initRender_.hostPrepared = 0;
}

Int32 Sampler::initialise()
{
    if (shader_->InitRender(initRender_) != INITRENDERRESULT_OK)
    {
        // A refused start is freed here, since initialised_ stays 0 and Free() would pass it over.
        shader_->FreeRender();
        return REFUSED;
    }
    initialised_ = 1;
    return READY;
}

Int32 Sampler::Init(BaseMaterial* material, BaseShader* shader, Float, BaseDocument* document)
{
    if (document == nullptr || recordsMissing())
        return NO_RECORD;
    // A sampler initialised before ends that first.
    Free();
    shader_ = shader;
    if (shader == nullptr)
        return NO_SHADER;
    prepareRender(material, document);
    channel_ = ChannelData(volumeData_);
    channel_.off = 0.0;
    channel_.scale = 0.0;
    channel_.d = Vector64();
    channel_.n = Vector64(0.0, 0.0, 1.0);
    channel_.texflag = 1;
    return initialise();
}

Int32 Sampler::Init(BaseMaterial* material, Int32 channelIndex, Float, BaseDocument* document, BaseObject* object)
{
    if (material == nullptr || document == nullptr || channelIndex < 0 || channelIndex > kSamplerLastChannel || recordsMissing())
        return NO_RECORD;
    Free();
    BaseChannel* channel = material->GetChannel(channelIndex);
    if (channel == nullptr)
        return NO_CHANNEL;
    shader_ = channel->GetShader();
    if (shader_ == nullptr)
        return NO_SHADER;
    if (object != nullptr)
    {
        RayObject& ro = *rayObject_;
        ro = RayObject();
        // The reset drops point and polygon arrays of an earlier polygon object, which another
        // object type would otherwise inherit.
        ro.link = object;
        ro.mg = object->GetMg();
        ro.mp = ro.mg * object->GetMp();
        ro.rad = object->GetRad();
        if (object->GetType() == Opolygon)
        {
            auto* polygons = static_cast<PolygonObject*>(object);
            ro.padr = polygons->GetPointR();
            ro.pcnt = polygons->GetPointCount();
            ro.vadr = polygons->GetPolygonR();
            ro.vcnt = polygons->GetPolygonCount();
            ro.type = kSamplerPolygonKind;
        }
    }
    prepareRender(material, document);
    channel_ = ChannelData(volumeData_);
    channel_.off = channel->GetData().GetFloat(BASECHANNEL_OFFSET);
    channel_.scale = 0.0;
    channel_.d = Vector64();
    channel_.n = Vector64(0.0, 1.0, 0.0);
    channel_.texflag = 1;
    return initialise();
}

Vector64 Sampler::SampleUV(const Vector64& uv, Float time)
{
    if (!initialised_ || shader_ == nullptr)
        return Vector64();
    channel_.t = time;
    channel_.p = Vector64(uv.x, uv.y, 0.0);
    // Only the start sees volume data. Clearing the pointer loses nothing, because volumeData_
    // still owns the record and the next Init builds channel_ from it again.
    channel_.vd = nullptr;
    return shader_->Sample(&channel_);
}

void Sampler::Free()
{
    if (initialised_ && shader_ != nullptr)
        shader_->FreeRender();
    // The cleared flag makes a second call do nothing and SampleUV answer a zero vector until the
    // next successful Init.
    initialised_ = 0;
}
