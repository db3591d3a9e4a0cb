/*
 * Keeps the data tables and images that CUDA kernels read through texture references, with
 * separate storage for each data context. Tables are uploaded by setDataTexture or mapped from the
 * host by shareDataTexture. Images pass through setImages, which puts each into a texture slot, or
 * into linear or host memory listed in a pointer table that is itself a data texture. Bindings
 * follow the active context, so activateDataContext rebinds tables and images. initTextures has to
 * run before tables are set, and forgetTextures releases the storage and resets the references.
 */
#include "cuda/DeviceDataTextures.h"

#include "base/Log.h"
#include "cuda/OutOfCoreMemory.h"
#include "cuda/TextureReference.h"
#include "cuda/standin/CudaDriver.h"
#include "image/ImageTypeInfo.h"
#include "shaders/ShaderImage.h"
#include "contract/ShaderNode.h"

#include <algorithm>
#include <limits>
#include <set>

namespace {

using textureMode::addressClamp;
using textureMode::addressWrap;
using textureMode::filterLinear;
using textureMode::filterPoint;
// Array formats for images: LDR pixels are stored as 8-bit values and HDR pixels as half floats.
constexpr std::uint32_t formatUnsigned8 = 1;
constexpr std::uint32_t formatHalf = 16;

// The one-dimensional CUDA arrays: the camera response curves.
constexpr int firstArrayShapedTexture = dataTexture::responseRed;

// The 16-bit index of an image also tells where it is stored: values below pointerTableBase are
// texture slots, and values from there up to notPlaced - 1 are entries of the pointer table.
constexpr std::uint16_t lastSlotIndex = DeviceDataTextures::pointerTableBase - 1;

bool usesSlot(std::uint16_t index)
{
    return index <= lastSlotIndex;
}

// Skipped and not yet placed images hold no table entry.
bool usesPointerTable(std::uint16_t index)
{
    return index >= DeviceDataTextures::pointerTableBase && index < DeviceDataTextures::notPlaced;
}

bool isHdr(std::uint32_t type)
{
    return type == HDR_RGBA || type == HDR_MONO;
}

std::uint32_t channelsOf(std::uint32_t type)
{
    return imageTypeInfo(static_cast<ImageType>(type)).channels;
}

// Widened to 64 bits before multiplying: 32768 x 32768 texels of 8 bytes are 8 GiB, which would
// overflow 32 bits.
std::uint64_t array2DBytes(const DeviceArray2D& array)
{
    return array.empty() ? 0 : std::uint64_t(array.width) * array.height * array.texelSize;
}

// A binding record can name any one of four kinds of storage, so all four are tested before it
// counts as free.
bool holdsMemory(const TextureBinding& binding)
{
    return !binding.memory.empty() || !binding.pitchedMemory.empty() || !binding.array.empty() ||
           !binding.array2D.empty();
}

} // namespace

DeviceDataTextures::DeviceDataTextures(CudaDevice& driver, std::uint32_t deviceIndex, std::uint32_t computeModel)
    : driver(driver), deviceIndex(deviceIndex), computeModel(computeModel)
{
    dataSlots.reserve(dataTextureCount);
    for (int index = 0; index < dataTextureCount; ++index)
    {
        DataTextureSlot& slot = dataSlots.emplace_back(dataTextures[index]);
        // Relies on the index order of the data textures: the response curves come last, from
        // responseRed to the end.
        slot.arrayShaped = index >= firstArrayShapedTexture;
        // The noise permutation is the same for all contexts. Its one copy lives in the storage of
        // context 0.
        slot.shared = index == dataTexture::noisePermutation;
    }
    const std::array<int, imageTypeCount> slots = slotCounts();
    for (int kind = 0; kind < imageTypeCount; ++kind)
    {
        const ImageTextureTable table = imageTextureTable(kind);
        // Each binding is built from a reference of the table, so there cannot be more bindings
        // than references.
        const int count = std::min(slots[kind], table.count);
        imageSlots[kind].reserve(static_cast<std::size_t>(count));
        for (int slot = 0; slot < count; ++slot)
            imageSlots[kind].emplace_back(table.references[slot]);
    }
}

DeviceDataTextures::~DeviceDataTextures() = default;

// The counts are indexed by image type, like imageSlots. Compute model 20 reads the table for
// devices below 30, while model 30 already reads the other one.
std::array<int, DeviceDataTextures::imageTypeCount> DeviceDataTextures::slotCounts() const
{
    const int* counts = computeModel < 30 ? imageTextureSlotsBelow30 : imageTextureSlots;
    return {counts[0], counts[1], counts[2], counts[3]};
}

// --------------------------------------------------------------------------------------------
// Binding and unbinding of the device

