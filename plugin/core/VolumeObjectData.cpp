/*
 * Sets up a fog object's default medium and lets a shader be sampled without a running render. For
 * CShader the order is init, any number of sample calls, then free. The object itself serves as
 * the render description that the copy is initialised with, and shares its volume data with the
 * channel used for sampling.
 */
#include "VolumeObjectData.h"

#include "core/HostParameters.h"
#include "core/PluginIds.h"
#include "core/ShaderTree.h"

namespace {

enum : Int32 { FOG_ABSORPTION = 10004, FOG_SCATTERING = 10005, FOG_DENSITY = 10007 };
constexpr Float kDensity = 10.0;

// What the shader's copy takes of the original: everything but the copy's own identity.
constexpr COPYFLAGS kShaderCopyFlags = COPYFLAGS(32);

void replaceMediumShader(BaseObject* op, Int32 linkId, Float grey)
{
    BaseContainer* bc = op->GetDataInstance();
    if (BaseList2D* old = bc->GetLink(linkId, op->GetDocument()))
        removeLinkedShadersFromNode(old, op);
    BaseShader* shader = BaseShader::Alloc(ID_RGB_SPECTRUM);
    if (shader == nullptr)
        return;
    // In the object's shader list: a shader among the object's children would be walked as an
    // object.
    BaseShader* last = op->GetFirstShader();
    // Finds the end of the list, so absorption, assigned first, stays ahead of scattering.
    while (last != nullptr && last->GetNext() != nullptr)
        last = last->GetNext();
    op->InsertShader(shader, last);
    bc->SetLink(linkId, shader);
    shader->GetDataInstance()->SetVector(RGBSPECTRUM_COLOR, Vector64(grey));
}

} // namespace

Bool VolumeObjectData::assignShaders(BaseObject* op, Int32)
{
    if (op == nullptr || op->GetDataInstance() == nullptr)
        return false;
    replaceMediumShader(op, FOG_ABSORPTION, 0.2);
    replaceMediumShader(op, FOG_SCATTERING, 0.65);
    op->GetDataInstance()->SetFloat(FOG_DENSITY, kDensity);
    return true;
}

CShader::~CShader()
{
    free();
}

Bool CShader::init(BaseObject* op, BaseShader* shader)
{
    // Dropping the earlier copy first lets init be called again and leaves nothing held when it
    // fails.
    free();
    if (shader == nullptr || op == nullptr)
        return false;
    BaseDocument* document = op->GetDocument();
    if (document == nullptr)
        return false;
    channel_ = ChannelData(VolumeData::Alloc());
    if (channel_.vd == nullptr)
        return false;
    channel_.off = 0.0;
    channel_.scale = 1.0;
    channel_.t = document->GetTime().Get();
    channel_.p = Vector64();
    channel_.n = Vector64(0.0, 0.0, 1.0);
    channel_.d = Vector64();

    // These inherited fields must be filled before InitRender below, which receives this object.
    version = GetC4DVersion();
    time = document->GetTime();
    fps = document->GetFps();
    docpath = document->GetDocumentPath();
    thread = nullptr;
    vd = channel_.vd;
    doc = document;
    linear_workflow = true;
    document_colorprofile = getSceneColorProfile(document);

    copy_ = BaseShader::Alloc(shader->GetType());
    // The order matters: the copy needs its parameters before InitRender reads them. On failure
    // this branch releases the copy without FreeRender, which is kept for copies that InitRender
    // accepted.
    if (copy_ == nullptr || !shader->CopyTo(copy_, kShaderCopyFlags, nullptr) || copy_->InitRender(*this) != INITRENDERRESULT_OK)
    {
        BaseShader::Free(copy_);
        VolumeData::Free(channel_.vd);
        vd = nullptr;
        return false;
    }
    return true;
}

Vector64 CShader::sample(Float u, Float v)
{
    if (copy_ == nullptr)
        return Vector64();
    // The position is written into the member channel, so two threads sharing one sampler would
    // overwrite each other's UV.
    channel_.p = Vector64(u, v, 0.0);
    return copy_->Sample(&channel_);
}

void CShader::free()
{
    if (copy_ != nullptr)
    {
        // FreeRender undoes InitRender and must run while the copy still exists. The volume data
        // goes last, since the copy was initialised with it. Both null tests make a repeated call
        // harmless.
        copy_->FreeRender();
        BaseShader::Free(copy_);
    }
    if (channel_.vd != nullptr)
        VolumeData::Free(channel_.vd);
    vd = nullptr;
}
