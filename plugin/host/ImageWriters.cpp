/*
 * Writes the layers of a request to one image file in the format asked for. WriteImageFile is the
 * way in: it checks the layers, then hands over to the FreeImage, OpenEXR or PSD writer, and 8-bit
 * PNGs with alpha turn off once more to libpng. The FreeImage, libpng and OpenEXR paths all fetch
 * pixels through readPixel as four floats and convert them to the target depth themselves. The
 * inner writers use the first layer and why without checking them, so they depend on the checks
 * made in WriteImageFile.
 */
#include "ImageWriters.h"

#include <FreeImage.h>
#include <png.h>
#include <Imath/half.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfOutputFile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <set>

#include "HostIds.h"

namespace {

// What a pixel holds, alpha 1 where the bitmap has none.
void readPixel(const BaseBitmap& bmp, Int32 x, Int32 y, float out[4])
{
    bmp.HostGet(x, y, out);
    const BaseBitmap* a = bmp.GetInternalChannel();
    // Set after HostGet, so whatever that call left in the fourth slot is replaced.
    out[3] = a ? bmp.HostAlpha(a, x, y) : 1.0f;
}

// FreeImage writes a 32-bit image whose alpha is opaque everywhere as RGB; the host keeps the
// alpha channel it was asked for, so 8-bit PNGs with alpha go through libpng.
IMAGERESULT writePngWithAlpha(const std::string& path, const BaseBitmap& bmp, std::string* why)
{
    const int w = bmp.GetBw(), h = bmp.GetBh();
    std::vector<png_byte> pixels;
    try
    {
        // Widened before multiplying: 30000 x 30000 x 4 is 3.6 billion, more than an int holds.
        pixels.resize(size_t(w) * size_t(h) * 4);
    }
    catch (const std::bad_alloc&)
    {
        *why = "out of memory";
        return IMAGERESULT_OUTOFMEMORY;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float p[4];
            readPixel(bmp, x, y, p);
            for (int c = 0; c < 4; ++c)
                pixels[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)] = png_byte(std::lround(HostClamp01(p[c]) * 255.0f));
        }
    png_image image;
    // libpng's simplified interface expects a zeroed structure with the version filled in before
    // any call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = PNG_FORMAT_RGBA;
    // The zero row stride means tightly packed rows, top row first, which is how the loop above
    // filled the buffer.
    if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr))
    {
        *why = image.message;
        png_image_free(&image);
        return IMAGERESULT_FILEERROR;
    }
    return IMAGERESULT_OK;
}