bool DeviceDataTextures::initTextures()
{
    for (int index = 0; index < dataTextureCount; ++index)
    {
        // -1 stands for no context, so a later release does not try to unbind a texture that was
        // never bound.
        dataSlots[index].boundContext = -1;
        if (!driver.initTexture(dataSlots[index].binding))
        {
            Log::error("device %u: invalid data texture %d", deviceIndex, index);
            return false;
        }
    }
    for (int kind = 0; kind < imageTypeCount; ++kind)
    {
        for (std::size_t slot = 0; slot < imageSlots[kind].size(); ++slot)
        {
            if (!driver.initTexture(imageSlots[kind][slot]))
            {
                Log::error("device %d: Invalid image texture %d-%d", static_cast<int>(deviceIndex), kind,
                           static_cast<int>(slot));
                return false;
            }
        }
    }
    return true;
}

// Storage is unbound and freed while the texture references are still valid, and the references
// are reset after that. The data textures of all contexts go first; the images follow, and their
// second release of the pointer table then finds nothing left.
void DeviceDataTextures::forgetTextures()
{
    for (int context = 0; context < dataContextCount; ++context)
        releaseDataContextTextures(context);
    for (int context = 0; context < dataContextCount; ++context)
        releaseImages(context);
    images.clear();
    for (DataTextureSlot& slot : dataSlots)
    {
        driver.resetTexture(slot.binding);
        slot.boundContext = -1;
    }
    for (std::vector<TextureBinding>& table : imageSlots)
        for (TextureBinding& binding : table)
            driver.resetTexture(binding);
    // Context 0 is active again, as the next initTextures and uploads expect after a fresh bind of
    // the device.
    activeContext = 0;
    placedCounts = {};
}

bool DeviceDataTextures::validContext(int context, const char* operation) const
{
    if (context >= 0 && context < dataContextCount)
        return true;
    reportError("device %u: invalid data context %d for %s", deviceIndex, context, operation);
    return false;
}

// --------------------------------------------------------------------------------------------
// Data textures

bool DeviceDataTextures::setDataTexture(int context, int index, const void* data, std::uint64_t bytes)
{
    if (!validContext(context, "a data texture"))
        return false;
    if (index < 0 || index >= dataTextureCount)
    {
        reportError("device %u: invalid data texture %d", deviceIndex, index);
        return false;
    }
    // No bytes means the texture is to go. This is decided before the check for a reference, so it
    // also works on a slot that was not initialised.
    if (bytes == 0)
        return releaseDataTexture(context, index);

    DataTextureSlot& slot = dataSlots[index];
    if (slot.binding.texref == nullptr)
    {
        reportError("device %u: data texture %d was not initialized", deviceIndex, index);
        return false;
    }
    // From here on a shared texture uses context 0 whatever the caller passed, both for its
    // storage and for its binding.
    if (slot.shared)
        context = 0;
    const int dimensions = slot.binding.reference->dimensions;
    if (dimensions != 1 && dimensions != 2)
    {
        reportError("device %u: invalid dimensionality of data texture %d of context %d", deviceIndex, index,
                    context);
        return false;
    }
    // After a failed upload or bind the storage is released, so the context is left with an empty
    // texture and not with a partial one.
    if (!uploadDataTexture(slot, context, data, bytes))
    {
        Log::error("device %u: failed to upload data texture %d of context %d", deviceIndex, index, context);
        releaseDataTexture(context, index);
        return false;
    }
    // A shared texture is bound at once because activateDataContext skips it. Data for an inactive
    // context waits in its storage until that context is activated.
    const bool bindNow = slot.shared || context == static_cast<int>(activeContext);
    if (bindNow && !bindDataTexture(slot, context))
    {
        Log::error("device %u: failed to bind data texture %d of context %d", deviceIndex, index, context);
        releaseDataTexture(context, index);
        return false;
    }
    return true;
}

// Lets the device read the host's bytes in place where it can, and falls back to a copy through
// setDataTexture where it cannot. The owner is kept in the storage so that the bytes outlive the
// mapping.
bool DeviceDataTextures::shareDataTexture(int context, int index, const RefPtr<RefCounter>& owner, const void* data,
                                          std::uint64_t bytes)
{
    // Incomplete arguments go to setDataTexture too, which reports a bad context or index and
    // treats zero bytes as a release.
    if (!owner || data == nullptr || bytes == 0 || context < 0 || context >= dataContextCount || index < 0 ||
        index >= dataTextureCount)
        return setDataTexture(context, index, data, bytes);
    DataTextureSlot& slot = dataSlots[index];
    // Mapping is limited to one-dimensional linear textures. Arrays and pitched rows need a layout
    // of their own on the device, and a shared texture has its single storage in context 0.
    if (slot.binding.texref == nullptr || slot.shared || slot.arrayShaped || slot.binding.reference->dimensions != 1)
        return setDataTexture(context, index, data, bytes);
    DataStorage& storage = slot.storage[context];
    // The same owner, address and size mean that the mapping still fits, so it is kept and the
    // texture is just bound again if its context is active.
    if (storage.mappedOwner != owner || storage.mappedData != data || storage.linear.size != bytes)
    {
        DeviceMemory mapped;
        if (!driver.mapHostMemory(mapped, data, bytes))
            return setDataTexture(context, index, data, bytes);
        // The storage before goes once the new bytes are mapped: the binding below moves the
        // texture to them.
        releaseLinear(storage);
        storage.linear = mapped;
        storage.mappedOwner = owner;
        storage.mappedData = data;
    }
    if (context == static_cast<int>(activeContext) && !bindDataTexture(slot, context))
    {
        Log::error("device %u: failed to bind data texture %d of context %d", deviceIndex, index, context);
        releaseDataTexture(context, index);
        return false;
    }
    return true;
}

