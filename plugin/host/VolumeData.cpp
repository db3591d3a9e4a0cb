/*
 * Fills and releases the render records and computes simple lighting for them. IlluminanceSimple
 * prepares one component per light, lets the caller's model work on the cache and hands back its
 * sums, while CalcArea computes the terms of a single light directly. Status texts and skipped
 * render processes go to the shared HostState.
 */
#include "VolumeData.h"

#include <cmath>

#include "BaseDocument.h"
#include "HostGeneral.h"
#include "HostIds.h"
#include "HostState.h"

void InitRenderStruct::Init(BaseDocument* document)
{
    version = GetC4DVersion();
    doc = document;
    // Without a document the fields below keep their values, but the version and hostPrepared are
    // still set.
    if (document)
    {
        time = document->GetTime();
        fps = document->GetFps();
        docpath = document->GetDocumentPath();
        // A document without this setting counts as linear, although the field itself starts as
        // false.
        linear_workflow = document->GetDataInstance()->GetBool(DOCUMENT_LINEARWORKFLOW, true);
        document_colorprofile = document->GetDataInstance()->GetInt32(DOCUMENT_COLORPROFILE, 0);
    }
    hostPrepared = 1;
}

TexData* TexData::Alloc()
{
    auto* td = new TexData();
    td->Init();
    return td;
}

void TexData::Free(TexData*& td)
{
    delete td;
    td = nullptr;
}

// Assigning a fresh record resets every field, including any added later.
void TexData::Init()
{
    *this = TexData();
}

RayObject* RayObject::Alloc()
{
    return new RayObject();
}

void RayObject::Free(RayObject*& ro)
{
    delete ro;
    ro = nullptr;
}

VolumeData* VolumeData::Alloc()
{
    return new VolumeData();
}

void VolumeData::Free(VolumeData*& vd)
{
    delete vd;
    vd = nullptr;
}

void VolumeData::StatusSetText(const String& text)
{
    HostState::get().status(text.GetStdString());
}

void VolumeData::SkipRenderProcess()
{
    HostState::get().record("VolumeData::SkipRenderProcess");
}

void VolumeData::IlluminanceSimple(Vector64* diffuse, Vector64* specular, Float exponent, IlluminationModel* model, void* data)
{
    // Sized once before the loop: the cache keeps pointers to these elements, and growing the
    // vector could move them.
    std::vector<RayLightComponent> components(lights.size());
    std::vector<RayLightComponent*> pointers;
    for (size_t i = 0; i < lights.size(); ++i)
    {
        const RayLight& light = lights[i];
        RayLightComponent& c = components[i];
        // Points into lights, so a model must not add or remove lights while it runs.
        c.light = &light;
        // The plain light colour, with no falloff over distance.
        c.col = light.color;
        // An ambient light reaches every point, from along its normal.
        if (light.ambient)
            c.lv = n.IsZero() ? Vector64(0.0, 1.0, 0.0) : n.GetNormalized();
        else
            c.lv = light.type == RT_LT_DISTANT ? -light.m.v3.GetNormalized() : (light.m.off - p).GetNormalized();
        pointers.push_back(&c);
    }
    // The cache and its components live only for this call, so a model must not keep pointers to
    // them.
    RayLightCache cache;
    cache.cnt = Int32(pointers.size());
    cache.comp = pointers.empty() ? nullptr : pointers.data();
    // Without a model both sums stay zero.
    if (model)
        model(this, &cache, data);
    if (diffuse)
        *diffuse = cache.diffuse;
    if (specular)
        *specular = cache.specular;
}

void VolumeData::CalcArea(const RayLight* light, Bool nodiffuse, Bool nospecular, Float exponent, const Vector64& rayVector, const Vector64& point,
                          const Vector64& normal, const Vector64& orign, Int32 raybits, Vector64* diffuse, Vector64* specular) const
{
    Vector64 d, s;
    if (light)
    {
        // A light exactly at the point gives a zero vector, and then both terms are black.
        const Vector64 l = (light->m.off - point).GetNormalized();
        const Float cosa = Dot(normal, l);
        if (!nodiffuse && cosa > 0.0)
            d = Vector64(cosa);
        // l mirrored this way is the reflected light reversed, which matches a ray travelling
        // towards the surface. With the normal and l at (0, 0, 1) and the ray at (0, 0, -1), cosb
        // is 1. The normal and the ray must have unit length, as neither is normalised here.
        const Float cosb = Dot(rayVector, l - normal * (2.0 * cosa));
        if (!nospecular && cosb > 0.0)
            s = Vector64(std::pow(cosb, exponent));
    }
    if (diffuse)
        *diffuse = d;
    if (specular)
        *specular = s;
}

void CalcRestrictionInc(const ObjectRestriction* lr, const RayObject* op, Bool& nodif, Bool& nospec)
{
    // Cleared first, so that missing input and unlisted objects get both kinds of light.
    nodif = nospec = false;
    if (lr == nullptr || op == nullptr)
        return;
    // The loop does not stop at a match, so the last entry for an object wins.
    for (const ObjectRestriction::Entry& e : lr->entries)
        if (e.object == op->link)
        {
            nodif = e.noDiffuse;
            nospec = e.noSpecular;
        }
}
