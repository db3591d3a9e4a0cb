// The IES reader over arbitrary text, and the light image made of what it accepts: the image
// keeps its size bound and its values relative to the brightest direction.
#include <cmath>

#include "FuzzSupport.h"
#include "image/IesReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    IesReader reader;
    if (!reader.parse(bytes, size))
        return 0;
    const IesImage image = makeIesImage(reader.data());
    fuzzSupport::require(image.width <= IesReader::maxImageSide && image.height <= IesReader::maxImageSide,
                         "the light image keeps its size bound");
    for (float value : image.pixels)
        fuzzSupport::require(std::isfinite(value) && value <= 1.000001f, "light values are finite and relative");
    return 0;
}