// Linear storage is either device memory, which is freed, or mapped host memory, which is
// unmapped. The owner tells the two apart. Empty storage counts as released.
bool DeviceDataTextures::releaseLinear(DataStorage& storage)
{
    if (!storage.mappedOwner)
        return storage.linear.empty() || driver.freeMemory(storage.linear);
    const bool unmapped = driver.unmapHostMemory(storage.linear, storage.mappedData);
    // The owner is dropped after unmapping, because this may be the last reference that keeps the
    // host bytes alive.
    storage.mappedOwner = nullptr;
    storage.mappedData = nullptr;
    return unmapped;
}

bool DeviceDataTextures::uploadDataTexture(DataTextureSlot& slot, int context, const void* data,
                                           std::uint64_t bytes)
{
    const TextureReference& reference = *slot.binding.reference;
    DataStorage& storage = slot.storage[context];
    // Mapped bytes are the host's: a copy goes to device memory of its own.
    if (storage.mappedOwner)
        releaseLinear(storage);
    const auto format = static_cast<std::uint32_t>(reference.format);
    const auto channels = static_cast<std::uint32_t>(reference.channels);
    if (reference.dimensions == 1)
    {
        // The slot's shape and dimensions choose one of four kinds of storage. bindDataTexture and
        // releaseDataTexture must agree with this choice.
        return slot.arrayShaped ? driver.uploadArray(storage.array, data, format, channels, bytes)
                                : driver.uploadMemory(storage.linear, data, bytes);
    }
    return slot.arrayShaped
               ? driver.uploadArray2DRows(storage.array2D, data, format, channels, bytes)
               : driver.uploadPitchedRows(storage.pitched, data, static_cast<std::uint32_t>(reference.texelSize),
                                          bytes);
}

// Points the texture reference at the storage of one context. An empty storage is a valid state
// and succeeds with nothing bound.
bool DeviceDataTextures::bindDataTexture(DataTextureSlot& slot, int context)
{
    const DataStorage& storage = slot.storage[context];
    const int dimensions = slot.binding.reference->dimensions;
    if (dimensions != 1 && dimensions != 2)
    {
        reportError("device %u: invalid dimensionality of data texture", deviceIndex);
        return false;
    }
    const bool empty = dimensions == 1 ? (slot.arrayShaped ? storage.array.empty() : storage.linear.empty())
                                       : (slot.arrayShaped ? storage.array2D.empty() : storage.pitched.empty());
    if (empty)
    {
        // The record must not keep claiming the other context's storage: releasing that context
        // would otherwise leave it naming freed memory.
        if (holdsMemory(slot.binding))
            driver.unbindTexture(slot.binding, false);
        // Recorded although nothing is bound, so that the slot counts as up to date for this
        // context.
        slot.boundContext = context;
        return true;
    }
    bool bound = false;
    if (dimensions == 1)
    {
        // Tables are read by point filtering with clamped addresses, because a blend of two
        // neighbouring entries would be meaningless in a table of nodes or indices.
        bound = slot.arrayShaped
                    ? driver.bindTextureToArray(slot.binding, storage.array, addressClamp, false, filterPoint)
                    : driver.bindTextureToMemory(slot.binding, storage.linear, addressClamp);
    }
    else
    {
        bound = slot.arrayShaped ? driver.bindTextureToArray2D(slot.binding, storage.array2D, addressClamp,
                                                               addressClamp, false, filterPoint)
                                 : driver.bindTextureToPitchedMemory(slot.binding, storage.pitched, addressClamp,
                                                                     addressClamp, false, filterPoint);
    }
    // A failed bind leaves -1, so the slot claims no context and the next activation that changes
    // the context binds it again.
    slot.boundContext = bound ? context : -1;
    return bound;
}

// Frees the storage of one context. For a shared texture that is the single copy, so a release
// from any context removes it for all of them. The result tells whether the unbinding worked.
bool DeviceDataTextures::releaseDataTexture(int context, int index)
{
    DataTextureSlot& slot = dataSlots[index];
    if (slot.shared)
        context = 0;
    bool unbound = true;
    // Unbinding comes before freeing, so the reference does not point at freed memory. If another
    // context is bound, its binding stays as it is.
    if (slot.boundContext == context)
    {
        unbound = driver.unbindTexture(slot.binding, false);
        slot.boundContext = -1;
    }
    DataStorage& storage = slot.storage[context];
    if (!storage.array.empty())
        driver.freeArray(storage.array);
    if (!storage.array2D.empty())
        driver.freeArray2D(storage.array2D);
    releaseLinear(storage);
    if (!storage.pitched.empty())
        driver.freePitchedMemory(storage.pitched);
    return unbound;
}

