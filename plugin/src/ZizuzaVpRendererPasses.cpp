// The final frame's images: the engine's image into the host's RGBA buffer (with the
// information stamp), the passes into the post-effect buffers, and the pass files.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "live/ImageManager.h"
#include "ZizuzaVpRenderer.h"
#include "core/FileHelpers.h"
#include "core/Logging.h"
#include "core/StatisticsTexts.h"
#include "live/zizuzaLive.h"
#include "settings/Settings.h"

namespace {

// Moves finished images from the engine to the host and to disk. For the RGBA buffer, copyBuffer
// picks an 8-bit or a float copy by copyMode; both lock the engine's images, copy row by row
// through composedColour, let the drawInfo stamp replace the bottom rows, and then free and
// unlock. For the passes, processZizuzaPasses waits for the render, stores the passes in
// passState, fills the post-effect buffers, repeats this for each enabled layer mask and writes
// one layered file or separate files. The waits poll and end early on a finished render, a break,
// an error or the time limit.
constexpr Int32 kVpStampHeight = 20;
constexpr Int32 kVpPassWaitMs = 50;
constexpr Int32 kVpMaskWaitMs = 100;
// The pass and mask waits give up after this long (host milliseconds).
constexpr Float kVpPassWaitLimitMs = 100000.0;

// Pads to at least four digits and never cuts: 12 gives "0012", 12345 gives "12345". Sixteen
// characters hold the longest Int32 with its sign and terminator.
String passFrameText(Int32 frame)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d", frame);
    return String(text);
}

// The stamp as float RGB rows, drawn once per copy; empty without a stamp.
struct StampRows
{
    Int32 width = 0;
    std::vector<float> rgb;

    // Valid only when rgb is filled and y lies in 0 to kVpStampHeight - 1; the callers test
    // rgb.empty() before they ask for a row.
    const float* row(Int32 y) const { return &rgb[size_t(y) * size_t(width) * 3]; }
};

// Draws the stamp into a temporary clip map and reads it back as floats. A width of 0 or less, or
// a failed allocation, gives empty rows, which the callers take as "no stamp".
StampRows drawStamp(ZizuzaVpRenderer& vp, Int32 width)
{
    StampRows rows;
    if (width <= 0)
        return rows;
    float progress = 0.0f;
    renderFinished(Zizuza::RenderPassId(0), progress);
    GeClipMap* map = GeClipMap::Alloc();
    if (map == nullptr)
        return rows;
    vp.drawInfo(map, progress, width, kVpStampHeight);
    if (BaseBitmap* bitmap = map->GetBitmap())
    {
        // The pixels are copied out here because the bitmap belongs to the clip map and goes away
        // with the Free below. The step of 12 bytes per pixel is three floats, the same layout
        // row() indexes.
        rows.width = width;
        rows.rgb.assign(size_t(width) * kVpStampHeight * 3, 0.0f);
        for (Int32 y = 0; y < kVpStampHeight; ++y)
            bitmap->GetPixelCnt(0, y, width, reinterpret_cast<UChar*>(&rows.rgb[size_t(y) * size_t(width) * 3]), 12, COLORMODE_RGBf, PIXELCNT_0);
    }
    GeClipMap::Free(map);
    return rows;
}

// Truncates instead of rounding and limits to 0 to 255: 254.9 gives 254, 300 gives 255. Negative
// values and NaN fail the comparison and give 0, so the cast never sees a value out of range.
UChar vpByte(Float v)
{
    return v > 0.0 ? UChar(std::min(v, 255.0)) : UChar(0);
}

// The video post's compression choice (0 none, 1 ZIP, 2 PIZ); others are ZIP.
PassExrCompression vpExrCompression(Int32 choice)
{
    static const PassExrCompression kChoices[] = {PassExrCompression::NO_COMPRESSION, PassExrCompression::ZIP, PassExrCompression::PIZ};
    return choice >= 0 && choice < Int32(std::size(kChoices)) ? kChoices[choice] : PassExrCompression::ZIP;
}

// Other formats, such as JPG, get one file per pass even when the layered option is on, since
// processZizuzaPasses requires both.
bool isLayeredFormat(Int32 format)
{
    return format == FILTER_PSD || format == FILTER_TIF || format == FILTER_EXR || format == FILTER_PSB;
}

