#pragma once
// The kernel module images of the resource data file: small descriptors that name the CPU
// module and the compute model it was "built" for. Header only, so that the tool that writes
// the resource data file needs nothing else of the driver.

#include <cstdint>
#include <cstring>
#include <string>

namespace cudaStandIn {

constexpr char moduleMagic[8] = {'Z', 'Z', 'K', 'E', 'R', 'N', 'E', 'L'};
constexpr std::uint32_t moduleDescriptorVersion = 1;
constexpr std::size_t moduleDescriptorSize = 20;

// Bit i offers the i-th optional entry of the module's entry table (path tracing first).
constexpr int optionalEntryCount = 11;
constexpr std::uint32_t allOptionalEntries = (1u << optionalEntryCount) - 1;

// The models the resource data file carries, in slot order.
constexpr int moduleComputeModels[6] = {20, 21, 30, 35, 50, 52};

struct ModuleDescriptor
{
    std::uint32_t computeModel = 0; // major * 10 + minor
    std::uint32_t optionalEntries = 0;
};

inline bool isModuleComputeModel(std::uint32_t model)
{
    for (int known : moduleComputeModels)
        if (model == static_cast<std::uint32_t>(known))
            return true;
    return false;
}

inline void putLittleEndian32(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFFu));
}

inline std::uint32_t readLittleEndian32(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline std::string encodeModuleDescriptor(const ModuleDescriptor& descriptor)
{
    std::string out(moduleMagic, sizeof moduleMagic);
    putLittleEndian32(out, moduleDescriptorVersion);
    putLittleEndian32(out, descriptor.computeModel);
    putLittleEndian32(out, descriptor.optionalEntries);
    return out;
}

// The driver's module loader passes the image without its length, as the driver API does:
// the image must hold at least moduleDescriptorSize bytes.
inline bool decodeModuleDescriptor(const void* image, ModuleDescriptor& descriptor)
{
    const auto* bytes = static_cast<const unsigned char*>(image);
    if (bytes == nullptr || std::memcmp(bytes, moduleMagic, sizeof moduleMagic) != 0 ||
        readLittleEndian32(bytes + 8) != moduleDescriptorVersion)
        return false;
    descriptor.computeModel = readLittleEndian32(bytes + 12);
    descriptor.optionalEntries = readLittleEndian32(bytes + 16);
    return isModuleComputeModel(descriptor.computeModel) && (descriptor.optionalEntries & ~allOptionalEntries) == 0;
}

} // namespace cudaStandIn