bool DeviceDataTextures::releaseDataContextTextures(int context)
{
    if (!validContext(context, "releasing data textures"))
        return false;
    bool released = true;
    // The release stands before the && so that it runs for each texture even after one has failed.
    for (int index = 0; index < dataTextureCount; ++index)
        released = releaseDataTexture(context, index) && released;
    return released;
}

bool DeviceDataTextures::activateDataContext(unsigned context)
{
    // Clamped before the cast, since a large unsigned value such as 4294967295 would otherwise
    // turn into -1 and be reported under that number.
    if (!validContext(static_cast<int>(std::min<unsigned>(context, std::numeric_limits<int>::max())),
                      "activation"))
        return false;
    if (context == activeContext)
        return true;
    // The context becomes active even if some of the bindings below fail; the result then is
    // false, but the remaining textures and images are still bound.
    activeContext = context;
    const int active = static_cast<int>(context);
    bool bound = true;
    for (DataTextureSlot& slot : dataSlots)
        if (!slot.shared && slot.boundContext != active)
            bound = bindDataTexture(slot, active) && bound;
    // Images are all bound again, because the same image may sit in different slots in the two
    // contexts and a slot may show different images.
    for (auto& entry : images)
        bound = bindImage(entry.second, active) && bound;
    return bound;
}

// Returns a description of memory that the slot still owns. It is empty for a bad context or index
// and for textures stored as arrays or pitched rows.
DeviceMemory DeviceDataTextures::linearMemory(int context, int index) const
{
    if (context < 0 || context >= dataContextCount || index < 0 || index >= dataTextureCount)
        return {};
    const DataTextureSlot& slot = dataSlots[index];
    return slot.storage[slot.shared ? 0 : context].linear;
}

// --------------------------------------------------------------------------------------------
// Images

DeviceDataTextures::ImageKey DeviceDataTextures::keyOf(const ShaderImage& image)
{
    // An image is recognised by the address of its pixels together with type and size, so a list
    // sent again finds the storage it already has without comparing pixels.
    return ImageKey(image.pixels.get(), image.type, image.size.x, image.size.y);
}

// Must pass before adoptImage, which narrows the size to 16 bits, and before placing, where the
// type is used as an array index. An image without pixels is skipped without a message.
bool DeviceDataTextures::imageFits(const ShaderImage& image, std::size_t position) const
{
    if (!image.pixels)
        return false;
    if (image.type < LDR_RGBA || image.type > HDR_MONO)
    {
        Log::error("device %u: image %zu has the unknown type %d and is skipped", deviceIndex, position,
                   static_cast<int>(image.type));
        return false;
    }
    const int width = image.size.x;
    const int height = image.size.y;
    if (width < 1 || height < 1 || width > maxImageSide || height > maxImageSide)
    {
        Log::error("device %u: image %zu of %d x %d pixels is skipped: textures hold 1 to %d pixels per side",
                   deviceIndex, position, width, height, maxImageSide);
        return false;
    }
    return true;
}

DeviceDataTextures::DeviceImage* DeviceDataTextures::adoptImage(int context, const ShaderImage& record)
{
    // An existing entry is reused with its device storage, so an image that stays listed does not
    // have to be uploaded again.
    DeviceImage& image = images.try_emplace(keyOf(record)).first->second;
    // Holding the pixels also protects the key: while the entry lives, no other buffer can appear
    // at the same address.
    if (!image.source)
        image.source = record.pixels;
    if (isHdr(static_cast<std::uint32_t>(record.type)))
    {
        // HDR pixels go to the device as half floats. The conversion is leased from a shared
        // cache, once per entry.
        if (!image.half)
            image.half = HalfFloatImageCache::shared().lease(record.pixels);
        image.data = image.half.pixels();
    }
    else
    {
        image.data = record.pixels;
    }
    image.type = static_cast<std::uint32_t>(record.type);
    image.width = static_cast<std::uint16_t>(record.size.x);
    image.height = static_cast<std::uint16_t>(record.size.y);
    image.wrapX = record.wrapX ? 1 : 0;
    image.wrapY = record.wrapY ? 1 : 0;
    // The old index is void from here on, and the image counts as not placed until one of the
    // place functions gives it a new one.
    image.index[context] = notPlaced;
    image.outOfCoreFlag[context] = 0;
    // Without pixel data there is nothing to upload, so the caller leaves the image out of its
    // work list.
    return image.data ? &image : nullptr;
}

