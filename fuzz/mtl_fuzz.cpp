// The MTL reader over arbitrary text: every material it reads has a UTF-8 name.
#include "FuzzSupport.h"
#include "base/Utf8Text.h"
#include "import/MtlReader.h"
#include "import/ObjData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::string path = fuzzSupport::scratchFile("input.mtl", bytes, size);
    ObjData data;
    fuzzSupport::require(readMtlFile(data, FileName(path)), "an existing file reads");
    for (const ObjMaterial& material : data.materials)
        fuzzSupport::require(isValidUtf8(reinterpret_cast<const unsigned char*>(material.name.data()),
                                         material.name.size()),
                             "material names are UTF-8");
    return 0;
}
