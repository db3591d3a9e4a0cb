#pragma once
// The body of the image loader's fuzz targets, one for each format the loader accepts
// (image_<format>_fuzz.cpp names the image library's ids of its format). An input of another
// format is passed over, so each target's mutations stay where its seeds are. Every input must
// decode or be refused within its bound, as the ordinary tests' replays bound it: 64 KB for each
// byte (256 at least) and 16 bytes for each pixel its header claims; a decoded image must hold
// the pixels its size says. The image library's leaks on its own error paths (a damaged PNG's
// rows) are the library's, reported elsewhere; ours still count.

#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include <FreeImage.h>

#include "image/ExrReader.h"
#include "image/FreeImageConversion.h"
#include "image/ImageBuffer.h"
#include "image/ImageLibraryMessages.h"

namespace imageFuzzTarget
{
// The heap's growth while an input is read, through the allocator's hooks.
std::atomic<int64_t> current {0};
std::atomic<int64_t> peak {0};

void onAllocation(const volatile void*, size_t size)
{
    const int64_t now = current.fetch_add(int64_t(size)) + int64_t(size);
    int64_t high = peak.load();
    while (now > high && !peak.compare_exchange_weak(high, now))
    {
    }
}

void onFree(const volatile void* pointer)
{
    if (pointer)
        current.fetch_sub(int64_t(__sanitizer_get_allocated_size(const_cast<const void*>(pointer))));
}

bool isOneOf(const uint8_t* bytes, size_t size, std::initializer_list<int> formats)
{
    FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(bytes), DWORD(size));
    const int format = FreeImage_GetFileTypeFromMemory(memory, 0);
    FreeImage_CloseMemory(memory);
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

uint64_t claimedPixels(const uint8_t* bytes, size_t size)
{
    return isExrData(bytes, size) ? exrClaimedPixels(bytes, size) : freeImageClaimedPixels(bytes, size);
}

void initialise()
{
    FreeImage_Initialise(FALSE);
    routeImageLibraryMessages();
    __sanitizer_install_malloc_and_free_hooks(onAllocation, onFree);
}

int readImage(const uint8_t* bytes, size_t size, std::initializer_list<int> formats)
{
    if (size == 0 || size > (1u << 20) || !isOneOf(bytes, size, formats))
        return 0;
    const uint64_t claimed = std::min<uint64_t>(claimedPixels(bytes, size), uint64_t(1) << 40);
    const int64_t bound = int64_t(64 * 1024) * int64_t(std::max<size_t>(size, 256)) + 16 * int64_t(claimed);
    const int64_t before = current.load();
    peak.store(before);
    {
        RefPtr<ImageBuffer> image = ImageBuffer::loadFromMemory(bytes, size, COLOUR);
        if (image)
        {
            if (uint64_t(image->width()) * image->height() > ImageBuffer::maxPixels
                || image->pixelByteCount() < image->rowBytes() * image->height())
                std::abort();
            // Every byte of the pixels is read: a decoder that left them undefined shows here.
            volatile unsigned sum = 0;
            for (size_t i = 0; i < image->rowBytes() * image->height(); ++i)
                sum += image->pixels()[i];
        }
    }
    if (peak.load() - before > bound)
    {
        std::fprintf(stderr, "heap grew by %lld bytes, beyond the bound of %lld for %zu bytes claiming %llu pixels\n",
                     static_cast<long long>(peak.load() - before), static_cast<long long>(bound), size,
                     static_cast<unsigned long long>(claimed));
        std::abort();
    }
    return 0;
}
} // namespace imageFuzzTarget

// Leaks whose allocation the image library made on its own error paths.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:PluginPNG.cpp\nleak:libfreeimage.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    imageFuzzTarget::initialise();
    return 0;
}
