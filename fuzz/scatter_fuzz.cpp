// The scatter transform reader (text or CSV) over arbitrary bytes: no matrix holds NaN, and
// every matrix took at least a character and a separator per number.
#include <cmath>

#include "FuzzSupport.h"
#include "nodes/TransformListReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    DynArray<Zizuza::Matrix<float>> matrices;
    readTransformListFromMemory(bytes, size, matrices);
    fuzzSupport::require(matrices.count * 24 <= size + 1, "a matrix needs its numbers' characters");
    for (size_t i = 0; i < matrices.count; ++i)
        for (int e = 0; e < 12; ++e)
            fuzzSupport::require(!std::isnan((&matrices[i].m[0].x)[e]), "no NaN in a matrix");
    return 0;
}