// A pixel of the engine's row as a buffer takes it: made linear when the buffer needs it, or the
// stamp's colour in the stamp rows (`stamp` is null elsewhere).
Vector64 composedColour(const float* source, bool linear, const float* stamp)
{
    // Stamp colours go in as they are, without the linear conversion the render's pixels may get.
    if (stamp != nullptr)
        return Vector64(stamp[0], stamp[1], stamp[2]);
    const Vector64 c(source[0], source[1], source[2]);
    return linear ? TransformColor(c, COLORSPACETRANSFORMATION_SRGB_TO_LINEAR) : c;
}

// An 8-bit render pixel (channels 0 to 1) over the background picture's pixel by its alpha,
// each channel truncated to a byte as the picture's are; the result is opaque.
void blendOverBackground(float* rgba, const BaseBitmap& background, Int32 x, Int32 y)
{
    // Stays black if the picture gives no value.
    UInt16 picture[3] = {0, 0, 0};
    background.GetPixel(x, y, &picture[0], &picture[1], &picture[2]);
    // Alpha and channels are first brought back to whole byte steps, then mixed. With alpha 0.2, a
    // channel of 0.5 and a picture value of 100: f is 51/255 = 0.2, the channel is 128, and 25.6 +
    // 80 = 105.6 is cut to 105.
    const double f = std::round(rgba[3] * 255.0) / 255.0;
    for (int k = 0; k < 3; ++k)
        rgba[k] = float(vpByte(std::round(rgba[k] * 255.0) * f + (1.0 - f) * picture[k])) / 255.0f;
    // Set last, since the mix above needs the render's own alpha.
    rgba[3] = 1.0f;
}

} // namespace

// Modes 0, 2 and 3 copy and also store a new SLEEPTM value, longer for the float copies. Any other
// mode, 1 included, leaves both the buffer and SLEEPTM untouched.
void ZizuzaVpRenderer::copyBuffer(VPBuffer* buffer, VideoPostStruct* call, bool stamp, Int32 a, Int32 b)
{
    switch (copyMode)
    {
    case 0:
        copy8BitBuffer(buffer, call, stamp, a, b);
        SLEEPTM.store(100);
        break;
    case 2:
        copyHdrBuffer(buffer, call, stamp, Zizuza::HDR_TONEMAP, a, b);
        SLEEPTM.store(500);
        break;
    case 3:
        copyHdrBuffer(buffer, call, stamp, Zizuza::HDR_TONEMAP_LINEAR, a, b);
        SLEEPTM.store(500);
        break;
    default: break;
    }
}

