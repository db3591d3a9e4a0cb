#pragma once
// The resource data file "zizuza.dat" next to the library: a plain sequence of records
// (a 0xFF marker, a little-endian signed 32-bit length, the payload) whose first records are
// bound, in file order, to numbered resource slots. Consumers read a slot's bytes in place.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class FileName;
namespace juce { class Image; }

constexpr int resourceSlotCount = 169;
constexpr const char* resourceDataFileName = "zizuza.dat";
constexpr std::uint8_t resourceRecordMarker = 0xFF;
constexpr int resourceRecordHeaderSize = 5;

// Slots whose content is not one of the small interface images.
namespace ResourceSlot {
constexpr int certificateBundle = 70;
constexpr int splashImage = 114;
// The sun direction editor's world map, twice as wide as high.
constexpr int sunDirectionMap = 139;
// The licence text, shown by the main window's read-only viewer.
constexpr int viewerText = 141;
constexpr int batchRenderingScript = 143;
constexpr int commonExtensionScript = 144;
constexpr int daylightAnimationScript = 145;
constexpr int scriptGraphHelp = 146;
constexpr int benchmarkScript = 147;
constexpr int turntableAnimationScript = 148;
constexpr int uiExtensionScript = 149;
constexpr int firstKernel = 150; // compute models 2.0, 2.1, 3.0, 3.5, 5.0, 5.2 in order
constexpr int kernelCount = 6;
constexpr int previewLogoImage = 156;
constexpr int previewNormals = 157;
constexpr int previewMaterialIndices = 158;
constexpr int previewNormalIndices = 159;
constexpr int previewUvwIndices = 160;
constexpr int previewVertexIndices = 161;
constexpr int previewUvws = 162;
constexpr int previewVertices = 163;
constexpr int previewVerticesPerPoly = 164;
constexpr int previewFloorImage = 165;
constexpr int loginServerCaChain = 166;
constexpr int loginServerCertificate = 167;
constexpr int loginServerKey = 168;
} // namespace ResourceSlot

// One loaded record. A truncated record keeps no bytes and the count -1.
struct ResourceRecord
{
    std::vector<std::uint8_t> bytes;
    int byteCount = -1;
};

// A slot's view of its record; unbound slots hold null and -1, empty records a count of 0.
struct ResourceSlotData
{
    const std::uint8_t* data = nullptr;
    int byteCount = -1;

    bool holdsData() const { return data != nullptr && byteCount > 0; }
    std::string text() const;
};

// Bound by a successful load, reset by the release; read without a lock in between.
extern const std::array<ResourceSlotData, resourceSlotCount>& resourceSlots;

// Releases whatever an earlier load left, loads directory/"zizuza.dat" and binds the slots.
// On failure errorText holds the reason, which is also logged.
bool loadResourceData(std::string& errorText, const FileName& directory);

// Frees every record and puts every slot back to null and -1.
void releaseResourceData();

// Test support: points a slot at other bytes (null and -1: no data) until the next load or
// release; the bytes must outlive that use.
void overrideResourceSlot(int slot, const std::uint8_t* data, int byteCount);

bool getResourceRecord(int index, const std::uint8_t*& data, int& byteCount);
bool bindResourceSlots();
int loadedResourceRecordCount();

// The slot's image, decoded once per load through the toolkit's image cache (keyed by the slot
// and the load, never by the data address, which a later load may reuse); an invalid image for
// an empty slot or bytes that do not decode.
juce::Image resourceImage(int slot);

// Appends one well-formed record to a file image; the tool that assembles the file uses it.
inline void appendResourceRecord(std::string& file, const std::string& payload)
{
    const auto length = static_cast<std::uint32_t>(payload.size());
    file.push_back(static_cast<char>(resourceRecordMarker));
    for (int shift = 0; shift < 32; shift += 8)
        file.push_back(static_cast<char>((length >> shift) & 0xFFu));
    file += payload;
}