// Replaces the image list of one context. Images are matched by key with those already on the
// device, placed from the smallest to the largest, and the pointer table is written at the end. A
// null list releases the images of the context.
bool DeviceDataTextures::setImages(int context, const ShaderImage* list, std::size_t count, std::uint64_t reserve)
{
    if (!validContext(context, "images"))
        return false;
    if (list == nullptr)
        return releaseImages(context);

    // Images no longer listed go; listed ones keep their storage, only their slots are renewed.
    std::set<ImageKey> listed;
    for (std::size_t i = 0; i < count; ++i)
        listed.insert(keyOf(list[i]));
    for (auto entry = images.begin(); entry != images.end();)
    {
        DeviceImage& image = entry->second;
        if (listed.count(entry->first) == 0)
        {
            releaseImage(image, context);
            // The entry stays if it still holds something, for example storage used by another
            // context. erase returns the next entry, which keeps the loop valid.
            entry = image.holdsNothing() ? images.erase(entry) : std::next(entry);
            continue;
        }
        // The slots are handed out anew below, so the old binding has to go before another image
        // can claim that slot.
        if (TextureBinding* binding = slotShowingImage(image, context))
            driver.unbindTexture(*binding, false);
        ++entry;
    }

    std::vector<DeviceImage*> work;
    std::set<DeviceImage*> adopted;
    for (std::size_t i = 0; i < count; ++i)
    {
        if (!imageFits(list[i], i))
            continue;
        DeviceImage* image = adoptImage(context, list[i]);
        // An image listed twice is adopted twice but placed once; textureIndex later gives both
        // records the same index.
        if (image != nullptr && adopted.insert(image).second)
            work.push_back(image);
    }
    // The smallest images come first, so if memory runs short it is the largest ones that move to
    // the host. Sizes of 4, 1 and 4 MB are placed as 1, 4, 4, with the two equal ones in list
    // order.
    std::stable_sort(work.begin(), work.end(), [](const DeviceImage* a, const DeviceImage* b) {
        return a->data->size() < b->data->size();
    });

    std::array<std::uint32_t, imageTypeCount> counters{};
    std::vector<ImagePointerRecord> table;
    const int code = placeImages(context, work, reserve, counters, table);
    eraseEmptyImages();

    // The table is written even when placing stopped early, so the images that were placed can be
    // reached. With no entries, the table of the previous list is released.
    const bool tableSet = table.empty()
                              ? releaseDataTexture(context, dataTexture::imagePointers)
                              : setDataTexture(context, dataTexture::imagePointers, table.data(),
                                               table.size() * sizeof(ImagePointerRecord));
    if (context == 0)
        placedCounts = counters;
    return code == PLACED && tableSet;
}

// Places the sorted images one by one. n moves on when an image is placed or skipped; after the
// first shortage the same image is tried again. An error ends the loop and leaves the rest
// unplaced.
int DeviceDataTextures::placeImages(int context, std::vector<DeviceImage*>& work, std::uint64_t reserve,
                                    std::array<std::uint32_t, imageTypeCount>& counters,
                                    std::vector<ImagePointerRecord>& table)
{
    const bool outOfCoreEnabled = OutOfCorePreferences::current().enabled;
    bool firstShortage = outOfCoreEnabled;
    const std::array<int, imageTypeCount> slots = slotCounts();
    // Keeps pointerTableBase plus the position in the table below notPlaced, so a table index
    // cannot be mistaken for the mark of an unplaced image.
    constexpr std::size_t maxTableLength = notPlaced - pointerTableBase;

    for (std::size_t n = 0; n < work.size();)
    {
        DeviceImage& image = *work[n];
        // Two bytes per channel for half floats and one for 8-bit pixels: four HDR channels take 8
        // bytes per texel, one LDR channel takes 1.
        const std::uint32_t texelSize = (isHdr(image.type) ? 2u : 1u) * channelsOf(image.type);
        // The copy to the device would read past the end of a buffer shorter than width x height x
        // texel size, so such an image is skipped.
        if (std::uint64_t(image.width) * image.height * texelSize > image.data->size())
        {
            ++n;
            continue;
        }
        // With 2 slots for a type, its first two images see counts 0 and 1 and get slots; the
        // third sees 2 and goes to the pointer table. Each type has its own slots, but they all
        // share the one table.
        const bool inSlot = counters[image.type] < static_cast<std::uint32_t>(slots[image.type]);
        if (!inSlot && table.size() >= maxTableLength)
        {
            Log::error("device %u: the image pointer table is full; an image of %u x %u pixels is skipped",
                       deviceIndex, unsigned(image.width), unsigned(image.height));
            ++n;
            continue;
        }

        // The forecast matters just when images may move to the host. Otherwise the allocation is
        // tried anyway and the driver decides whether it fits.
        bool shortage = shortOfMemory(image, reserve) && outOfCoreEnabled;
        if (!shortage)
        {
            const int result = inSlot ? placeInSlot(image, context, counters[image.type], texelSize)
                                      : placeInPointerTable(image, context, table);
            shortage = result == SHORTAGE;
            if (result != PLACED && !shortage)
                return result;
        }
        if (shortage)
        {
            if (firstShortage)
            {
                // Storage kept from earlier placements of the larger images may be what is
                // missing: let it go once and try again.
                firstShortage = false;
                // Starts at n, so the current image gives up its old storage too. The images
                // before it are already placed and stay untouched.
                for (std::size_t rest = n; rest < work.size(); ++rest)
                    releaseImage(*work[rest], context);
                continue;
            }
            if (!outOfCoreEnabled)
            {
                image.index[context] = notPlaced;
                return SHORTAGE;
            }
            // PLACED counts as zero in this test, so any other code ends the placing.
            if (const int result = placeInHostMemory(image, context, table))
                return result;
        }
        // Counts each placed image, wherever it went. An image moved to the host uses up its
        // number too, and the slot of that number stays empty.
        ++counters[image.type];
        ++n;
    }
    return PLACED;
}