// Copies the first engine image as floats, limited to the area that image and buffer share. Does
// nothing on a null buffer, after a render error, or when the images cannot be locked.
void ZizuzaVpRenderer::copyHdrBuffer(VPBuffer* buffer, VideoPostStruct*, bool stamp, Zizuza::TonemapType tonemap, Int32, Int32)
{
    if (buffer == nullptr || renderError.load())
        return;
    if (Zizuza::ApiRenderEngine::asyncTonemapType() != tonemap)
        Zizuza::ApiRenderEngine::setAsyncTonemapType(tonemap);
    Zizuza::ApiArray<Zizuza::ApiRenderImage> images;
    if (!Zizuza::ApiRenderEngine::getAndLockAllRenderImages(images))
        return;
    // Every return after the successful lock has to go through this, and the images are freed
    // while the lock is still held.
    const auto release = [&images] {
        Zizuza::ApiRenderEngine::freeRenderImages(images);
        Zizuza::ApiRenderEngine::unlockRenderImages();
    };
    // The rows are read as float RGBA, so an image of another type is reported and skipped; the
    // log shows -1 when there is no image at all. The image-ready state is not reset on this path.
    if (images.size == 0 || images.data[0].type != HDR_RGBA || tonemap == Zizuza::LDR_TONEMAP)
    {
        info(String("IGNORED Type:") + String::IntToString(Int32(tonemap)) + String(" RIMG:") +
             String::IntToString(images.size > 0 ? Int32(images.data[0].type) : -1));
        release();
        return;
    }
    const Zizuza::ApiRenderImage& image = images.data[0];
    const Int32 w = std::min(Int32(image.size.x), buffer->GetBw());
    const Int32 rows = std::min(Int32(image.size.y), buffer->GetBh());
    const Int32 cpp = std::max(1, buffer->GetCpp());
    const StampRows stampRows = stamp ? drawStamp(*this, w) : StampRows();
    const bool linear = bufferNeedsLinearColours(buffer, tonemap);
    std::vector<float> source;
    // Sized for the wider of image and buffer and for at least four channels, so each write below
    // fits: an image 16 wide and a buffer 8 wide with 3 channels allocate 64 floats and use 24.
    std::vector<float> row(size_t(std::max({Int32(image.size.x), buffer->GetBw(), 1})) * size_t(std::max(cpp, 4)));
    for (Int32 y = 0; y < rows; ++y)
    {
        renderImageRow(image, uint32_t(y), source);
        // Counts rows from the stamp's top edge, with the stamp aligned to the bottom. With 100
        // rows, row 80 is stamp row 0 and row 99 is 19. With only 10 rows, the image starts at
        // stamp row 10, so the bar at the bottom still shows.
        const Int32 stampY = y - (rows - kVpStampHeight);
        const bool stamped = !stampRows.rgb.empty() && stampY >= 0;
        for (Int32 x = 0; x < w; ++x)
        {
            const float* s = &source[size_t(x) * 4];
            const Vector64 c = composedColour(s, linear, stamped ? stampRows.row(stampY) + size_t(x) * 3 : nullptr);
            // Alpha comes from the render even in the stamp rows.
            const float values[4] = {float(c.x), float(c.y), float(c.z), s[3]};
            // The buffer decides how many channels it takes: with 3 the alpha is dropped, with
            // more than 4 the extra ones keep the zeros the row was created with.
            std::copy_n(values, std::min(cpp, 4), &row[size_t(x) * size_t(cpp)]);
        }
        buffer->SetLine(0, y, w, row.data(), 32, false);
    }
    release();
    Zizuza::ApiRenderEngine::resetImageReady();
}

// The byte version of copyHdrBuffer, which can also put the live viewer's background picture
// behind the render. Unlike there, an image of the wrong type still reaches the common end, so the
// image-ready state is reset in both cases.
void ZizuzaVpRenderer::copy8BitBuffer(VPBuffer* buffer, VideoPostStruct*, bool stamp, Int32, Int32)
{
    if (buffer == nullptr || renderError.load())
        return;
    if (Zizuza::ApiRenderEngine::asyncTonemapType() != Zizuza::LDR_TONEMAP)
        Zizuza::ApiRenderEngine::setAsyncTonemapType(Zizuza::LDR_TONEMAP);
    Zizuza::ApiArray<Zizuza::ApiRenderImage> images;
    if (!Zizuza::ApiRenderEngine::getAndLockAllRenderImages(images))
        return;
    if (images.size > 0 && images.data[0].type == LDR_RGBA)
    {
        const Zizuza::ApiRenderImage& image = images.data[0];
        const Int32 w = std::min(Int32(image.size.x), buffer->GetBw());
        const Int32 rows = std::min(Int32(image.size.y), buffer->GetBh());
        const Int32 cpp = std::max(1, buffer->GetCpp());
        const StampRows stampRows = stamp ? drawStamp(*this, w) : StampRows();
        const bool linear = bufferNeedsLinearColours(buffer, Zizuza::LDR_TONEMAP);
        // The live viewer's background picture shows where the render is transparent.
        zizuzaLive* live = RVLLIVE;
        // Both the loaded flag and the pointer must be set; otherwise the render keeps its
        // transparency.
        const BaseBitmap* background =
            live != nullptr && live->backgroundLoaded != 0 && live->backgroundPicture != nullptr ? live->backgroundPicture : nullptr;
        std::vector<float> source;
        std::vector<UChar> row(size_t(std::max({Int32(image.size.x), buffer->GetBw(), 1})) * size_t(std::max(cpp, 4)));
        for (Int32 y = 0; y < rows; ++y)
        {
            renderImageRow(image, uint32_t(y), source);
            const Int32 stampY = y - (rows - kVpStampHeight);
            const bool stamped = !stampRows.rgb.empty() && stampY >= 0;
            for (Int32 x = 0; x < w; ++x)
            {
                // A copy, so that blending leaves the source row unchanged.
                float s[4];
                std::copy_n(&source[size_t(x) * 4], 4, s);
                // The picture is laid on pixel for pixel from the top left corner and is not
                // scaled. Beside a picture 8 wide, columns 8 to 15 of a 16-wide render keep their
                // own colour and alpha.
                if (background != nullptr && x < background->GetBw() && y < background->GetBh())
                    blendOverBackground(s, *background, x, y);
                const Vector64 c = composedColour(s, linear, stamped ? stampRows.row(stampY) + size_t(x) * 3 : nullptr);
                // Colours are truncated while alpha is rounded: 0.5 becomes 127 as a colour and
                // 128 as alpha.
                const UChar values[4] = {vpByte(c.x * 255.0), vpByte(c.y * 255.0), vpByte(c.z * 255.0),
                                         vpByte(s[3] * 255.0 + 0.5)};
                std::copy_n(values, std::min(cpp, 4), &row[size_t(x) * size_t(cpp)]);
            }
            buffer->SetLine(0, y, w, row.data(), 8, false);
        }
    }
    else
        info(String("IGNORED Type:0 RIMG:") + String::IntToString(images.size > 0 ? Int32(images.data[0].type) : -1));
    Zizuza::ApiRenderEngine::freeRenderImages(images);
    Zizuza::ApiRenderEngine::unlockRenderImages();
    Zizuza::ApiRenderEngine::resetImageReady();
}

