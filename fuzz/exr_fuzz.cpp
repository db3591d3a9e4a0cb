// The image loader over OpenEXR files: our header and chunk checks, then the reference library.
#include "ImageFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    return imageFuzzTarget::readImage(bytes, size, {FIF_EXR});
}
