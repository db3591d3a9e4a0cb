// Host shaders the engine cannot evaluate become engine images: a bitmap shader reads its file
// (or, when the file cannot be used, a copy of the host's bitmap), any other shader is sampled
// over the unit UV square into a pixel buffer.
#include "ShaderBaking.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "settings/Settings.h"
#include "ConversionHelpers.h"
#include "ImageSequence.h"
#include "MatManager.h"
#include "Sampler.h"
#include "core/ApiChecker.h"
#include "core/HostParameters.h"
#include "core/Logging.h"
#include "core/MyPrefs.h"
#include "core/PluginState.h"

namespace {

constexpr Int32 kPreviewBakeSize = 128;
constexpr Float kImageGammaLinear = 1.0;
constexpr Float kImageGammaSrgb = 2.2;
constexpr Int32 kLinearColourProfile = 2;
constexpr const char* kBakeMaterialName = "xxx";

// Bytes clamp to 0..255 before the conversion (NaN gives 0), and truncate.
UChar bakedByte(Float value)
{
    const Float scaled = value * 255.0;
    // Written as a negation so that NaN, for which every comparison is false, takes this branch
    // too and never reaches the cast.
    if (!(scaled > 0.0))
        return 0;
    // The upper bound is tested before the cast, as converting a float outside the byte range is
    // undefined. A value of 0.5 scales to 127.5 and is stored as 127.
    return scaled >= 255.0 ? 255 : UChar(scaled);
}

// Samples pixel (x, y) at (x du, 1 - y dv) and stores it, transformed, row by row.
template <typename SampleAt>
void bakeGrid(Int32 width, Int32 height, Float range, COLORSPACETRANSFORMATION transform, UChar* bytes, Float32* floats, SampleAt sample)
{
    // The steps divide by the pixel count, so the far edge is not sampled. With range 1 and a
    // height of 4 the rows lie at v = 1, 0.75, 0.5 and 0.25, and with a width of 4 the columns lie
    // at u = 0, 0.25, 0.5 and 0.75.
    const Float du = range / width, dv = range / height;
    for (Int32 y = 0; y < height; ++y)
        for (Int32 x = 0; x < width; ++x)
        {
            const Vector64 colour = TransformColor(sample(Vector64(x * du, 1.0 - y * dv, 0.0)), transform);
            // Four values per pixel, computed in size_t so that large images do not overflow
            // Int32. At width 128 pixel (3, 2) starts at (3 + 2 * 128) * 4 = 1036.
            const size_t at = (size_t(x) + size_t(y) * size_t(width)) * 4;
            // Bytes win when both buffers are given; floats is used without a check of its own, so
            // callers pass bakeTargetValid first.
            if (bytes != nullptr)
            {
                bytes[at] = bakedByte(colour.x);
                bytes[at + 1] = bakedByte(colour.y);
                bytes[at + 2] = bakedByte(colour.z);
                bytes[at + 3] = 255;
            }
            else
            {
                floats[at] = Float32(colour.x);
                floats[at + 1] = Float32(colour.y);
                floats[at + 2] = Float32(colour.z);
                floats[at + 3] = 1.0f;
            }
        }
}

// Bakes through a sampler that init starts (given the document's time); false when it cannot.
template <typename Start>
bool bakeThroughSampler(BaseDocument* document, Start start, Int32 width, Int32 height, Float range, COLORSPACETRANSFORMATION transform, UChar* bytes,
                        Float32* floats)
{
    // Read once, so that all pixels show the same moment. The sampler is local: its destructor
    // ends the shader on either way out, and a failed start leaves the target buffers untouched.
    const Float time = document->GetTime().Get();
    Sampler sampler;
    if (start(sampler, time) != Sampler::READY)
        return false;
    bakeGrid(width, height, range, transform, bytes, floats, [&](const Vector64& uv) { return sampler.SampleUV(uv, time); });
    return true;
}

bool bakeTargetValid(const UChar* bytes, const Float32* floats, Int32 width, Int32 height)
{
    // One buffer is enough. Its length cannot be checked here: the caller must provide width *
    // height * 4 values.
    return (bytes != nullptr || floats != nullptr) && width > 0 && height > 0;
}

String elapsedMilliseconds(Int32 since)
{
    return String::IntToString(GeGetTimer() - since);
}

// An 8-bit channel value of a bitmap of any depth.
UChar bitmapByte(const BaseBitmap* bmp, UInt16 value)
{
    // Above 32 bits per pixel the values are taken as 16-bit and divided by 257, which maps 65535
    // to exactly 255 and 32768 to 127. Other depths are only capped at 255.
    return bmp->GetBt() > 32 ? UChar(value / 257) : UChar(std::min<UInt16>(value, 255));
}

// A buffer that may fail to allocate: a bake too large for memory fails instead of throwing.
template <typename T>
bool allocateBake(std::vector<T>& buffer, size_t count)
{
    try
    {
        buffer.assign(count, T());
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

} // namespace

// Edge length in pixels of the square bake. Previews use a fixed size whatever the settings say.
// Otherwise matShdTexSize counts only above 2: a 2 falls back to shdTextSize, a 3 is used. The
// clamp keeps the result at 1 or more, since bakeTargetValid rejects an empty image.
Int32 ShaderBaking::bakeSize() const
{
    if (manager_.previewMode)
        return kPreviewBakeSize;
    const Int32 asked = matShdTexSize.load() > 2 ? matShdTexSize.load() : shdTextSize.load();
    return std::clamp(asked, 1, kMaxBakeSize);
}

// Bakes the given shader itself, not a copy, through a Sampler and answers 1, or 0 when an
// argument is unusable, no document is found or the shader does not start.
Int32 ShaderBaking::RenderShader(BaseMaterial* material, BaseShader* shader, UChar* bytes, Float32* floats, Int32 width, Int32 height, Float range,
                                 COLORSPACETRANSFORMATION transform)
{
    if (shader == nullptr || !bakeTargetValid(bytes, floats, width, height))
        return 0;
    // The manager's document goes first, as it decides the time of the bake; the shader's own is
    // the fallback.
    BaseDocument* document = manager_.doc != nullptr ? manager_.doc : shader->GetDocument();
    if (document == nullptr)
        return 0;
    const Int32 start = GeGetTimer();
    const auto init = [&](Sampler& sampler, Float time) { return sampler.Init(material, shader, time, document); };
    if (!bakeThroughSampler(document, init, width, height, range, transform, bytes, floats))
        return 0;
    const String name = shader->GetName();
    userMsg(String("Shader to texture:") + name + String("  ") + elapsedMilliseconds(start) + String("ms. ") + name + String(" w:") + String::IntToString(width));
    return 1;
}

// Unlike RenderShader this takes its document from the caller and leaves finding the shader to the
// Sampler, so an index outside 0..12, a missing channel and an empty channel all end in 0. No
// object is passed, so the hit record names none.
Int32 ShaderBaking::RenderChannel(BaseMaterial* material, BaseDocument* document, Int32 channel, UChar* bytes, Float32* floats, Int32 width,
                                  Int32 height, Float range, COLORSPACETRANSFORMATION transform)
{
    if (document == nullptr || material == nullptr || !bakeTargetValid(bytes, floats, width, height))
        return 0;
    const Int32 start = GeGetTimer();
    const auto init = [&](Sampler& sampler, Float time) { return sampler.Init(material, channel, time, document, nullptr); };
    if (!bakeThroughSampler(document, init, width, height, range, transform, bytes, floats))
        return 0;
    userMsg(String("Channel to texture:") + String::IntToString(channel) + String("  ") + elapsedMilliseconds(start) + String("ms. ") + material->GetName() +
            String(" w:") + String::IntToString(width));
    return 1;
}

// Bakes a private copy of the shader, so the start and end of rendering do not touch the scene's
// shader. The pixels are taken in one loop on the calling thread; the core count appears only in
// the message.
Int32 ShaderBaking::RenderShaderMultiCore(BaseMaterial*, BaseShader* shader, UChar* bytes, Float32* floats, Int32 width, Int32 height, Float range,
                                          COLORSPACETRANSFORMATION transform)
{
    if (shader == nullptr || !bakeTargetValid(bytes, floats, width, height))
        return 0;
    BaseDocument* document = manager_.doc != nullptr ? manager_.doc : shader->GetDocument();
    if (document == nullptr)
        return 0;
    const Int32 start = GeGetTimer();
    InitRenderStruct irs;
    irs.Init(document);
    irs.matname = String(kBakeMaterialName);
    irs.vd = VolumeData::Alloc();
    irs.document_colorprofile = getSceneColorProfile(document);
    BaseShader* copy = BaseShader::Alloc(shader->GetType());
    // Evaluated left to right and stopped at the first failure: nothing is copied into a missing
    // shader, and a copy that was not filled is not initialised.
    const bool ready = irs.vd != nullptr && copy != nullptr && shader->CopyTo(copy, COPYFLAGS_0, nullptr) && copy->InitRender(irs) == INITRENDERRESULT_OK;
    if (!ready)
    {
        if (copy != nullptr)
        {
            copy->FreeRender();
            BaseShader::Free(copy);
        }
        VolumeData::Free(irs.vd);
        return 0;
    }
    const Float time = document->GetTime().Get();
    // One record serves the whole grid; the lambda changes just its point and time. It is built on
    // the volume data, which therefore has to outlive the sampling.
    ChannelData cd(irs.vd);
    bakeGrid(width, height, range, transform, bytes, floats, [&](const Vector64& uv) {
        cd.p = uv;
        cd.t = time;
        return copy->Sample(&cd);
    });
    // Rendering ends before the copy is freed, and the volume data it was started with goes last.
    copy->FreeRender();
    BaseShader::Free(copy);
    VolumeData::Free(irs.vd);
    // convertC4DShaderToImage rejects missing preferences beforehand, but a direct caller may get
    // here without them.
    const Int32 cores = rvlPrefs != nullptr ? rvlPrefs->cpuCores : 1;
    userMsg(String("Shader to texture ") + elapsedMilliseconds(start) + String("ms. ") + shader->GetName() + String(":") +
            String::HexToString(UInt64(reinterpret_cast<uintptr_t>(shader)), true) + String(" size:") + String::IntToString(width) + String(" cores:") +
            String::IntToString(cores));
    return 1;
}

// Turns a shader into an image node filled by a square bake. The pixels are made before the node
// is requested, so a failed bake returns null without creating one. When the earlier bake still
// holds, the buffers are left alone and just the bookkeeping moves on to the returned node's
// entry.
Zizuza::ApiNode* ShaderBaking::convertC4DShaderToImage(MatLink* link, BaseList2D* shader)
{
    if (link == nullptr || shader == nullptr || rvlPrefs == nullptr || !shader->IsInstanceOf(Xbase))
        return nullptr;
    const Int32 size = bakeSize();
    const Int32 dirty = Int32(shader->GetDirty(DIRTYFLAGS_ALL));
    // An unchanged shader keeps the image of its previous bake, while that node is still there
    // to be taken over.
    bool skip = manager_.displacementInput && manager_.previewMode;
    Int32 previousBaked = 0;
    Vector64 previousSize;
    // The old entry's values are copied out before createApiNode runs, to be written back
    // afterwards when the bake is skipped.
    if (NodeLink* previous = link->getNodeLink(shader))
    {
        // The order matters: the graph must be live and the node valid in it before type() is
        // called on the node. An equal dirty count alone is not enough, because without node reuse
        // there is no image to keep.
        skip = skip || (previous->dirty == dirty && manager_.reuseNodes && link->liveGraph() != nullptr &&
                        itemIsValid(link->liveGraph(), previous->node) && previous->node->type() == NT_TEX_IMAGE);
        // Stored after the comparison; set earlier, the counts would match each time and no change
        // would lead to a new bake.
        previous->dirty = dirty;
        previousBaked = previous->baked;
        previousSize = previous->bakeSize;
    }
    // Displacement has its own switch for float images, separate from that of the other inputs.
    const bool asFloats = manager_.displacementInput ? SHDTXT_HDRDISP.load() : SHDTXT_HDR.load();
    // Size 1024 gives 1024 * 1024 * 4 = 4194304 values: 4 MiB as bytes, 16 MiB as floats.
    const size_t values = size_t(size) * size_t(size) * 4;
    std::vector<UChar> bytes;
    std::vector<Float32> floats;
    if (!skip)
    {
        if (!(asFloats ? allocateBake(floats, values) : allocateBake(bytes, values)))
            return nullptr;
        auto* material = link->getC4Dmat();
        auto* target = static_cast<BaseShader*>(shader);
        // Exactly one of the two pointers is set, and bakeGrid picks the storage form by it.
        UChar* b = asFloats ? nullptr : bytes.data();
        Float32* f = asFloats ? floats.data() : nullptr;
        // On macOS or with fewer than two cores set, the shader itself is sampled through a
        // Sampler; otherwise a copy of it is.
        const bool oneCore = manager_.currentOs == OPERATINGSYSTEM_OSX || rvlPrefs->cpuCores < 2;
        const Int32 baked = oneCore ? RenderShader(material, target, b, f, size, size, 1.0, COLORSPACETRANSFORMATION_NONE)
                                    : RenderShaderMultiCore(material, target, b, f, size, size, 1.0, COLORSPACETRANSFORMATION_NONE);
        if (!baked)
            return nullptr;
    }
    Zizuza::ApiNode* node = manager_.createApiNode(link, shader, String(), 0, NT_TEX_IMAGE);
    NodeLink* entry = link->getNodeLink(node);
    if (entry != nullptr)
        entry->dirty = dirty;
    // No image is set on this path. A displacement preview comes here even without an earlier
    // bake, and the entry then records 0 and a zero size.
    if (skip)
    {
        if (entry != nullptr)
        {
            entry->baked = previousBaked;
            entry->bakeSize = previousSize;
        }
        return node;
    }
    // Size, buffer and type belong together, so evaluate() runs only after all three and the gamma
    // are in place.
    node->set(A_SIZE, Zizuza::Vec2<int>::make(size, size), false);
    if (asFloats)
        node->set(A_BUFFER, reinterpret_cast<const unsigned char*>(floats.data()), floats.size() * sizeof(Float32), false);
    else
        node->set(A_BUFFER, bytes.data(), bytes.size(), false);
    node->set(A_TYPE, int(asFloats ? HDR_RGBA : LDR_RGBA), false);
    if (entry != nullptr)
    {
        entry->baked = 1;
        // The third component is the bits per pixel: four floats make 128, four bytes 32.
        entry->bakeSize = Vector64(size, size, asFloats ? 128 : 32);
    }
    node->setPinValue(P_GAMMA, float(kImageGammaLinear), true);
    node->evaluate();
    return node;
}

// Builds the image node of a bitmap shader, from its file where possible. A movie, a layer
// selection, a missing file or the texture held in paintTexture switches to the host's pixels; the
// reasons add up in one flag, which also decides the node type.
Zizuza::ApiNode* ShaderBaking::XBitmapToImageTexture(MatLink* link, BaseList2D* shader, Int32 animated)
{
    if (shader == nullptr)
        return nullptr;
    String path = texturePathFor(manager_.doc, getParameterFilename(*shader, BITMAP_FILE, Filename()));
    const Int32 profile = getParameterLong(*shader, BITMAP_COLOR_PROFILE, 0);
    bool fromBitmap = false;
    // This may replace the path, so it comes before the existence and paint checks, which have to
    // test the name for the current frame.
    if (animated)
    {
        if (isMovie(path))
            fromBitmap = true;
        else
            path = getImageSekansName(manager_.doc, shader, path);
    }
    if (isLayerSetSelected(shader))
        fromBitmap = true;
    if (!GeFExist(Filename(path)))
    {
        info(String("FILE is not found:") + path);
        fromBitmap = true;
    }
    if (manager_.paintTexture != nullptr && manager_.paintTexture->GetFilename().GetString() == path)
        fromBitmap = true;
    // The alpha image type is kept for files: the bitmap path writes an RGBA buffer, which goes
    // with NT_TEX_IMAGE.
    const Zizuza::NodeType type = manager_.forceAlpha && !fromBitmap ? NT_TEX_ALPHAIMAGE : NT_TEX_IMAGE;
    Zizuza::ApiNode* node = manager_.createApiNode(link, shader, String("imgTx"), 0, type);
    if (fromBitmap)
        makeTextureFromXBitmap(manager_.doc, link, shader, 0, node);
    else
        setFileName(node, path);
    node->connectTo(P_POWER, manager_.makers.makeFloatTexture(link, String("bmpPower"), 0, texturePower()), true, false);
    // Either condition alone gives gamma 1.0. A shader profile of 0 with a manager profile other
    // than 2 gives 2.2.
    node->setPinValue(P_GAMMA, float(profile == 1 || manager_.colourProfile == kLinearColourProfile ? kImageGammaLinear : kImageGammaSrgb), true);
    return node;
}

// Copies the host's decoded bitmap into the node as 8-bit RGBA. Null means that nothing was set on
// the node.
Zizuza::ApiNode* ShaderBaking::makeTextureFromXBitmap(BaseDocument* document, MatLink* link, BaseList2D* shader, Int32, Zizuza::ApiNode* node)
{
    if (shader == nullptr || node == nullptr || !shader->IsInstanceOf(Xbase))
        return nullptr;
    BaseDocument* source = document != nullptr ? document : shader->GetDocument();
    if (source == nullptr)
        return nullptr;
    auto* bitmapShader = static_cast<BaseShader*>(shader);
    InitRenderStruct irs;
    irs.Init(source);
    BaseMaterial* material = link != nullptr ? link->getC4Dmat() : nullptr;
    irs.matname = material != nullptr ? material->GetName() : String();
    bitmapShader->InitRender(irs);
    // The bitmap belongs to the shader and is read between InitRender and FreeRender, so each way
    // out from here on ends the rendering, and the success path only after the pixels are copied.
    const BaseBitmap* bmp = bitmapShader->GetBitmap();
    std::vector<UChar> bytes;
    // A missing bitmap counts as 0 by 0, so the test below covers it along with empty ones before
    // any memory is requested.
    const Int32 width = bmp != nullptr ? bmp->GetBw() : 0, height = bmp != nullptr ? bmp->GetBh() : 0;
    if (bmp == nullptr || width <= 0 || height <= 0 || !allocateBake(bytes, size_t(width) * size_t(height) * 4))
    {
        bitmapShader->FreeRender();
        return nullptr;
    }
    BaseBitmap* alpha = bmp->GetChannelNum(0);
    // Bottom row first: the engine's images start at the bottom.
    for (Int32 row = 0; row < height; ++row)
        for (Int32 x = 0; x < width; ++x)
        {
            const Int32 y = height - 1 - row;
            // Alpha starts at 255, so a bitmap without an alpha channel comes out opaque.
            UInt16 r = 0, g = 0, b = 0, a = 255;
            bmp->GetPixel(x, y, &r, &g, &b);
            if (alpha != nullptr)
                bmp->GetAlphaPixel(alpha, x, y, &a);
            UChar* p = &bytes[(size_t(row) * size_t(width) + size_t(x)) * 4];
            p[0] = bitmapByte(bmp, r);
            p[1] = bitmapByte(bmp, g);
            p[2] = bitmapByte(bmp, b);
            p[3] = UChar(std::min<UInt16>(a, 255));
        }
    node->set(A_BUFFER, bytes.data(), bytes.size(), false);
    node->set(A_SIZE, Zizuza::Vec2<int>::make(width, height), false);
    node->set(A_TYPE, int(LDR_RGBA), false);
    node->evaluate();
    bitmapShader->FreeRender();
    return node;
}
