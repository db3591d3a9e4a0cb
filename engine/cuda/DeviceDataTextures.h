#pragma once
// What one device holds of a scene for the kernels to read through texture references: the 25
// data textures (geometry, shader programs, tables) and the images, each kept for two data
// contexts (0: the scene being rendered, 1: material previews) of which one at a time is bound.
// Images go to the texture slots of their type, smallest first; those that find no slot are
// read through the image pointer table, from device memory or, when the device runs short and
// out-of-core memory is enabled, from page-locked host memory.
//
// Everything here runs on the device's render thread, the only thread its context is current on.

#include "contract/DataTextures.h"
#include "contract/ShaderCodes.h"
#include "cuda/CudaDevice.h"
#include "cuda/HalfFloatImageCache.h"
#include "nodes/RefCounter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

struct ImageLink;
struct ShaderImage;
struct ShaderNode;

class DeviceDataTextures
{
public:
    static constexpr int dataContextCount = 2;
    static constexpr int imageTypeCount = 4;
    // Texture indices the kernels find in shader node data.
    static constexpr std::uint16_t pointerTableBase = imagePointerBase;
    static constexpr std::uint16_t noImage = shaderCode::none;
    static constexpr std::uint16_t notPlaced = unplacedImage;
    // The texture hardware addresses at most this many texels per side.
    static constexpr int maxImageSide = 65535;

    DeviceDataTextures(CudaDevice& driver, std::uint32_t deviceIndex, std::uint32_t computeModel);
    // Drops the records only: the device frees its memory while its context exists (unbind).
    ~DeviceDataTextures();
    DeviceDataTextures(const DeviceDataTextures&) = delete;
    DeviceDataTextures& operator=(const DeviceDataTextures&) = delete;

    // Bind step: finds every data and image texture reference in the loaded module.
    bool initTextures();
    // Unbind step: frees whatever both contexts still hold, then forgets the references.
    void forgetTextures();

    // Uploads (or, with no bytes, releases) one data texture of a context. Only the active
    // context's upload is bound; noiseperm_tex has one storage for both contexts.
    bool setDataTexture(int context, int index, const void* data, std::uint64_t bytes);
    // The same, where the device may read the bytes in place (an integrated device): the texture
    // is bound to them, and owner, which never changes them while others hold it, is kept until
    // the texture is set again or released. Else they are copied as setDataTexture does.
    bool shareDataTexture(int context, int index, const RefPtr<RefCounter>& owner, const void* data,
                          std::uint64_t bytes);
    bool activateDataContext(unsigned context);
    unsigned activeDataContext() const { return activeContext; }
    bool releaseDataContextTextures(int context);
    // The linear storage of a data texture (instance_mats for the launches); empty if none.
    DeviceMemory linearMemory(int context, int index) const;

    // Places the images of a context; a null list releases them all. reserve: device bytes
    // that must stay free beside an image before it is put out of core.
    bool setImages(int context, const ShaderImage* images, std::size_t count, std::uint64_t reserve);
    bool releaseImages(int context);
    // Writes each linked image's texture index for the context into operand 1 of its node
    // entry. Links that point past the node table or the image list are skipped with a line.
    void mapImageIndices(int context, const ShaderImage* images, std::size_t imageCount, const ImageLink* links,
                         std::size_t linkCount, ShaderNode* table, std::size_t nodeCount);
    // The texture index of an image for a context, noImage when the device does not hold it.
    std::uint16_t textureIndex(int context, const ShaderImage& image) const;

    // Images of context 0 per ImageType (LDR_RGBA, LDR_MONO, HDR_RGBA, HDR_MONO) at the end of
    // its last placement.
    std::array<std::uint32_t, imageTypeCount> imageCounts() const { return placedCounts; }
    // Texture slots per ImageType on this device.
    std::array<int, imageTypeCount> slotCounts() const;
    std::size_t deviceImageCount() const { return images.size(); }

    // What the texture references are bound to, as the kernel set and tests see it.
    const TextureBinding& dataTextureBinding(int index) const { return dataSlots.at(index).binding; }
    const TextureBinding& imageTextureBinding(int type, int slot) const { return imageSlots[type].at(slot); }

