// The image loader over TIFF files.
#include "ImageFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    return imageFuzzTarget::readImage(bytes, size, {FIF_TIFF});
}