// Draws a progress bar along the bottom and a line of label and value pairs at the top. It
// initialises the clip map itself, so the caller only has to allocate and free it.
void ZizuzaVpRenderer::drawInfo(GeClipMap* stamp, float progress, Int32 width, Int32 height)
{
    if (stamp == nullptr)
        return;
    stamp->Init(width, height, 24);
    stamp->BeginDraw();
    // Opaque: a bar drawn with alpha 0 would not show.
    stamp->SetColor(0, 192, 66, 255);
    // The clamp keeps the bar inside the stamp: progress 0.5 at width 640 ends it at 320, and
    // anything above 1 fills the width. At height 20 it starts at row 16.
    stamp->FillRect(0, height - 4, Int32(std::clamp(progress, 0.0f, 1.0f) * float(width)), height);
    RenderInfo record;
    String progressText, speed, time, samples, textures;
    if (RVLLIVE != nullptr)
        RVLLIVE->apiWrapper.getZizuzaStatisticsString(Zizuza::RenderPassId(0), 3, progressText, speed, time, samples, record, textures);
    // Without a sample maximum there is nothing to measure against, so the first four values stay
    // blank while their labels are still drawn. The triangle, memory and texture figures are shown
    // regardless.
    const bool started = record.maxSamples > 0;
    const std::pair<String, String> pairs[] = {
        {String("Rendering:"), started ? String::IntToString(Int32(progress * 100.0f)) + String("%") : String()},
        {String("Ms/Sec:"), started ? String::FloatToString(record.samplesPerSecond / 1048576.0) : String()},
        {String("Time:"), started ? String::FloatToString(record.renderTime) + String("/") + String::FloatToString(record.estimatedTime) : String()},
        {String("spp/maxspp:"),
         started ? String::IntToString(Int32(record.calculatedSamples)) + String("/") + String::IntToString(Int32(record.maxSamples)) : String()},
        {String("Tri:"), LSS(Int32(record.triangles)) + String("/") + LSS(Int32(record.displacedTriangles))},
        {String("VRam:"), MSS(record.usedMemory) + String("/") + MSS(record.freeMemory) + String("/") + MSS(record.totalMemory)},
        {String("grey8/16:"), String::IntToString(Int64(record.grey8Textures)) + String("/") + String::IntToString(Int64(record.grey16Textures))},
        {String("rgb32/64:"), String::IntToString(Int64(record.rgb32Textures)) + String("/") + String::IntToString(Int64(record.rgb64Textures))},
    };
    Int32 x = 0;
    for (const auto& [label, value] : pairs)
    {
        stamp->SetColor(255, 255, 255, 255);
        stamp->TextAt(x, 0, label);
        // Measured text widths place each item after the one before, so longer numbers push the
        // rest to the right instead of overlapping them.
        x += stamp->GetTextWidth(label) + stamp->GetTextWidth(String(" "));
        stamp->SetColor(111, 222, 122, 255);
        stamp->TextAt(x, 0, value);
        x += stamp->GetTextWidth(value) + 10;
    }
    stamp->EndDraw();
}

