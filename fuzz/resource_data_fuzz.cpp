// The resource data file ("zizuza.dat": records of a marker byte, a 32-bit length and the
// payload, bound to the resource slots) over arbitrary bytes, and every slot's view of it.
#include "FuzzSupport.h"
#include "base/FileName.h"
#include "base/ResourceData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    fuzzSupport::scratchFile("zizuza.dat", bytes, size);
    std::string errorText;
    if (loadResourceData(errorText, FileName(fuzzSupport::scratchFolder())))
        for (const ResourceSlotData& slot : resourceSlots)
            slot.text();
    else
        fuzzSupport::require(!errorText.empty(), "a failed load says why");
    releaseResourceData();
    return 0;
}
