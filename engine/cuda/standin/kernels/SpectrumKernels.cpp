// The colour tables built at bind: the three transfer tables that turn a spectral sample of a
// wavelength bin into CIE XYZ, and the seven reflectance curves of Smits' RGB-to-spectrum
// conversion (formats in KernelFormats.h).
#include "contract/DeviceMemory.h"
#include "cuda/standin/KernelApi.h"
#include "cuda/standin/kernels/KernelFormats.h"

#include <algorithm>

namespace cudaStandIn {

namespace {

using namespace kernelFormats;

// Both kernels read tables of four floats per entry and write plain float arrays, taking their
// buffers as DeviceMemory records from the launch arguments. tableEntries limits each read to what
// the input record can hold, and a null output array ends the kernel early. The transfer kernel
// sums the entries of each bin and then scales; the reflectance kernel only copies. The static
// initialiser at the end registers both by name.
constexpr unsigned memoryArgument = sizeof(DeviceMemory);

// The float4 entries of a table argument, no more than its record's size holds.
const float* tableEntries(BlockContext& block, const DeviceMemory& table, std::size_t wanted, std::size_t& entries)
{
    // A partial last entry is dropped: 100 bytes hold 6 entries of 16 bytes.
    entries = std::min<std::size_t>(wanted, table.size / (4 * sizeof(float)));
    return entries == 0 ? nullptr : block.deviceArray<float>(table.ptr, entries * 4);
}

void initTransferTables(BlockContext& block, void* const* arguments)
{
    const auto observer = argument<DeviceMemory>(arguments, 0);
    const int requested = argument<std::int32_t>(arguments, 1);
    float* outputs[3];
    for (int table = 0; table < 3; ++table)
    {
        outputs[table] = block.deviceArray<float>(argument<DeviceMemory>(arguments, 2 + table).ptr, transferBins);
        if (outputs[table] == nullptr)
            return;
    }
    std::size_t entries = 0;
    // Clamping comes before the cast, since a negative count would turn into a huge size_t.
    const float* cmf = tableEntries(block, observer, static_cast<std::size_t>(std::clamp(requested, 0, observerEntries)),
                                    entries);
    const int count = static_cast<int>(entries);
    double sums[transferBins][3] = {};
    double ySum = 0;
    // Each bin ends where the next starts, so no entry counts twice: with 900 entries, bin 3 takes
    // 15 to 20. A null cmf leaves every sum at 0.
    for (int bin = 0; bin < transferBins && cmf != nullptr; ++bin)
        for (int entry = transferBinFirstEntry(bin, count); entry < transferBinFirstEntry(bin + 1, count); ++entry)
        {
            for (int channel = 0; channel < 3; ++channel)
                sums[bin][channel] += cmf[4 * entry + channel];
            ySum += cmf[4 * entry + 1];
        }
    // One scale for all three tables keeps the X:Y:Z ratios while Y sums to 1; a zero sum gives
    // zero tables instead of a division by zero.
    const double scale = ySum > 0 ? 1.0 / ySum : 0.0;
    for (int bin = 0; bin < transferBins; ++bin)
        for (int table = 0; table < 3; ++table)
            outputs[table][bin] = static_cast<float>(sums[bin][table] * scale);
}

void initReflectanceCurves(BlockContext& block, void* const* arguments)
{
    const DeviceMemory inputs[2] = {argument<DeviceMemory>(arguments, 0), argument<DeviceMemory>(arguments, 1)};
    const float* tables[2];
    for (int table = 0; table < 2; ++table)
    {
        std::size_t entries = 0;
        tables[table] = tableEntries(block, inputs[table], colourTableEntries, entries);
        if (tables[table] == nullptr || entries < colourTableEntries)
            return;
    }
    for (int curve = 0; curve < reflectanceCurveCount; ++curve)
    {
        // Outputs are resolved one by one, so a null one leaves the earlier curves already
        // written.
        float* output = block.deviceArray<float>(argument<DeviceMemory>(arguments, 2 + curve).ptr, reflectanceSamples);
        if (output == nullptr)
            return;
        // Four curves share a table, one per channel: curve 5 is channel 1 of the second table.
        const float* table = tables[curve / 4];
        for (int sample = 0; sample < reflectanceSamples; ++sample)
            output[sample] = table[4 * (2 * sample) + curve % 4];
    }
}

// The sizes follow the order in which the kernels read their arguments; the 9 records are two
// inputs and seven curves.
[[maybe_unused]] const bool registered =
    registerKernel({"initSpectrum1",
                    {memoryArgument, 4, memoryArgument, memoryArgument, memoryArgument},
                    {0, 0, 0},
                    0,
                    initTransferTables}) &&
    registerKernel({"initSpectrum2",
                    std::vector<unsigned>(9, memoryArgument),
                    {0, 0, 0},
                    0,
                    initReflectanceCurves});

} // namespace

} // namespace cudaStandIn