// The bitmap as a FreeImage image of the depth asked for (8, 16 or 32 bits a channel).
FIBITMAP* makeDib(const BaseBitmap& bmp, int bits, bool alpha)
{
    const int w = bmp.GetBw(), h = bmp.GetBh();
    FIBITMAP* dib = nullptr;
    // Any depth other than 32 or 16 ends up as 8 bits. The caller owns the returned image and must
    // unload it; null means the allocation failed.
    if (bits == 32)
        dib = FreeImage_AllocateT(alpha ? FIT_RGBAF : FIT_RGBF, w, h);
    else if (bits == 16)
        dib = FreeImage_AllocateT(alpha ? FIT_RGBA16 : FIT_RGB16, w, h);
    else
        dib = FreeImage_Allocate(w, h, alpha ? 32 : 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
    if (dib == nullptr)
        return nullptr;
    for (int y = 0; y < h; ++y)
    {
        // FreeImage keeps the bottom row first.
        BYTE* row = FreeImage_GetScanLine(dib, unsigned(h - 1 - y));
        for (int x = 0; x < w; ++x)
        {
            float p[4];
            readPixel(bmp, x, y, p);
            if (bits == 32)
            {
                float* px = reinterpret_cast<float*>(row) + size_t(x) * (alpha ? 4 : 3);
                // Float pixels are copied unclamped, so values above 1 survive in 32-bit files.
                std::copy(p, p + (alpha ? 4 : 3), px);
            }
            else if (bits == 16)
            {
                WORD* px = reinterpret_cast<WORD*>(row) + size_t(x) * (alpha ? 4 : 3);
                // Rounded to the nearest step: 0.5 gives 32767.5 and is stored as 32768.
                for (int c = 0; c < (alpha ? 4 : 3); ++c)
                    px[c] = WORD(std::lround(HostClamp01(p[c]) * 65535.0f));
            }
            else
            {
                BYTE* px = row + size_t(x) * (alpha ? 4 : 3);
                // The byte order of 8-bit FreeImage pixels depends on the platform, hence the
                // index constants; the 16-bit and float pixels above are plain R, G, B, A.
                px[FI_RGBA_RED] = BYTE(std::lround(HostClamp01(p[0]) * 255.0f));
                px[FI_RGBA_GREEN] = BYTE(std::lround(HostClamp01(p[1]) * 255.0f));
                px[FI_RGBA_BLUE] = BYTE(std::lround(HostClamp01(p[2]) * 255.0f));
                if (alpha)
                    px[FI_RGBA_ALPHA] = BYTE(std::lround(HostClamp01(p[3]) * 255.0f));
            }
        }
    }
    return dib;
}

IMAGERESULT writeFreeImage(Int32 format, const std::string& path, const ImageSaveRequest& r, std::string* why)
{
    HostEnsureFreeImage();
    FREE_IMAGE_FORMAT fif = FIF_PNG;
    int bits = r.bits;
    bool alpha = r.alpha;
    int flags = 0;
    switch (format)
    {
    // A request for 32 bits becomes 16 here, the deepest a PNG channel goes. TIFF below keeps the
    // depth it was asked for.
    case FILTER_PNG: bits = std::min(bits, 16); break;
    case FILTER_JPG:
        fif = FIF_JPEG, bits = 8, alpha = false, flags = JPEG_QUALITYGOOD;
        break;
    case FILTER_TGA: fif = FIF_TARGA, bits = 8; break;
    case FILTER_TIF: fif = FIF_TIFF; break;
    default: return IMAGERESULT_WRONGTYPE;
    }
    // A layered request with a single layer falls through and is written as an ordinary one-page
    // TIFF.
    if (format == FILTER_TIF && r.layered && r.layers.size() > 1)
    {
        // One page per layer, in order; the pages carry no names (stand-in choice: FreeImage
        // writes no page name tag).
        FIMULTIBITMAP* multi = FreeImage_OpenMultiBitmap(FIF_TIFF, path.c_str(), TRUE, FALSE, TRUE, 0);
        if (multi == nullptr)
        {
            *why = "cannot open a multi-page TIFF";
            return IMAGERESULT_FILEERROR;
        }
        for (const ImageLayer& l : r.layers)
        {
            FIBITMAP* dib = makeDib(*l.bitmap, bits, alpha);
            if (dib == nullptr)
            {
                FreeImage_CloseMultiBitmap(multi, 0);
                *why = "out of memory";
                return IMAGERESULT_OUTOFMEMORY;
            }
            // Appending does not hand over dib, so it is released here for each page.
            FreeImage_AppendPage(multi, dib);
            FreeImage_Unload(dib);
        }
        // Closing is what completes the file, so its result decides whether the save worked.
        if (!FreeImage_CloseMultiBitmap(multi, 0))
        {
            *why = "the TIFF pages could not be written";
            return IMAGERESULT_FILEERROR;
        }
        return IMAGERESULT_OK;
    }
    if (format == FILTER_PNG && bits == 8 && alpha)
        return writePngWithAlpha(path, *r.layers.front().bitmap, why);
    FIBITMAP* dib = makeDib(*r.layers.front().bitmap, bits, alpha);
    if (dib == nullptr)
    {
        *why = "out of memory";
        return IMAGERESULT_OUTOFMEMORY;
    }
    // The result is kept so that the image is unloaded on success and failure alike.
    const bool ok = FreeImage_Save(fif, dib, path.c_str(), flags) == TRUE;
    FreeImage_Unload(dib);
    if (!ok)
        *why = "the image library refused the file";
    return ok ? IMAGERESULT_OK : IMAGERESULT_FILEERROR;
}

IMAGERESULT writeExr(const std::string& path, const ImageSaveRequest& r, std::string* why)
{
    const BaseBitmap& first = *r.layers.front().bitmap;
    const int w = first.GetBw(), h = first.GetBh();
    const size_t pixels = size_t(w) * size_t(h);
    // A number outside OpenEXR's range falls back to ZIP: 4 stays PIZ, -1 becomes ZIP.
    const int compression = r.exrCompression >= 0 && r.exrCompression < int(Imf::NUM_COMPRESSION_METHODS) ? r.exrCompression : int(Imf::ZIP_COMPRESSION);
    const Imf::PixelType type = r.exrHalf ? Imf::HALF : Imf::FLOAT;
    // OpenEXR reports errors by throwing. The buffers are allocated inside the try as well, so
    // running out of memory also answers a file error.
    try
    {
        Imf::Header header(w, h);
        header.compression() = Imf::Compression(compression);
        Imf::FrameBuffer frame;
        // The frame keeps raw pointers into these planes until writePixels. Growing the outer
        // vector moves the inner ones but leaves their pixels where they are; the planes
        // themselves must not be resized once inserted.
        std::vector<std::vector<half>> halves;
        std::vector<std::vector<float>> floats;
        std::set<std::string> used;
        static const char* const kChannels[] = {"R", "G", "B", "A"};
        for (const ImageLayer& l : r.layers)
        {
            // A layered file names its channels after the layer ("Emit.R"); names stay unique.
            std::string prefix;
            if (r.layered)
            {
                std::string base = l.name.empty() ? std::string("layer") : l.name;
                prefix = base;
                // Counts up until the name is free: two layers called "Diffuse" become "Diffuse"
                // and "Diffuse_2". The set holds names without the dot, so the check comes before
                // it is added.
                for (int n = 2; used.count(prefix); ++n)
                    prefix = base + "_" + std::to_string(n);
                used.insert(prefix);
                prefix += ".";
            }
            const int channels = r.alpha ? 4 : 3;
            for (int c = 0; c < channels; ++c)
            {
                std::vector<float> plane(pixels);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                    {
                        float p[4];
                        readPixel(*l.bitmap, x, y, p);
                        plane[size_t(y) * size_t(w) + size_t(x)] = p[c];
                    }
                const std::string name = prefix + kChannels[c];
                header.channels().insert(name, Imf::Channel(type));
                if (type == Imf::HALF)
                {
                    // Builds the half plane by converting each float; the float plane is then
                    // dropped at the end of this pass.
                    halves.emplace_back(plane.begin(), plane.end());
                    frame.insert(name, Imf::Slice(Imf::HALF, reinterpret_cast<char*>(halves.back().data()), sizeof(half), sizeof(half) * size_t(w)));
                }
                else
                {
                    floats.push_back(std::move(plane));
                    frame.insert(name, Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(floats.back().data()), sizeof(float), sizeof(float) * size_t(w)));
                }
            }
            // Without layers the channels are plain R, G, B and A, which a second bitmap would
            // claim again, so only the first is written.
            if (!r.layered)
                break;
        }
        // Opened only now because the constructor takes the header as it stands; channels added
        // later would not reach the file.
        Imf::OutputFile file(path.c_str(), header);
        file.setFrameBuffer(frame);
        file.writePixels(h);
    }
    catch (const std::exception& e)
    {
        *why = e.what();
        return IMAGERESULT_FILEERROR;
    }
    return IMAGERESULT_OK;
}

} // namespace