int DeviceDataTextures::placeInSlot(DeviceImage& image, int context, std::uint32_t slot, std::uint32_t texelSize)
{
    // Set before placing, because placeInArray calls releaseImage, which keeps the kinds of
    // storage that some index uses and frees the others.
    image.index[context] = static_cast<std::uint16_t>(slot);
    int result = placeInArray(image, texelSize);
    // An inactive context's images are bound when it becomes active.
    if (result == PLACED && context == static_cast<int>(activeContext) && !bindImage(image, context))
        result = FAILED;
    if (result != PLACED)
        image.index[context] = notPlaced;
    return result;
}

int DeviceDataTextures::placeInPointerTable(DeviceImage& image, int context, std::vector<ImagePointerRecord>& table)
{
    // The record is appended right after placing, so the current table length is its position:
    // with 3 records present the new one gets pointerTableBase + 3. Nothing may be added to the
    // table in between.
    image.index[context] = static_cast<std::uint16_t>(pointerTableBase + table.size());
    const int result = placeInLinearMemory(image);
    if (result == PLACED)
        appendPointerRecord(table, image, image.linear.ptr);
    else
        image.index[context] = notPlaced;
    return result;
}

int DeviceDataTextures::placeInHostMemory(DeviceImage& image, int context, std::vector<ImagePointerRecord>& table)
{
    image.index[context] = static_cast<std::uint16_t>(pointerTableBase + table.size());
    // Marked before placing, so that the device storage it leaves counts as unused and is freed.
    image.outOfCoreFlag[context] = 1;
    const int result = placeOutOfCore(image);
    if (result == PLACED)
    {
        appendPointerRecord(table, image, outOfCoreDevicePointer(image.outOfCore));
        return PLACED;
    }
    // Both marks are taken back on failure, so that a later release does not count host memory as
    // used by this context.
    image.index[context] = notPlaced;
    image.outOfCoreFlag[context] = 0;
    return result;
}

// An image of 100 MB with a reserve of 400 MB needs 500 MB free. A sum that would overflow becomes
// the largest 64-bit value, so a huge reserve reads as a shortage and does not wrap to a small
// number.
bool DeviceDataTextures::shortOfMemory(const DeviceImage& image, std::uint64_t reserve)
{
    driver.updateFreeMemory(false);
    const std::uint64_t size = image.data->size();
    const std::uint64_t needed =
        reserve > std::numeric_limits<std::uint64_t>::max() - size ? std::numeric_limits<std::uint64_t>::max()
                                                                   : size + reserve;
    return driver.freeMemoryBytes() < needed;
}

void DeviceDataTextures::appendPointerRecord(std::vector<ImagePointerRecord>& table, const DeviceImage& image,
                                             std::uint64_t address) const
{
    ImagePointerRecord record;
    record.address = address;
    record.width = image.width;
    record.height = image.height;
    record.wrapX = image.wrapX;
    record.wrapY = image.wrapY;
    table.push_back(record);
}

// Finds the slot that currently shows this image for the context, or null if there is none to
// unbind. The handles are compared because the slot may have been given to another image or
// context since.
TextureBinding* DeviceDataTextures::slotShowingImage(const DeviceImage& image, int context)
{
    const std::uint16_t index = image.index[context];
    if (!usesSlot(index) || image.array.empty() || index >= imageSlots[image.type].size())
        return nullptr;
    // Both contexts may show the image in the same slot: the active one keeps it.
    const int active = static_cast<int>(activeContext);
    if (context != active && image.index[active] == index)
        return nullptr;
    TextureBinding& binding = imageSlots[image.type][index];
    return binding.array2D.handle == image.array.handle ? &binding : nullptr;
}

