#pragma once
// Test helper: a window ring filled directly, so that a finder sees exactly the bytes a test puts
// at the positions it names, and an output array for the lengths a search reports.
#include <cstdint>
#include <vector>

namespace LibComp {

struct mCodecTestRing
{
    explicit mCodecTestRing(uint32_t length) : bytes(length, 0) {}
    void put(uint32_t position, const std::vector<uint8_t>& data)
    {
        for (size_t i = 0; i < data.size(); ++i)
            bytes[(position + i) % bytes.size()] = data[i];
    }
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> out = std::vector<uint32_t>(4118, 0);
};

} // namespace LibComp