    // Memory figures, computed from the records (call on the render thread).
    std::uint64_t runtimeDataBytes() const;
    std::uint64_t geometryBytes() const;
    std::uint64_t nodeBytes() const;
    std::uint64_t imageTextureBytes() const;
    std::uint64_t outOfCoreBytes() const;

private:
    struct DataStorage
    {
        // Device memory, or host memory mapped in place (mappedOwner holds it).
        DeviceMemory linear;
        RefPtr<RefCounter> mappedOwner;
        const void* mappedData = nullptr;
        PitchedDeviceMemory pitched;
        DeviceArray array;
        DeviceArray2D array2D;
    };

    struct DataTextureSlot
    {
        explicit DataTextureSlot(const TextureReference& reference) : binding(reference) {}
        TextureBinding binding;
        DataStorage storage[dataContextCount];
        int boundContext = -1;
        bool arrayShaped = false;
        bool shared = false;
    };

    // Images are told apart by their pixels and how those are read: the same pixels read as
    // another type or size need their own storage.
    using ImageKey = std::tuple<const ConstRefArray<unsigned char>*, std::int32_t, int, int>;

    struct DeviceImage
    {
        ImagePixels source;               // the record's pixels, the key's array
        ImagePixels data;                 // source for LDR types, the half copy for HDR types
        HalfFloatImageCache::Lease half;  // held by HDR images
        DeviceMemory linear;
        DeviceArray2D array;
        OutOfCoreHandle outOfCore;
        std::uint16_t index[dataContextCount] = {noImage, noImage};
        std::uint8_t outOfCoreFlag[dataContextCount] = {0, 0};
        std::uint32_t type = 0;
        std::uint16_t width = 0;
        std::uint16_t height = 0;
        std::uint8_t wrapX = 0;
        std::uint8_t wrapY = 0;

        bool holdsNothing() const { return linear.empty() && array.empty() && !outOfCore; }
    };

    using ImageMap = std::map<ImageKey, DeviceImage>;

    // Results of the placement steps.
    enum Placement : int
    {
        PLACED = 0,
        SHORTAGE = 1,
        FAILED = 7,
    };

    bool validContext(int context, const char* operation) const;
    bool releaseDataTexture(int context, int index);
    bool uploadDataTexture(DataTextureSlot& slot, int context, const void* data, std::uint64_t bytes);
    // Frees the linear storage, or takes back its mapping of the host's bytes.
    bool releaseLinear(DataStorage& storage);
    bool bindDataTexture(DataTextureSlot& slot, int context);
    static std::uint64_t storageBytes(const DataStorage& storage);
    std::uint64_t dataTextureBytes(int index, bool bothContexts) const;
    std::uint64_t dataTextureRangeBytes(int first, int last) const;

    static ImageKey keyOf(const ShaderImage& image);
    bool imageFits(const ShaderImage& image, std::size_t position) const;
    DeviceImage* adoptImage(int context, const ShaderImage& record);
    int placeImages(int context, std::vector<DeviceImage*>& work, std::uint64_t reserve,
                    std::array<std::uint32_t, imageTypeCount>& counters, std::vector<ImagePointerRecord>& table);
    int placeInSlot(DeviceImage& image, int context, std::uint32_t slot, std::uint32_t texelSize);
    int placeInPointerTable(DeviceImage& image, int context, std::vector<ImagePointerRecord>& table);
    int placeInHostMemory(DeviceImage& image, int context, std::vector<ImagePointerRecord>& table);
    bool shortOfMemory(const DeviceImage& image, std::uint64_t reserve);
    // The slot that shows the image's array for the context, unless the active context shows
    // it there too; null when none.
    TextureBinding* slotShowingImage(const DeviceImage& image, int context);
    bool releaseImage(DeviceImage& image, int context);
    int placeInArray(DeviceImage& image, std::uint32_t texelSize);
    int placeInLinearMemory(DeviceImage& image);
    int placeOutOfCore(DeviceImage& image);
    int failureCode() const;
    bool bindImage(DeviceImage& image, int context);
    void eraseEmptyImages();
    void appendPointerRecord(std::vector<ImagePointerRecord>& table, const DeviceImage& image,
                             std::uint64_t address) const;

    CudaDevice& driver;
    std::uint32_t deviceIndex;
    std::uint32_t computeModel;
    unsigned activeContext = 0;
    std::vector<DataTextureSlot> dataSlots;
    std::vector<TextureBinding> imageSlots[imageTypeCount];
    ImageMap images;
    std::array<std::uint32_t, imageTypeCount> placedCounts{};
};
