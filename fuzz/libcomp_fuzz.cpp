// LibComp's decoder over arbitrary streams. The first byte picks the coder's options (ROLZ, the
// literal model, a known raw length, the window budget); the next four give the raw length when
// known. A decode stops at the known length, or is read to 64 MiB at most.
#include <vector>

#include "FuzzSupport.h"
#include "LibComp/src/mCodecStream.h"
#include "LibComp/src/mFastCodecReader.h"

namespace libcompFuzz
{
constexpr int32_t windowBudgets[] = {1 << 16, 1 << 18, 1 << 20, 3000};
constexpr size_t readLimit = size_t(64) << 20;
} // namespace libcompFuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    using namespace libcompFuzz;
    if (size < 5)
        return 0;
    const uint8_t options = bytes[0];
    const bool rolz = (options & 1) != 0;
    const bool pwcm = (options & 2) != 0;
    const bool knownLength = (options & 4) != 0;
    const int32_t budget = windowBudgets[(options >> 3) & 3];
    const uint64_t rawLength = knownLength ? (uint64_t(bytes[1]) | uint64_t(bytes[2]) << 8 | uint64_t(bytes[3]) << 16 |
                                              uint64_t(bytes[4] & 0x7F) << 24)
                                           : LibComp::mFastCodecReader::kUnknownLength;
    LibComp::mCodecMemorySource source(bytes + 5, size - 5);
    auto reader = LibComp::mFastCodecReader::create(source, budget, rolz, pwcm, rawLength);
    if (reader == nullptr)
        return 0;
    std::vector<uint8_t> buffer(1 << 16);
    size_t total = 0;
    for (size_t got = 1; got > 0 && total < readLimit;)
    {
        got = reader->read(buffer.data(), buffer.size());
        total += got;
        if (knownLength)
            fuzzSupport::require(total <= rawLength, "no byte past the known length");
    }
    return 0;
}