// Joins base name and frame without a separator: "/out/shot" at frame 7 gives "/out/shot0007.exr"
// for EXR.
Filename ZizuzaVpRenderer::layeredPassFile(const Filename& file, Int32 frame) const
{
    return Filename(file.GetDirectory().GetString() + String("/") + file.GetFileString() + passFrameText(frame) +
                    String(passFormatExtension(passFormat)));
}

// With pass folders, "/out/shot", pass "S" and frame 12 give "/out/S/shot_S_0012.png"; without
// them, "/out/shot_S_0012.png". The short name is cleaned first because it serves as both folder
// and file name, where a slash would change the path.
Filename ZizuzaVpRenderer::separatePassFile(const Filename& file, const String& shortName, Int32 frame) const
{
    const String part = safeFileNamePart(shortName);
    const String dir = file.GetDirectory().GetString() + (perPassFolders ? String("/") + part : String());
    return Filename(dir + String("/") + file.GetFileString() + String("_") + part + String("_") + passFrameText(frame) +
                    String(passFormatExtension(passFormat)));
}

// Runs once per frame and returns true whatever happens; failures show only in the log or status.
// With an empty pass file nothing is written, but the passes are still stored and copied to the
// host's buffers.
Bool ZizuzaVpRenderer::processZizuzaPasses(BaseVideoPost* videoPost, VideoPostStruct* call)
{
    const bool layered = layeredFile && isLayeredFormat(passFormat);
    // JPG cannot hold an alpha channel, so it is the one format saved without it.
    Int32 saveBits = passFormat == FILTER_JPG ? SAVEBIT_0 : SAVEBIT_ALPHA;
    if (layered)
        saveBits |= SAVEBIT_MULTILAYER;
    // Depth 0 adds no flag and so leaves 8 bits per channel.
    if (passDepth == 1)
        saveBits |= SAVEBIT_16BITCHANNELS;
    if (passDepth == 2)
        saveBits |= SAVEBIT_32BITCHANNELS;
    if (call->vd != nullptr)
        call->vd->SkipRenderProcess();
    if (renderBreak.load())
        info(String("User break..."));
    passFile = videoPost->GetDataInstance()->GetFilename(VP_PASS_FILE);
    const Int32 frame = call->time.GetFrame(Float(call->fps));
    const ColorProfile* fileProfile = linearProfile == 1 ? ColorProfile::GetDefaultLinearRGB() : ColorProfile::GetDefaultSRGB();
    if (passState == nullptr)
    {
        passState = std::make_unique<cImageState>();
        const Float started = GeGetMilliSeconds();
        float progress = 0.0f;
        // Whatever ends this wait, the passes are stored as far as they have rendered, so a broken
        // or timed-out frame still gives its passes.
        while (!renderFinishedAll(progress, call->vd) && !finalRenderBroken(call) && !renderError.load() &&
               GeGetMilliSeconds() - started < kVpPassWaitLimitMs)
            GeSleep(kVpPassWaitMs);
        passState->storeAllRenderPasses(includeBeauty, passTonemap, 0, !layered);
        const Float stored = GeGetMilliSeconds();
        const String storedText = String("Passes stored in:") + String::FloatToString(stored - started) + String(" ms.");
        if (renderBreak.load())
            info(storedText);
        else
            finalRenderStatus(call, storedText);
        // Takes only rows that have a pass, no layer mask and an assigned host buffer. The mask
        // rows are filled in the loop below, once their own render is done.
        if (hostBuffers && call->render != nullptr)
            for (Int32 i = 0; i < kVpBufferCount; ++i)
                if (vpBufferRows()[i].passId >= 0 && vpBufferRows()[i].layerMask == 0 && bufferIds[i] >= 0)
                    passState->copyPassToVpBuffer(call->render->GetBuffer(VPBUFFER_POSTEFFECT, bufferIds[i]),
                                                  Zizuza::RenderPassId(vpBufferRows()[i].passId), passTonemap, 0);
        if (renderSettings != nullptr)
            renderSettings->enableAllPassPins(0);
        // Comes after the buffer copies; each mask below stores its own images and frees them
        // again.
        passState->freeRenderImages();
        for (Int32 n = 1; n <= kLayerMaskCount; ++n)
        {
            if (!maskEnabled[n - 1])
                continue;
            userMsg(String("Activate render layer mask") + String::IntToString(n));
            if (renderSettings != nullptr)
                renderSettings->activateRenderLayerMask(1, n, 0, 0);
            // The statistics count for the mask once the engine has an image of it.
            const uint64_t level = Zizuza::ApiRenderEngine::getCurrentChangeLevel();
            // Both waits of this mask count from here, so together they share one limit; the next
            // mask starts with a fresh one.
            const Float maskStarted = GeGetMilliSeconds();
            while (Zizuza::ApiRenderEngine::getRenderImageChangeLevel() < level && !finalRenderBroken(call) && !renderError.load() &&
                   GeGetMilliSeconds() - maskStarted < kVpPassWaitLimitMs)
                GeSleep(kVpPassWaitMs);
            unsigned int samples = 0, maximum = 0;
            renderFinished(Zizuza::RenderPassId(100013), progress, samples, maximum);
            // A mask without a sample target counts as finished.
            while (maximum != 0 && progress < 1.0f && !renderBreak.load() && !renderError.load() &&
                   GeGetMilliSeconds() - maskStarted < kVpPassWaitLimitMs)
            {
                const String text = String("Render layer mask") + String::IntToString(n) + String(" samples:") +
                                    String::IntToString(Int32(samples)) + String("/") + String::IntToString(Int32(maximum));
                finalRenderStatus(call, text);
                StatusSetBar(Int32(progress * 100.0f));
                userMsg(text);
                GeSleep(kVpMaskWaitMs);
                renderFinished(Zizuza::RenderPassId(100013), progress, samples, maximum);
                // The result is not used: the loop condition tests renderBreak, so a break ends
                // this wait through that flag.
                finalRenderBroken(call);
            }
            passState->storeAllRenderPasses(includeBeauty, passTonemap, n, 0);
            // Mask buffers follow the first 17 rows: mask 1 uses row 17, mask 2 row 18.
            const Int32 bufferRow = 16 + n;
            if (call->render != nullptr && bufferIds[bufferRow] >= 0)
                passState->copyPassToVpBuffer(call->render->GetBuffer(VPBUFFER_POSTEFFECT, bufferIds[bufferRow]),
                                              Zizuza::RenderPassId(100013), passTonemap, 1);
            // Names the layer as it appears in the layered file, for example "RLMask2". A mask
            // with no stored layer is skipped.
            if (auto* layer = static_cast<MultipassBitmap*>(passState->getLayerBitmap(100013, n)))
                layer->SetParameter(MPBTYPE_NAME, GeData(String("RLMask") + String::IntToString(n)));
            passState->freeRenderImages();
        }
        if (layered && passFile.GetString().Content())
        {
            const Filename path = layeredPassFile(passFile, frame);
            BaseContainer options = exrSaveOptions(vpExrCompression(exrCompression), passDepth != 2);
            // The save comes first in the condition, so the file is written even after a break;
            // only the status message is held back. The compression options go along for EXR
            // alone.
            if (passState->saveAsAllPasses(path.GetString(), passFormat, String(passFormatExtension(passFormat)), SAVEBIT(saveBits),
                                           passFormat == FILTER_EXR ? &options : nullptr, fileProfile) &&
                !renderBreak.load())
                finalRenderStatus(call, String("Passes is saved to:") + path.GetString() + String(" in:") +
                                     String::FloatToString(GeGetMilliSeconds() - stored) + String(" ms."));
        }
    }
    // savePassFiles asks the first callback for each pass's path and gets the second one to check
    // for a break.
    if (!layered && passFile.GetString().Content())
        passState->savePassFiles([&](const String& shortName) { return separatePassFile(passFile, shortName, frame); }, passFormat,
                                 SAVEBIT(saveBits), fileProfile, perPassFolders != 0, [call] { return finalRenderBroken(call); });
    // Needed for the next frame: a state left in place would skip the waiting and storing above,
    // and the old passes would be used again.
    passState.reset();
    return true;
}
