// The records a host render hands to materials and shaders: the render initialisation, the
// shading point (volume data) with its texture placement and hit object, the sampling record
// of a shader, and the light cache of the simple illumination. The host renders nothing
// itself: tests and the plug-in fill these records and the host's calls read them.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "BaseTime.h"
#include "Filename.h"
#include "Matrix64.h"

class BaseDocument;
class BaseMaterial;
class BaseObject;
class BaseThread;
class VolumeData;
struct CPolygon;

// What a shader or material gets at InitRender.
struct InitRenderStruct
{
    InitRenderStruct() = default;
    explicit InitRenderStruct(BaseDocument* document) { Init(document); }
    // Takes the host version, the document, its time, frame rate and path, its linear
    // workflow (2102) and colour profile (2101), and sets hostPrepared.
    void Init(BaseDocument* document);

    Int32 version = 0;
    BaseTime time;
    Int32 fps = 30;
    Filename docpath;
    String matname;
    VolumeData* vd = nullptr;
    BaseDocument* doc = nullptr;
    BaseThread* thread = nullptr;
    Bool linear_workflow = false;
    Int32 document_colorprofile = 0;
    // Stand-in choice: 1 in a record that Init filled; the host reads it nowhere.
    Int32 hostPrepared = 0;
};

// Texture placement of a shading point.
struct TexData
{
    static TexData* Alloc();
    static void Free(TexData*& td);
    // The host's initial values: no material, UVW projection, unit length, no offset.
    void Init();

    BaseMaterial* mp = nullptr;
    Int32 proj = 6;
    UChar texflag = 0;
    Float ox = 0.0, oy = 0.0;
    Float lenx = 1.0, leny = 1.0;
};

// The object a ray hit, as the render sees it.
struct RayObject
{
    static RayObject* Alloc();
    static void Free(RayObject*& ro);

    BaseObject* link = nullptr;
    Matrix64 mg;
    Vector64 mp;   // bounding box centre, world space
    Vector64 rad;  // half the bounding box size
    const Vector64* padr = nullptr;
    Int32 pcnt = 0;
    const CPolygon* vadr = nullptr;
    Int32 vcnt = 0;
    Int32 type = 0;  // 3: a polygon object
};

struct Ray
{
    Vector64 p;  // origin
    Vector64 v;  // direction
};

// Light types of a render light; the ambient switch makes any of them ambient.
enum : Int32 { RT_LT_OMNI = 0, RT_LT_SPOT = 1, RT_LT_DISTANT = 3, RT_LT_AREA = 8 };

// A light's include list: objects it lights only diffusely (noSpecular) or only specularly
// (noDiffuse).
struct ObjectRestriction
{
    struct Entry
    {
        BaseObject* object = nullptr;
        Bool noDiffuse = false;
        Bool noSpecular = false;
    };
    std::vector<Entry> entries;
};

struct RayLight
{
    Int32 type = RT_LT_OMNI;
    Bool ambient = false;
    Vector64 color {1.0, 1.0, 1.0};
    Matrix64 m;  // position (offset) and, for distant lights, direction (v3)
    Bool nodiffuse = false;
    Bool nospecular = false;
    Float contrast = 1.0;  // the exponent k of the diffuse falloff
    const ObjectRestriction* lr = nullptr;
};

// One light at one shading point: the light, the unit vector to it (zero when it does not
// reach the point), its colour there, and the diffuse and specular results a model writes.
struct RayLightComponent
{
    const RayLight* light = nullptr;
    Vector64 lv;
    Vector64 col;
    Vector64 rdiffuse;
    Vector64 rspecular;
};

struct RayLightCache
{
    Int32 cnt = 0;
    RayLightComponent** comp = nullptr;
    Vector64 diffuse;
    Vector64 specular;
};

using IlluminationModel = void(VolumeData* vd, RayLightCache* rlc, void* data);

// Multipass buffers of one shading point.
struct VolumeMultipass
{
    Vector64 materialColor;
    Vector64 materialSpecularColor;
    Float materialSpecular = 0.0;
    Vector64 ambient;
    std::vector<Vector64> diffuse;   // per light
    std::vector<Vector64> specular;  // per light
};

class VolumeData
{
public:
    static VolumeData* Alloc();
    static void Free(VolumeData*& vd);

    // A status line of the render (kept with the host's status lines).
    void StatusSetText(const String& text);
    // The render's break switch, set by the host's session (also from another thread while a
    // render runs).
    Bool TestBreak() const { return breakRequested || (hostBreak && hostBreak->load()); }
    // Recorded: the render process the host would run is left out.
    void SkipRenderProcess();
    // Builds the light cache of the scripted lights at this point (light vector towards the
    // light, against a distant light's direction, along the normal for an ambient light), runs
    // the model on it, and returns the sums it leaves. The exponent is the model's business.
    void IlluminanceSimple(Vector64* diffuse, Vector64* specular, Float exponent, IlluminationModel* model, void* data);
    // An area light as a point light at its centre: d = max(n . l, 0), s = max(v . r, 0)^exponent.
    void CalcArea(const RayLight* light, Bool nodiffuse, Bool nospecular, Float exponent, const Vector64& rayVector, const Vector64& p,
                  const Vector64& bumpn, const Vector64& orign, Int32 raybits, Vector64* diffuse, Vector64* specular) const;

    Int32 version = 1;
    Int32 fps = 30;
    Float time = 0.0;
    Vector64 ambient;
    Vector64 n;      // shading normal
    Vector64 bumpn;  // normal after bump mapping
    Vector64 orign;  // normal before bump mapping
    Vector64 p;      // surface point
    Vector64 delta;
    Vector64 uvw;
    Float cosc = 0.0;
    Int32 raybits = 0;
    Ray ray;
    Vector64 col;  // the surface colour a material computes
    TexData* tex = nullptr;
    RayObject* op = nullptr;
    VolumeMultipass* multipass = nullptr;

    // Host side: the lights IlluminanceSimple uses, and the break switch.
    std::vector<RayLight> lights;
    Bool breakRequested = false;
    const std::atomic<bool>* hostBreak = nullptr;

private:
    VolumeData() = default;
};

// Whether the restriction keeps the object from the light's diffuse or specular light; an
// object the list does not name gets both.
void CalcRestrictionInc(const ObjectRestriction* lr, const RayObject* op, Bool& nodif, Bool& nospec);

// A shader's sampling record.
struct ChannelData
{
    ChannelData() = default;
    explicit ChannelData(VolumeData* volume) : vd(volume) {}

    Vector64 p;  // (u, v, 0) for a texture lookup
    Vector64 n {0.0, 0.0, 1.0};
    Vector64 d;
    Float t = 0.0;  // seconds
    Int32 texflag = 0;
    VolumeData* vd = nullptr;
    Float off = 0.0;
    Float scale = 0.0;
};