// Callers scale the result by 255 or 65535 and cast it, so staying within 0..1 is what keeps those
// casts in range. Infinities land on 0 or 1.
float HostClamp01(float v)
{
    return std::isnan(v) ? 0.0f : std::min(1.0f, std::max(0.0f, v));
}

void HostEnsureFreeImage()
{
    // A function-local static is initialised once even when several threads arrive together; the
    // others wait until FreeImage is ready.
    static const bool started = [] {
        FreeImage_Initialise(FALSE);
        return true;
    }();
    (void)started;
}

// These are the formats WriteImageFile has a route for; a new format needs an entry both here and
// in a writer.
bool HostImageFormatKnown(Int32 format)
{
    switch (format)
    {
    case FILTER_PNG:
    case FILTER_JPG:
    case FILTER_TGA:
    case FILTER_TIF:
    case FILTER_EXR:
    case FILTER_PSD:
    case FILTER_PSB: return true;
    default: return false;
    }
}

bool HostImageFormatLayered(Int32 format)
{
    return format == FILTER_TIF || format == FILTER_EXR || format == FILTER_PSD || format == FILTER_PSB;
}

IMAGERESULT WriteImageFile(Int32 format, const std::string& path, const ImageSaveRequest& request, std::string* why)
{
    // Gives the writers something to assign to when the caller wants no reason.
    std::string ignored;
    if (why == nullptr)
        why = &ignored;
    // Must come before the loop, which reads the first bitmap's size for each comparison.
    if (request.layers.empty() || request.layers.front().bitmap == nullptr)
        return IMAGERESULT_MISC_ERROR;
    // writeExr takes width and height from the first layer and reads every layer with them, so a
    // smaller one would be read past its edges.
    for (const ImageLayer& l : request.layers)
        if (l.bitmap == nullptr || l.bitmap->GetBw() != request.layers.front().bitmap->GetBw() ||
            l.bitmap->GetBh() != request.layers.front().bitmap->GetBh())
        {
            *why = "the layers differ in size";
            return IMAGERESULT_MISC_ERROR;
        }
    switch (format)
    {
    case FILTER_EXR: return writeExr(path, request, why);
    case FILTER_PSD: return WritePsdFile(path, request, false, why);
    case FILTER_PSB: return WritePsdFile(path, request, true, why);
    // Unknown formats go this way too and come back as IMAGERESULT_WRONGTYPE before a file is
    // created.
    default: return writeFreeImage(format, path, request, why);
    }
}
