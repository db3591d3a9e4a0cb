/*
 * Runs three fixture tests against the host's render-side records: shaders set up and sampled
 * through InitRenderStruct and ChannelData, lights passed through VolumeData to a lighting
 * callback, and material previews rendered by the material itself. The host creates the plug-in
 * objects through their Alloc functions, so the tests hold no pointer to them and read what
 * happened from shared state: shaderLog and the static members of PreviewMaterial. That state
 * outlives a test, so it is reset before use. Documents, files and recorded calls come from the
 * fixture's session.
 */
#include <cmath>

#include "HostMaterialIds.h"
#include "testing/HostTestFixture.h"
#include "testing/SceneBuilder.h"

namespace hosttest {

constexpr Int32 kUVShader = 2300011;
constexpr Int32 kPreviewMaterial = 2300012;

// A plug-in shader that answers its UV and the time, and notes what InitRender was given.
struct ShaderLog
{
    InitRenderStruct seen;
    std::vector<std::string> calls;
};
ShaderLog shaderLog;

class UVShader : public ShaderData
{
public:
    static NodeData* Alloc() { return new UVShader(); }
    INITRENDERRESULT InitRender(BaseShader*, const InitRenderStruct& irs) override
    {
        shaderLog.seen = irs;
        shaderLog.calls.push_back("InitRender");
        return INITRENDERRESULT_OK;
    }
    // The third component carries the time, so UV (0.25, 0.5) sampled at cd.t 2 gives (0.25, 0.5,
    // 2) and proves that both reached the shader.
    Vector64 Output(BaseShader*, ChannelData* cd) override { return Vector64(cd->p.x, cd->p.y, cd->t); }
    void FreeRender(BaseShader*) override { shaderLog.calls.push_back("FreeRender"); }
};

TEST_F(HostTest, ShadersInitialiseAndSampleThroughTheRenderRecords)
{
    ASSERT_TRUE(RegisterShaderPlugin(kUVShader, String("UV"), 0, UVShader::Alloc, String(), 0));
    // The call list is compared as a whole at the end, so entries left from an earlier run would
    // fail it.
    shaderLog = ShaderLog();
    BaseDocument* doc = session->newDocument();
    // The path, rate, time and colour profile must be set before irs is built from the document,
    // since the checks on irs expect these values.
    doc->SetDocumentPath(session->root());
    doc->SetFps(25);
    doc->SetTime(BaseTime(2.0));
    doc->GetDataInstance()->SetInt32(DOCUMENT_COLORPROFILE, 1);

    AutoAlloc<BaseBitmap> image;
    image->Init(2, 2, 24);
    // Only two of the four pixels matter: red at (1, 0) and blue at (0, 1). UV (0.75, 0.25) times
    // the size 2 falls in column 1, row 0: red. UV (-3, 1.0) is held to column 0, row 1: blue.
    image->SetPixel(1, 0, 255, 0, 0);
    image->SetPixel(0, 1, 0, 0, 255);
    ASSERT_EQ(image->Save(session->root() + Filename("pixels.png"), FILTER_PNG, nullptr, SAVEBIT_0), IMAGERESULT_OK);
    // Doubles the U coordinate, so the noise case at 0.25 expects 0.5 in all components. Xfusion
    // gets no evaluator here, which is what its black result depends on.
    HostRegisterShaderEvaluator(Xnoise, [](BaseShader*, ChannelData* cd) { return Vector64(cd->p.x * 2.0); });

    VolumeData* vd = VolumeData::Alloc();
    InitRenderStruct irs(doc);
    irs.vd = vd;
    EXPECT_EQ(irs.time, BaseTime(2.0));
    EXPECT_EQ(irs.fps, 25);
    EXPECT_EQ(irs.docpath, session->root());
    EXPECT_EQ(irs.document_colorprofile, 1);
    EXPECT_EQ(irs.hostPrepared, 1);
    EXPECT_EQ(irs.version, 17000);
    ChannelData cd(vd);
    cd.t = 2.0;

    struct Case
    {
        // init is the result expected of InitRender, uv the position fed in and sample the colour
        // expected back.
        Int32 type;
        BaseContainer data;
        INITRENDERRESULT init;
        Vector64 uv;
        Vector64 sample;
    };
    BaseContainer colour, bitmap, missing;
    colour.SetVector(COLORSHADER_COLOR, Vector64(0.5, 0.25, 1));
    // Brightness multiplies the colour without a cap at 1: (0.5, 0.25, 1) times 2 gives (1, 0.5,
    // 2).
    colour.SetFloat(COLORSHADER_BRIGHTNESS, 2.0);
    bitmap.SetFilename(BITMAP_FILE, Filename("pixels.png"));
    missing.SetFilename(BITMAP_FILE, Filename("nothing.png"));
    const Case cases[] = {
        {kUVShader, BaseContainer(), INITRENDERRESULT_OK, Vector64(0.25, 0.5, 0), Vector64(0.25, 0.5, 2)},
        {Xcolor, colour, INITRENDERRESULT_OK, Vector64(), Vector64(1, 0.5, 2)},
        {Xbitmap, bitmap, INITRENDERRESULT_OK, Vector64(0.75, 0.25, 0), Vector64(1, 0, 0)},
        {Xbitmap, bitmap, INITRENDERRESULT_OK, Vector64(-3, 1.0, 0), Vector64(0, 0, 1)},  // clamped to the edge
        {Xbitmap, missing, INITRENDERRESULT_ASSETMISSING, Vector64(0.75, 0.25, 0), Vector64()},
        {Xnoise, BaseContainer(), INITRENDERRESULT_OK, Vector64(0.25, 0, 0), Vector64(0.5)},
        {Xfusion, BaseContainer(), INITRENDERRESULT_OK, Vector64(0.25, 0, 0), Vector64()},  // nobody evaluates it: black
    };
    for (const Case& c : cases)
    {
        AutoAlloc<BaseShader> sh(c.type);
        ASSERT_NE(sh.Get(), nullptr) << c.type;
        // The parameters go in before InitRender because its result depends on them: the file name
        // that does not exist must give ASSETMISSING.
        sh->GetDataInstance()->MergeContainer(c.data);
        EXPECT_EQ(sh->InitRender(irs), c.init) << c.type;
        cd.p = c.uv;
        // The shader whose InitRender failed is sampled too, and must answer black.
        EXPECT_EQ(sh->Sample(&cd), c.sample) << c.type << " at " << c.uv.x << ", " << c.uv.y;
        // A bitmap is expected only from a bitmap shader that initialised, and only until
        // FreeRender.
        EXPECT_EQ(sh->GetBitmap() != nullptr, c.type == Xbitmap && c.init == INITRENDERRESULT_OK) << c.type;
        sh->FreeRender();
        EXPECT_EQ(sh->GetBitmap(), nullptr);
    }
    // One pair of calls for the whole table, since just the kUVShader case runs UVShader and
    // Output logs nothing.
    EXPECT_EQ(shaderLog.calls, (std::vector<std::string> {"InitRender", "FreeRender"}));
    // Has to come before Free, which sets vd to null.
    EXPECT_EQ(shaderLog.seen.vd, vd);
    VolumeData::Free(vd);
    EXPECT_EQ(vd, nullptr);
}

// A model in the manner of the plug-in's simple illumination: |n . l| diffuse, (v . r)^5
// specular, full diffuse for ambient lights, the host's area calculation for area lights.
void simpleModel(VolumeData* vd, RayLightCache* rlc, void*)
{
    rlc->diffuse = rlc->specular = Vector64();
    for (Int32 i = 0; i < rlc->cnt; ++i)
    {
        RayLightComponent* c = rlc->comp[i];
        // A skipped light adds nothing and its component keeps its old rdiffuse and rspecular.
        // Ambient lights pass this test as well, so they need a nonzero lv to count.
        if (c->lv.IsZero())
            continue;
        Bool nodif = false, nospec = false;
        CalcRestrictionInc(c->light->lr, vd->op, nodif, nospec);
        Vector64 d, s;
        if (c->light->ambient)
            d = Vector64(1.0);
        else if (c->light->type == RT_LT_AREA)
            vd->CalcArea(c->light, nodif, nospec, 5.0, vd->ray.v, vd->p, vd->bumpn, vd->orign, vd->raybits, &d, &s);
        else
        {
            const Float cosa = Dot(vd->bumpn, c->lv);
            if (!nodif)
                d = Vector64(std::fabs(cosa));
            // c->lv mirrored at the surface, pointing away from the light, so it compares directly
            // with the view ray. For the light at 60 degrees cosa is 0.5, the mirrored vector is
            // (sin 60, -0.5, 0) and its product with the ray (0, -1, 0) is 0.5.
            const Float cosb = Dot(vd->ray.v, c->lv - vd->bumpn * (2.0 * cosa));
            // Without the test for a positive cosine, the odd power would give a negative
            // highlight that darkens the sum.
            if (!nospec && cosb > 0.0)
                s = Vector64(std::pow(cosb, 5.0));
        }
        // The component keeps the result without the light's colour; the colour enters only in the
        // sums below.
        c->rdiffuse = d;
        c->rspecular = s;
        rlc->diffuse += d * c->col;
        rlc->specular += s * c->col;
    }
}

TEST_F(HostTest, IlluminanceSimpleRunsTheModelOnTheScriptedLights)
{
    SceneBuilder b(session->newDocument());
    b.null("Hit");
    VolumeData* vd = VolumeData::Alloc();
    RayObject* hit = RayObject::Alloc();
    hit->link = b.objectNamed("Hit");
    vd->op = hit;
    vd->p = Vector64(0, 0, 0);
    // The surface faces up and the ray looks straight down on it, so a light overhead gives both
    // cosines as 1.
    vd->bumpn = vd->orign = vd->n = Vector64(0, 1, 0);
    vd->ray.v = Vector64(0, -1, 0);
    RayLight above;
    above.m.off = Vector64(0, 10, 0);
    RayLight slanted;  // 60 degrees from the normal
    // The factor 4 only moves the light further off; the expected values contain no falloff with
    // distance.
    slanted.m.off = Vector64(std::sin(PI / 3), std::cos(PI / 3), 0) * 4.0;
    slanted.color = Vector64(2, 2, 2);
    RayLight sun;
    sun.type = RT_LT_DISTANT;
    sun.m = MatrixRotX(PI / 2);  // shining straight down
    RayLight ambient;
    ambient.ambient = true;
    ambient.color = Vector64(0.1, 0.2, 0.3);
    RayLight onThePoint;  // reaches nothing: its light vector is zero
    RayLight area;
    area.type = RT_LT_AREA;
    area.m.off = Vector64(0, 3, 0);
    ObjectRestriction noDiffuseOnHit;
    noDiffuseOnHit.entries.push_back(ObjectRestriction::Entry {hit->link, true, false});
    // A copy of the overhead light that differs only in its restriction. It holds a pointer, so
    // noDiffuseOnHit must live until the last call that uses it.
    RayLight restricted = above;
    restricted.lr = &noDiffuseOnHit;
    struct Case
    {
        const char* what;
        std::vector<RayLight> lights;
        Vector64 diffuse, specular;
    };
    // The slanted light gives diffuse 0.5 times colour 2, which is 1, and specular 0.03125 times
    // 2, which is 0.0625. Three at once therefore sum to 1 + 1 + 0.1 = 2.1 in red and 1.0625 in
    // specular.
    const Case cases[] = {
        {"along the normal", {above}, Vector64(1), Vector64(1)},
        {"at 60 degrees, twice as bright", {slanted}, Vector64(1.0), Vector64(2.0 * std::pow(0.5, 5.0))},
        {"a distant light from above", {sun}, Vector64(1), Vector64(1)},
        {"ambient", {ambient}, Vector64(0.1, 0.2, 0.3), Vector64()},
        {"a light on the point", {onThePoint}, Vector64(), Vector64()},
        {"an area light", {area}, Vector64(1), Vector64(1)},
        {"restricted to specular on the hit object", {restricted}, Vector64(), Vector64(1)},
        {"three at once", {above, slanted, ambient}, Vector64(2.1, 2.2, 2.3), Vector64(1.0 + 2.0 * std::pow(0.5, 5.0))},
    };
    for (const Case& c : cases)
    {
        vd->lights = c.lights;
        // Starting at -1 exposes a call that leaves its outputs unwritten, which zeros would hide
        // in the cases that expect black.
        Vector64 d(-1), s(-1);
        vd->IlluminanceSimple(&d, &s, 5.0, simpleModel, nullptr);
        EXPECT_NEAR((d - c.diffuse).GetLength(), 0.0, 1e-9) << c.what;
        EXPECT_NEAR((s - c.specular).GetLength(), 0.0, 1e-9) << c.what;
    }
    vd->lights.clear();
    Vector64 d(-1), s(-1);
    // With no lights the diffuse output must still be overwritten with zero.
    vd->IlluminanceSimple(&d, &s, 5.0, simpleModel, nullptr);
    EXPECT_EQ(d, Vector64());
    // Status and break of the render.
    vd->StatusSetText(String("half way"));
    EXPECT_EQ(session->statusLines().back(), "half way");
    EXPECT_FALSE(vd->TestBreak());
    vd->breakRequested = true;
    EXPECT_TRUE(vd->TestBreak());
    RayObject::Free(hit);
    VolumeData::Free(vd);
}

// A material that draws its preview itself, in a scene of its own, through the host's render.
class PreviewMaterial : public MaterialData
{
public:
    static NodeData* Alloc() { return new PreviewMaterial(); }
    Bool Message(GeListNode*, Int32 type, void* data) override
    {
        // Logged before the type is looked at, so messages without a branch, such as
        // MATPREVIEW_CAN_GENERATE, are recorded too; that one is answered by the plain true at the
        // end.
        log.push_back(type);
        if (type == MATPREVIEW_GET_OBJECT_INFO)
            *static_cast<MatPreviewObjectInfo*>(data) = MatPreviewObjectInfo {1, 1, 0, 0};
        if (type == MATPREVIEW_GET_PREVIEW_ID)
            static_cast<MatPreviewGetPreviewId*>(data)->id = 2561;
        if (type == MATPREVIEW_PREPARE_SCENE)
            polygon = static_cast<MatPreviewPrepareScene*>(data)->doc->GetFirstObject()->GetName().GetStdString();
        if (type == MATPREVIEW_GENERATE_IMAGE)
        {
            auto* request = static_cast<MatPreviewGenerateImage*>(data);
            BaseContainer settings;
            // The render size is taken from the bitmap to be filled, here 8 x 4.
            settings.SetFloat(RDATA_XRES, request->bmp->GetBw());
            settings.SetFloat(RDATA_YRES, request->bmp->GetBh());
            // The outcome travels back in the request; the test finds it as the last argument of
            // the "material preview" record.
            request->result = RenderDocument(request->doc, settings, nullptr, nullptr, request->bmp, RENDERFLAGS_EXTERNAL | RENDERFLAGS_NODOCUMENTCLONE,
                                             request->thread);
        }
        return true;
    }
    static std::vector<Int32> log;
    static std::string polygon;
};
std::vector<Int32> PreviewMaterial::log;
std::string PreviewMaterial::polygon;

TEST_F(HostTest, MaterialPreviewsAskTheMaterialAndRenderDocumentFillsTheBitmap)
{
    ASSERT_TRUE(RegisterMaterialPlugin(kPreviewMaterial, String("Preview"), 0, PreviewMaterial::Alloc, String(), 0));
    // Cleared before the material is made, so a message sent during its creation would also show
    // in the exact list below.
    PreviewMaterial::log.clear();
    SceneBuilder b(session->newDocument());
    b.material("M", kPreviewMaterial).material("Plain");
    // The colour expected in the rendered bitmap: 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153.
    // It is read at (7, 3), the last pixel of the 8 x 4 image.
    HostState::get().renderColor = Vector64(0.2, 0.4, 0.6);
    AutoAlloc<BaseBitmap> bmp;
    bmp->Init(8, 4, 24);
    ASSERT_TRUE(session->renderMaterialPreview(b.materialNamed("M"), bmp));
    EXPECT_EQ(PreviewMaterial::log, (std::vector<Int32> {MATPREVIEW_GET_PREVIEW_ID, MATPREVIEW_GET_OBJECT_INFO, MATPREVIEW_CAN_GENERATE,
                                                         MATPREVIEW_PREPARE_SCENE, MATPREVIEW_GENERATE_IMAGE}));
    EXPECT_EQ(PreviewMaterial::polygon, "Polygon");
    const auto rendered = session->recorded("RenderDocument");
    ASSERT_EQ(rendered.size(), 1u);
    EXPECT_EQ(rendered[0].args, (std::vector<Int64> {8, 4, 9, 0}));
    ASSERT_EQ(session->recorded("material preview").size(), 1u);
    // The first number tells whether the material drew its own preview (0 for "Plain" below), the
    // second is the id that PreviewMaterial answered.
    EXPECT_EQ(session->recorded("material preview")[0].args, (std::vector<Int64> {1, 2561, RENDERRESULT_OK}));
    UInt16 r = 0, g = 0, bl = 0;
    bmp->GetPixel(7, 3, &r, &g, &bl);
    EXPECT_EQ(std::vector<UInt16>({r, g, bl}), std::vector<UInt16>({51, 102, 153}));
    // The host's own material draws nothing of its own; a render without bitmap fails.
    ASSERT_TRUE(session->renderMaterialPreview(b.materialNamed("Plain"), bmp));
    EXPECT_EQ(session->recorded("material preview")[1].args[0], 0);
    EXPECT_EQ(RenderDocument(b.document(), BaseContainer(), nullptr, nullptr, nullptr, RENDERFLAGS_0, nullptr), RENDERRESULT_OUTOFMEMORY);

    // The preview parameter goes through the container: a default value until one is set.
    BaseContainer bc;
    GeData value;
    DESCFLAGS_GET got = DESCFLAGS_GET_0;
    ASSERT_TRUE(GetDParameterPreview(&bc, &value, got, 2561, 3, b.materialNamed("M")));
    EXPECT_TRUE(got & DESCFLAGS_GET_PARAM_GET);
    auto* preview = static_cast<MaterialPreviewData*>(value.GetCustomDataType(CUSTOMDATATYPE_MATPREVIEW));
    ASSERT_NE(preview, nullptr);
    // preview points at the data inside value, so this edit is what SetDParameterPreview stores
    // next.
    preview->settings.SetInt32(1, 7);
    DESCFLAGS_SET set = DESCFLAGS_SET_0;
    ASSERT_TRUE(SetDParameterPreview(&bc, &value, set, 2561));
    EXPECT_TRUE(set & DESCFLAGS_SET_PARAM_SET);
    const GeData number(Int32(1));
    EXPECT_FALSE(SetDParameterPreview(&bc, &number, set, 2561)) << "only preview data";
    GetDParameterPreview(&bc, &value, got, 2561, 4, nullptr);
    EXPECT_EQ(static_cast<MaterialPreviewData*>(value.GetCustomDataType(CUSTOMDATATYPE_MATPREVIEW))->settings.GetInt32(1), 7);
}

} // namespace hosttest