// Takes the image away from one context and frees each kind of storage that no context uses any
// more. With context -1 no index changes and just the unused storage goes, which the place
// functions use to make room before they allocate.
bool DeviceDataTextures::releaseImage(DeviceImage& image, int context)
{
    bool released = true;
    if (context >= 0)
    {
        if (TextureBinding* binding = slotShowingImage(image, context))
            released = driver.unbindTexture(*binding, false);
        image.index[context] = noImage;
        image.outOfCoreFlag[context] = 0;
    }
    bool linearUsed = false;
    bool arrayUsed = false;
    bool outOfCoreUsed = false;
    // Index and flag of each context decide what stays. If one context has the image in a slot and
    // another through the pointer table, both the array and the linear memory are kept.
    for (int c = 0; c < dataContextCount; ++c)
    {
        arrayUsed = arrayUsed || usesSlot(image.index[c]);
        linearUsed = linearUsed || (usesPointerTable(image.index[c]) && image.outOfCoreFlag[c] == 0);
        outOfCoreUsed = outOfCoreUsed || (usesPointerTable(image.index[c]) && image.outOfCoreFlag[c] != 0);
    }
    if (!linearUsed && !image.linear.empty())
        released = driver.freeMemory(image.linear) && released;
    if (!arrayUsed && !image.array.empty())
    {
        // No slot may keep reading an array that is gone, whichever context bound it.
        for (TextureBinding& binding : imageSlots[image.type])
            if (binding.array2D.handle == image.array.handle)
                driver.unbindTexture(binding, false);
        released = driver.freeArray2D(image.array) && released;
    }
    if (!outOfCoreUsed && image.outOfCore)
        released = driver.unregisterOutOfCoreMemory(image.outOfCore) && released;
    return released;
}

// Reads the result of the last driver call, so it has to be asked right after the call that
// failed. A lack of memory may lead to a retry or to host memory, while other errors end the
// placing.
int DeviceDataTextures::failureCode() const
{
    return driver.lastResult() == CUDA_ERROR_OUT_OF_MEMORY ? SHORTAGE : FAILED;
}

int DeviceDataTextures::placeInArray(DeviceImage& image, std::uint32_t texelSize)
{
    // Pixels behind a key are uploaded once: an array that is still there is used again without a
    // copy.
    if (!image.array.empty())
        return PLACED;
    if (!releaseImage(image, -1))
        return FAILED;
    image.array = driver.allocArray2D(image.width, image.height, isHdr(image.type) ? formatHalf : formatUnsigned8,
                                      channelsOf(image.type));
    if (image.array.empty())
        return failureCode();
    // The second argument is the length of a source row in bytes: 640 texels of 8 bytes make 5120.
    if (!driver.copyToArray2D(image.data->data(), std::uint64_t(image.width) * texelSize, image.array, 0, 0,
                              image.width, image.height))
    {
        // The code is taken before the array is freed, since freeing is a driver call as well and
        // may replace the last result.
        const int code = failureCode();
        driver.freeArray2D(image.array);
        return code;
    }
    return PLACED;
}

int DeviceDataTextures::placeInLinearMemory(DeviceImage& image)
{
    if (!image.linear.empty())
        return PLACED;
    if (!releaseImage(image, -1))
        return FAILED;
    image.linear = driver.allocMemory(image.data->size());
    if (image.linear.empty())
        return failureCode();
    // The cast just meets the parameter type of copyMemory; the copy goes from the host pixels to
    // the device.
    if (!driver.copyMemory(const_cast<unsigned char*>(image.data->data()), image.linear, true))
    {
        const int code = failureCode();
        driver.freeMemory(image.linear);
        return code;
    }
    return PLACED;
}

// Registers the host pixels so that kernels can read them by address, which takes no device memory
// for the image itself.
int DeviceDataTextures::placeOutOfCore(DeviceImage& image)
{
    if (image.outOfCore)
        return PLACED;
    if (!releaseImage(image, -1))
        return FAILED;
    image.outOfCore = driver.registerOutOfCoreMemory(image.data);
    // Kernels need a device address for the table record, so a registration without one is undone
    // and counts as failed.
    if (!image.outOfCore || outOfCoreDevicePointer(image.outOfCore) == 0)
    {
        driver.unregisterOutOfCoreMemory(image.outOfCore);
        return FAILED;
    }
    return PLACED;
}

bool DeviceDataTextures::bindImage(DeviceImage& image, int context)
{
    // Images in the pointer table and unplaced ones need no binding, which is why they count as
    // success.
    const std::uint16_t index = image.index[context];
    if (!usesSlot(index) || index >= imageSlots[image.type].size())
        return true;
    if (image.array.empty())
    {
        reportError("An image bound to a texture must have an 2D array allocated.");
        return true;
    }
    TextureBinding& binding = imageSlots[image.type][index];
    if (holdsMemory(binding))
        driver.unbindTexture(binding, false);
    // Each axis wraps or clamps as the image asks, and texels are blended linearly, unlike in the
    // data tables.
    return driver.bindTextureToArray2D(binding, image.array, image.wrapX ? addressWrap : addressClamp,
                                       image.wrapY ? addressWrap : addressClamp, true, filterLinear);
}

void DeviceDataTextures::eraseEmptyImages()
{
    for (auto entry = images.begin(); entry != images.end();)
        entry = entry->second.holdsNothing() ? images.erase(entry) : std::next(entry);
}

bool DeviceDataTextures::releaseImages(int context)
{
    if (!validContext(context, "images"))
        return false;
    bool released = true;
    for (auto& entry : images)
        released = releaseImage(entry.second, context) && released;
    eraseEmptyImages();
    // The pointer table goes with the images, as its records hold addresses that may just have
    // been freed.
    released = releaseDataTexture(context, dataTexture::imagePointers) && released;
    if (context == 0)
        placedCounts = {};
    return released;
}

// Gives the value a shader node needs to find the image. Images that were not adopted, for example
// because of their size, have no entry and yield noImage.
std::uint16_t DeviceDataTextures::textureIndex(int context, const ShaderImage& image) const
{
    if (context < 0 || context >= dataContextCount || !image.pixels)
        return noImage;
    const auto found = images.find(keyOf(image));
    return found == images.end() ? noImage : found->second.index[context];
}

// Writes the indices of one context into the shader nodes. setImages has to run first for the same
// context, since it hands out new indices each time.
void DeviceDataTextures::mapImageIndices(int context, const ShaderImage* list, std::size_t imageCount,
                                         const ImageLink* links, std::size_t linkCount, ShaderNode* table,
                                         std::size_t nodeCount)
{
    if (!validContext(context, "image indices") || links == nullptr || table == nullptr)
        return;
    for (std::size_t i = 0; i < linkCount; ++i)
    {
        const ImageLink& link = links[i];
        // A link outside the nodes or images is logged and skipped, and the other links are still
        // written.
        if (link.entryIndex >= nodeCount || list == nullptr || link.imageIndex >= imageCount)
        {
            Log::error("device %u: image link %zu (node %u, image %u) lies outside the %zu nodes or %zu images",
                       deviceIndex, i, unsigned(link.entryIndex), unsigned(link.imageIndex), nodeCount,
                       imageCount);
            continue;
        }
        table[link.entryIndex][imageWord::textureIndex] = textureIndex(context, list[link.imageIndex]);
    }
}

// --------------------------------------------------------------------------------------------
// Memory figures

std::uint64_t DeviceDataTextures::storageBytes(const DataStorage& storage)
{
    // Mapped host bytes are included, because they are described by the same linear record as
    // device memory.
    std::uint64_t bytes = storage.linear.empty() ? 0 : storage.linear.size;
    // Counts whole rows with their padding: a pitch of 512 bytes and 10 rows make 5120 bytes,
    // however much of each row is used.
    if (!storage.pitched.empty())
        bytes += std::uint64_t(storage.pitched.pitch) * storage.pitched.height;
    if (!storage.array.empty())
        bytes += std::uint64_t(storage.array.width) * storage.array.texelSize;
    return bytes + array2DBytes(storage.array2D);
}

std::uint64_t DeviceDataTextures::dataTextureBytes(int index, bool bothContexts) const
{
    const DataTextureSlot& slot = dataSlots[index];
    std::uint64_t bytes = storageBytes(slot.storage[0]);
    if (bothContexts)
        bytes += storageBytes(slot.storage[1]);
    return bytes;
}

// Both ends are included, and both contexts are counted. The sums built on it depend on the order
// of the dataTexture indices, so a new texture belongs inside the range it should count towards.
std::uint64_t DeviceDataTextures::dataTextureRangeBytes(int first, int last) const
{
    std::uint64_t bytes = 0;
    for (int index = first; index <= last; ++index)
        bytes += dataTextureBytes(index, true);
    return bytes;
}

std::uint64_t DeviceDataTextures::runtimeDataBytes() const
{
    // The noise permutation has storage in context 0 alone, so it is counted there and apart from
    // the range.
    return dataTextureBytes(dataTexture::noisePermutation, false) +
           dataTextureRangeBytes(dataTexture::skyCdf, dataTextureCount - 1);
}

std::uint64_t DeviceDataTextures::geometryBytes() const
{
    return dataTextureRangeBytes(dataTexture::bvhNodes, dataTexture::emitterMaterials);
}

std::uint64_t DeviceDataTextures::nodeBytes() const
{
    return dataTextureRangeBytes(dataTexture::shaderNodes, dataTexture::materialOrder);
}

std::uint64_t DeviceDataTextures::imageTextureBytes() const
{
    // An image used by several contexts has one entry and counts once. Pixels that stay on the
    // host are left to outOfCoreBytes.
    std::uint64_t bytes = 0;
    for (const auto& entry : images)
        bytes += (entry.second.linear.empty() ? 0 : entry.second.linear.size) + array2DBytes(entry.second.array);
    return bytes;
}

std::uint64_t DeviceDataTextures::outOfCoreBytes() const
{
    std::uint64_t bytes = 0;
    for (const auto& entry : images)
        bytes += entry.second.outOfCore ? entry.second.outOfCore->size() : 0;
    return bytes;
}
