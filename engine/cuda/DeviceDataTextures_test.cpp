/*
 * Checks DeviceDataTextures against the CPU driver, comparing the class's own records with what
 * the driver holds for each texture reference. A test binds one device of a chosen compute model,
 * uploads data textures or places images for one of the two contexts, and then reads the result
 * back through the bound addresses, the texture indices, the memory figures and the log of driver
 * calls. The order throughout is driver start, context and module, initTextures, uploads, and
 * forgetTextures while the context still exists. Device list, call log, injected failures and
 * out-of-core preferences live outside the fixture, so tests set them before use and the teardown
 * resets the preferences.
 */
#include "cuda/DeviceDataTextures.h"

#include "cuda/CudaTestSupport.h"
#include "cuda/OutOfCoreMemory.h"
#include "cuda/TextureReference.h"
#include "cuda/standin/ModuleDescriptor.h"
#include "cuda/standin/ModuleInstance.h"
#include "nodes/RefVector.h"
#include "image/ImageType.h"
#include "shaders/ShaderImage.h"
#include "contract/ShaderNode.h"

#include <cstring>
#include <memory>
#include <numeric>
#include <thread>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace deviceDataTexturesTest {

// The model is major * 10 + minor, so 52 stands for 5.2. TexturedDevice passes the same number to
// DeviceDataTextures, which keeps the image references the module offers in step with those
// initTextures looks up.
std::string moduleImage(std::uint32_t model)
{
    return cudaStandIn::encodeModuleDescriptor({model, cudaStandIn::allOptionalEntries});
}

// The driver's own record of a texture reference: what a launch would read.
const CUtexref_st& driverSide(const TextureBinding& binding)
{
    // Returns a reference to the live record, so a test may keep it across uploads and context
    // switches and see each new binding. The texture must have been found by initTextures first,
    // because texref is dereferenced unchecked.
    return *binding.texref;
}

// The bytes a kernel reads through a reference bound to linear memory (device pointers are host
// addresses on the CPU driver).
std::vector<unsigned char> linearBytes(const TextureBinding& binding)
{
    const CUtexref_st& texref = driverSide(binding);
    // Any other binding yields no bytes, so a comparison with the expected data fails instead of
    // reading an address that does not apply. After a release this record may still look linear;
    // use bindsNothing for that question.
    if (texref.binding != CUtexref_st::Binding::Linear)
        return {};
    const auto* data = reinterpret_cast<const unsigned char*>(texref.address);
    return std::vector<unsigned char>(data, data + texref.bytes);
}

// The wrapper unbinds without telling the driver: our record says whether memory is bound.
bool bindsNothing(const TextureBinding& binding)
{
    // A binding can hold any one of four kinds of memory, so all four have to be empty. Checking
    // just the kind a test uploaded would overlook a leftover of another shape.
    return binding.memory.empty() && binding.pitchedMemory.empty() && binding.array.empty() && binding.array2D.empty();
}

// Turns typed values into the form linearBytes returns. T must be trivially copyable, since the
// values are copied as raw memory: four 16-bit values give 8 bytes.
template <typename T>
std::vector<unsigned char> bytesOf(const std::vector<T>& values)
{
    std::vector<unsigned char> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// A memory of 0 keeps the total of the default device; the tests about shortages pass a small
// total instead.
cudaStandIn::DeviceConfig deviceOfModel(CUdevice handle, int major, int minor, std::uint64_t memory = 0)
{
    cudaStandIn::DeviceConfig config = cudaStandIn::defaultDevice(handle);
    config.computeMajor = major;
    config.computeMinor = minor;
    if (memory != 0)
        config.totalMemory = memory;
    return config;
}

// A device of one compute model bound to the calling thread, with its data textures found.
struct TexturedDevice
{
    // Construction makes the context current on the calling thread, so an object has to be used
    // and destroyed on the thread that built it.
    TexturedDevice(int model, std::uint32_t index = 0, int handle = 0)
        : bound(handle, index), textures(bound.device, index, static_cast<std::uint32_t>(model))
    {
        // The && keeps initTextures from searching a module that failed to load.
        ready = bound.bindAndLoad(moduleImage(static_cast<std::uint32_t>(model))) && textures.initTextures();
    }
    // The destructor body runs before the members go, so the textures are freed while the context
    // in bound still exists. Leaving it to DeviceDataTextures' own destructor would drop the
    // records without freeing anything.
    ~TexturedDevice() { textures.forgetTextures(); }

    // Must stay declared before textures, which keeps a reference to bound.device: members are
    // built in this order and destroyed in reverse.
    cudaTest::BoundDevice bound;
    DeviceDataTextures textures;
    // A constructor cannot use the ASSERT macros, so the outcome is stored here and each test
    // asserts on it.
    bool ready = false;
};

} // namespace deviceDataTexturesTest

using namespace deviceDataTexturesTest;

// Owns at most one device at a time. The test that needs two devices builds its TexturedDevice
// objects itself, one per thread.
class DeviceDataTexturesTest : public cudaTest::DriverTest
{
protected:
    void SetUp() override
    {
        cudaTest::DriverTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test calls a driver
        // that did not start.
        ASSERT_TRUE(initCudaDriver());
    }

    void TearDown() override
    {
        // The device goes first because its destructor still calls the driver, which the base
        // teardown is about to finish with. The preferences follow, so that a test that enabled
        // out-of-core memory does not change the placement in the next one.
        device.reset();
        OutOfCorePreferences::set({});
        cudaTest::DriverTest::TearDown();
    }

    // Replaces the device list with one device of the model and binds it.
    void bindDevice(int major, int minor, std::uint64_t memory = 0)
    {
        cudaStandIn::setDevices({deviceOfModel(0, major, minor, memory)});
        // The new object is built before the assignment destroys the old one. Tests that bind
        // several devices in a loop therefore reset device themselves before the device list is
        // replaced.
        device = std::make_unique<TexturedDevice>(major * 10 + minor);
        ASSERT_TRUE(device->ready);
        // Binding makes driver calls of its own. Clearing the logs here lets tests count calls and
        // lines from zero.
        cudaStandIn::clearLogs();
        clearLines();
    }

    // Both accessors dereference device, so bindDevice or an assignment to device has to come
    // first.
    DeviceDataTextures& textures() { return device->textures; }
    CudaDevice& driver() { return device->bound.device; }

    std::unique_ptr<TexturedDevice> device;
};

// --------------------------------------------------------------------------------------------
// Binding

TEST_F(DeviceDataTexturesTest, ImageSlotsFollowTheComputeModel)
{
    struct Case
    {
        int major, minor;
        std::array<int, 4> slots;
    };
    for (const Case& c : {Case{2, 1, {64, 32, 4, 4}}, Case{3, 0, {144, 68, 10, 10}}, Case{5, 2, {144, 68, 10, 10}}})
    {
        bindDevice(c.major, c.minor);
        EXPECT_EQ(textures().slotCounts(), c.slots) << c.major << "." << c.minor;
        // The sum starts at dataTextureCount: 25 + 64 + 32 + 4 + 4 = 129 lookups for 2.1, and 25 +
        // 144 + 68 + 10 + 10 = 257 for the two newer models.
        const int references = std::accumulate(c.slots.begin(), c.slots.end(), dataTextureCount);
        // The references were already found while binding. Forgetting them and clearing the log
        // lets the lookups of one complete initTextures be counted.
        textures().forgetTextures();
        cudaStandIn::clearLogs();
        ASSERT_TRUE(textures().initTextures());
        EXPECT_EQ(cudaStandIn::calls("cuModuleGetTexRef").size(), static_cast<std::size_t>(references));
        device.reset();
    }
}

TEST_F(DeviceDataTexturesTest, AReferenceMissingFromTheModuleFailsTheBindWithItsLine)
{
    struct Case
    {
        // Counts lookups from 1, starting when the failure is armed. Lookup 25 + 64 = 89 is thus
        // the last slot of type 0, reported as 0-63, and lookup 90 opens type 1.
        unsigned failingLookup;
        const char* line;
    };
    // Lookups run over the 25 data textures, then the tables of a 2.1 device: 64, 32, 4, 4.
    const Case cases[] = {
        {1, "device 0: invalid data texture 0"},
        {25, "device 0: invalid data texture 24"},
        {26, "device 0: Invalid image texture 0-0"},
        {25 + 64, "device 0: Invalid image texture 0-63"},
        {25 + 64 + 1, "device 0: Invalid image texture 1-0"},
        {25 + 64 + 32 + 4 + 4, "device 0: Invalid image texture 3-3"},
    };
    bindDevice(2, 1);
    for (const Case& c : cases)
    {
        // Each case starts without references, whatever the failed search before it had already
        // found.
        textures().forgetTextures();
        clearLines();
        cudaStandIn::failCall("cuModuleGetTexRef", c.failingLookup, CUDA_ERROR_NOT_FOUND);
        EXPECT_FALSE(textures().initTextures()) << c.line;
        EXPECT_EQ(countLinesContaining(c.line), 1) << c.line;
        cudaStandIn::clearFaults();
    }
}

// --------------------------------------------------------------------------------------------
// Data textures

TEST_F(DeviceDataTexturesTest, EachShapeUploadsAndBindsForTheKernels)
{
    bindDevice(5, 2);
    struct Case
    {
        int index;
        CUtexref_st::Binding binding;
        // Sizes follow the element types: 40000 heights of 2 bytes for texture 7 and 100 floats
        // for texture 23.
        std::size_t bytes;
    };
    // Linear memory, pitched rows (the displacement heights) and a 1D array (a response curve).
    const Case cases[] = {
        {4, CUtexref_st::Binding::Linear, 64},
        {7, CUtexref_st::Binding::Pitched2D, 2 * 40000},
        {23, CUtexref_st::Binding::Array, 4 * 100},
    };
    for (const Case& c : cases)
    {
        std::vector<unsigned char> data(c.bytes);
        // Starting at the texture's index gives each one a different pattern, so data that reached
        // the wrong reference would not compare equal. The values wrap at 256.
        std::iota(data.begin(), data.end(), static_cast<unsigned char>(c.index));
        ASSERT_TRUE(textures().setDataTexture(0, c.index, data.data(), data.size())) << c.index;
        const CUtexref_st& texref = driverSide(textures().dataTextureBinding(c.index));
        EXPECT_EQ(texref.binding, c.binding) << c.index;
        // Kernels read these textures as tables: unnormalized coordinates with point filtering
        // return exactly the element asked for. Linear filtering would blend neighbouring entries.
        EXPECT_EQ(texref.addressMode[0], CU_TR_ADDRESS_MODE_CLAMP) << c.index;
        EXPECT_EQ(texref.filterMode, CU_TR_FILTER_MODE_POINT) << c.index;
        EXPECT_EQ(texref.flags & CU_TRSF_NORMALIZED_COORDINATES, 0u) << c.index;
        if (c.binding == CUtexref_st::Binding::Linear)
        {
            EXPECT_EQ(linearBytes(textures().dataTextureBinding(c.index)), data);
        }
    }
    // 40000 heights fold into two rows of 32768.
    EXPECT_EQ(driverSide(textures().dataTextureBinding(7)).descriptor.Height, 2u);
    // The first row takes 32768 heights and the second the remaining 7232; the row width stays
    // 32768 even though the last row is partly filled.
    EXPECT_EQ(driverSide(textures().dataTextureBinding(7)).descriptor.Width, 32768u);

    EXPECT_TRUE(textures().releaseDataContextTextures(0));
    for (const Case& c : cases)
        EXPECT_TRUE(bindsNothing(textures().dataTextureBinding(c.index)))
            << c.index;
    // The checks above show that the references let go. This one shows that the storage records
    // went too, since the figures are computed from them.
    EXPECT_EQ(textures().geometryBytes() + textures().runtimeDataBytes(), 0u);
}

// Uploads for the dormant context are stored at once but must not disturb what is being rendered.
// The two contexts get arrays of different length (8 and 16 bytes), so a binding that mixed one
// context's address with the other's size would show up.
TEST_F(DeviceDataTexturesTest, TheInactiveContextIsBoundOnlyWhenActivated)
{
    bindDevice(5, 2);
    const std::vector<std::uint16_t> scene = {1, 2, 3, 4};
    const std::vector<std::uint16_t> preview = {9, 8, 7, 6, 5, 4, 3, 2};
    const std::vector<float> sceneOnly = {0.5f, 0.25f};
    ASSERT_TRUE(textures().setDataTexture(0, 12, scene.data(), 8));
    ASSERT_TRUE(textures().setDataTexture(1, 12, preview.data(), 16));
    ASSERT_TRUE(textures().setDataTexture(0, 15, sceneOnly.data(), 8));
    const TextureBinding& matIndex = textures().dataTextureBinding(12);
    EXPECT_EQ(linearBytes(matIndex), bytesOf(scene)) << "the preview upload is not visible yet";

    ASSERT_TRUE(textures().activateDataContext(1));
    EXPECT_EQ(textures().activeDataContext(), 1u);
    EXPECT_EQ(linearBytes(matIndex), bytesOf(preview));
    // The preview context has no float data: the reference no longer claims the scene's.
    EXPECT_TRUE(bindsNothing(textures().dataTextureBinding(15)));

    // Switching back needs no new upload: the scene's storage was kept while the preview was
    // bound, and only the bindings change.
    ASSERT_TRUE(textures().activateDataContext(0));
    EXPECT_EQ(linearBytes(matIndex), bytesOf(scene));
    EXPECT_EQ(linearBytes(textures().dataTextureBinding(15)), bytesOf(sceneOnly));
    EXPECT_TRUE(textures().activateDataContext(0)) << "already active";
    // Contexts are 0 and 1. A refused switch has to leave the active context and its bindings as
    // they were.
    EXPECT_FALSE(textures().activateDataContext(2));
    EXPECT_EQ(textures().activeDataContext(), 0u);
}

TEST_F(DeviceDataTexturesTest, TheNoiseTableHasOneStorageForBothContexts)
{
    bindDevice(5, 2);
    std::vector<std::int32_t> noise(1024);
    std::iota(noise.begin(), noise.end(), 0);
    // Uploaded for context 1 while context 0 is active, which for any other data texture would
    // leave the reference untouched.
    ASSERT_TRUE(textures().setDataTexture(1, 0, noise.data(), 4096));
    const DeviceMemory stored = textures().linearMemory(0, 0);
    EXPECT_FALSE(stored.empty()) << "context 1's upload lands in context 0";
    EXPECT_EQ(stored.size, 4096u);
    EXPECT_EQ(textures().linearMemory(1, 0).ptr, stored.ptr);
    EXPECT_EQ(linearBytes(textures().dataTextureBinding(0)), bytesOf(noise)) << "bound although context 0 is active";
    ASSERT_TRUE(textures().activateDataContext(1));
    // Activating the other context binds the same address again. With separate storage it would be
    // a second copy, and the figure below would be 8192.
    EXPECT_EQ(driverSide(textures().dataTextureBinding(0)).address, stored.ptr);
    EXPECT_EQ(textures().runtimeDataBytes(), 4096u) << "counted once";
}

TEST_F(DeviceDataTexturesTest, ReleasingAndErrors)
{
    bindDevice(5, 2);
    // Releasing a texture that was never filled succeeds in either context without a single driver
    // call, so callers may release without tracking what they uploaded.
    EXPECT_TRUE(textures().setDataTexture(0, 9, nullptr, 0)) << "never used";
    EXPECT_TRUE(textures().setDataTexture(1, 9, nullptr, 0));
    EXPECT_THAT(cudaStandIn::callLog(), IsEmpty());

    const std::vector<float> values(32, 1.0f);
    ASSERT_TRUE(textures().setDataTexture(0, 9, values.data(), 128));
    EXPECT_TRUE(textures().setDataTexture(0, 9, nullptr, 0));
    EXPECT_TRUE(textures().linearMemory(0, 9).empty());
    EXPECT_TRUE(bindsNothing(textures().dataTextureBinding(9)));

    // A null source sizes the storage (the sky table is filled by a kernel).
    ASSERT_TRUE(textures().setDataTexture(0, 21, nullptr, 4 * 258));
    // Null with a size reserves 1032 bytes; null with no size, as above, releases. The byte count,
    // not the pointer, tells the two requests apart.
    EXPECT_EQ(textures().linearMemory(0, 21).size, 4u * 258);

    // Valid indices run from 0 to 24 and valid contexts are 0 and 1, so these three calls sit just
    // outside the ranges.
    EXPECT_FALSE(textures().setDataTexture(0, 25, values.data(), 4));
    EXPECT_FALSE(textures().setDataTexture(-1, 9, values.data(), 4));
    EXPECT_FALSE(textures().setDataTexture(2, 9, values.data(), 4));

    // The camera response curve holds whole floats only.
    EXPECT_FALSE(textures().setDataTexture(0, 22, values.data(), 6));
    EXPECT_EQ(countLinesContaining("device 0: failed to upload data texture 22 of context 0"), 1);

    // A failed binding leaves the texture empty in that context.
    cudaStandIn::failCall("cuTexRefSetAddress", 1, CUDA_ERROR_INVALID_VALUE);
    // The failure hits the step after the upload, so the new storage already exists and has to be
    // freed again. Keeping it would leave a texture that counts as present but that no kernel can
    // read.
    EXPECT_FALSE(textures().setDataTexture(0, 9, values.data(), 128));
    EXPECT_EQ(countLinesContaining("device 0: failed to bind data texture 9 of context 0"), 1);
    EXPECT_TRUE(textures().linearMemory(0, 9).empty());

    textures().forgetTextures();
    clearLines();
    // Without references there is nothing to bind to, so the upload is refused with a line instead
    // of being stored for later.
    EXPECT_FALSE(textures().setDataTexture(0, 9, values.data(), 128));
    EXPECT_EQ(countLinesContaining("device 0: data texture 9 was not initialized"), 1);
}

// An array a producer shares, as the render thread hands the scene's arrays on.
RefPtr<RefVector<float>> sharedFloats(std::size_t count, float first)
{
    // The array is filled while the returned pointer is its only holder, in keeping with the rule
    // that shared arrays do not change. A count of 1 then means that just the test holds it, and 2
    // that the device does as well.
    RefPtr<RefVector<float>> values(new RefVector<float>(std::vector<float>(count)));
    std::iota(values->begin(), values->end(), first);
    return values;
}

TEST_F(DeviceDataTexturesTest, AnIntegratedDeviceReadsASharedArrayInPlaceAndKeepsItUntilSetAgain)
{
    const struct
    {
        int integrated;
        bool inPlace;
    } cases[] = {{1, true}, {0, false}};
    for (const auto& c : cases)
    {
        cudaStandIn::DeviceConfig config = deviceOfModel(0, 5, 2);
        // The two cases differ in this attribute alone, so it decides whether the device reads the
        // host array in place or gets a copy.
        config.attributes[CU_DEVICE_ATTRIBUTE_INTEGRATED] = c.integrated;
        cudaStandIn::setDevices({config});
        device = std::make_unique<TexturedDevice>(52);
        ASSERT_TRUE(device->ready);
        const int slot = dataTexture::instanceMatrices;
        const RefPtr<RefVector<float>> first = sharedFloats(64, 1.0f);
        // An independent copy: comparing with the shared array itself would prove nothing about
        // its contents when the device reads that very memory.
        const std::vector<float> firstValues(first->begin(), first->end());
        ASSERT_TRUE(textures().shareDataTexture(0, slot, RefPtr<RefCounter>(first), first->data(), 256));
        const TextureBinding& binding = textures().dataTextureBinding(slot);
        EXPECT_EQ(linearBytes(binding), bytesOf(firstValues)) << c.integrated;
        EXPECT_EQ(driverSide(binding).address == reinterpret_cast<std::uintptr_t>(first->data()), c.inPlace)
            << c.integrated;
        // In place, the holders are the test's pointer and the device's record; the temporary
        // passed as owner is gone by now. After a copy the device has no reason to keep the array.
        EXPECT_EQ(first->referenceCount(), c.inPlace ? 2 : 1) << "kept while read in place";
        // Bytes read in place count like device memory: 64 floats make 256 bytes in both cases.
        EXPECT_EQ(textures().geometryBytes() + textures().runtimeDataBytes(), 256u) << c.integrated;

        // The next array takes the place of the first, which the device lets go.
        const RefPtr<RefVector<float>> second = sharedFloats(32, 100.0f);
        ASSERT_TRUE(textures().shareDataTexture(0, slot, RefPtr<RefCounter>(second), second->data(), 128));
        EXPECT_EQ(linearBytes(binding), bytesOf(std::vector<float>(second->begin(), second->end())));
        EXPECT_EQ(first->referenceCount(), 1) << c.integrated;

        // A copy after an array read in place lands in device memory: the producer's bytes stay.
        const std::vector<float> copied(32, -1.0f);
        // This upload has the same 128 bytes as the mapped array, so reusing the existing storage
        // would look possible but would overwrite the producer's values. The mapping has to be
        // given up and fresh device memory taken; front() must still be 100, not -1.
        ASSERT_TRUE(textures().setDataTexture(0, slot, copied.data(), 128));
        EXPECT_EQ(linearBytes(binding), bytesOf(copied));
        EXPECT_EQ(second->front(), 100.0f) << c.integrated;
        EXPECT_NE(driverSide(binding).address, reinterpret_cast<std::uintptr_t>(second->data()));
        EXPECT_EQ(second->referenceCount(), 1) << c.integrated;

        ASSERT_TRUE(textures().shareDataTexture(0, slot, RefPtr<RefCounter>(second), second->data(), 128));
        EXPECT_TRUE(textures().setDataTexture(0, slot, nullptr, 0));
        EXPECT_TRUE(bindsNothing(binding));
        EXPECT_EQ(second->referenceCount(), 1) << "released with the texture";
        // Leaks can be judged once the device is gone, and the next case needs it gone before
        // replacing the device list.
        device.reset();
        EXPECT_THAT(cudaStandIn::leaks(), IsEmpty()) << c.integrated;
    }
}

// --------------------------------------------------------------------------------------------
// Images

namespace deviceDataTexturesTest {

// Byte i is seed + 7 * i modulo 256, so seed 1 gives 1, 8, 15 and so on. Every call makes a new
// array, and images are told apart by their array: two calls with equal arguments give two images,
// while copies of one record stay the same image.
ImagePixels pixelsOf(std::size_t bytes, unsigned char seed)
{
    std::vector<unsigned char> data(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<unsigned char>(seed + i * 7);
    return ImagePixels(new ConstRefArray<unsigned char>(data.data(), data.size()));
}

ImagePixels floatPixels(const std::vector<float>& values)
{
    return ImagePixels(new ConstRefArray<unsigned char>(reinterpret_cast<const unsigned char*>(values.data()),
                                                        values.size() * sizeof(float)));
}

// Sizes of the source pixels, where HDR channels are 4-byte floats. On the device HDR takes half
// of that, because it is stored as half floats: a 3 x 3 HDR_RGBA image has 144 source bytes and 72
// device bytes.
std::size_t bytesPerPixel(int type)
{
    return type == LDR_RGBA ? 4 : type == LDR_MONO ? 1 : type == HDR_RGBA ? 16 : 4;
}

ShaderImage imageRecord(int type, int width, int height, unsigned char seed = 1, bool wrap = false)
{
    ShaderImage image;
    image.type = type;
    image.size = {width, height};
    image.wrapX = wrap;
    image.wrapY = false;
    // The sides are clamped at 0 before the conversion to size_t, where a negative side would
    // become an enormous allocation. The record itself keeps the side it was given, so records
    // with unusable sizes can be built too.
    image.pixels = pixelsOf(bytesPerPixel(type) * std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0)),
                            seed);
    return image;
}

// Reads the table as a kernel would, from data texture 20. Call it while a table is bound: the
// driver's record is not cleared by a release, so it could still name freed memory.
std::vector<ImagePointerRecord> pointerTable(const DeviceDataTextures& textures)
{
    const std::vector<unsigned char> bytes = linearBytes(textures.dataTextureBinding(20));
    std::vector<ImagePointerRecord> table(bytes.size() / sizeof(ImagePointerRecord));
    std::memcpy(table.data(), bytes.data(), table.size() * sizeof(ImagePointerRecord));
    return table;
}

// Compares with the source bytes, which suits LDR images. HDR images are held as half floats and
// would not match.
bool pointsAtPixels(const ImagePointerRecord& record, const ImagePixels& pixels)
{
    return std::memcmp(reinterpret_cast<const void*>(record.address), pixels->data(), pixels->size()) == 0;
}

} // namespace deviceDataTexturesTest

TEST_F(DeviceDataTexturesTest, ImagesTakeTheSlotsOfTheirTypeSmallestFirst)
{
    bindDevice(5, 2);
    const std::vector<ShaderImage> list = {imageRecord(LDR_RGBA, 8, 8, 1), imageRecord(LDR_RGBA, 2, 2, 2, true),
                                           imageRecord(LDR_RGBA, 4, 4, 3), imageRecord(LDR_MONO, 16, 16, 4),
                                           imageRecord(HDR_RGBA, 3, 3, 5), imageRecord(HDR_MONO, 5, 1, 6)};
    ASSERT_TRUE(textures().setImages(0, list.data(), list.size(), 0));
    // Slots are counted per type. Among the RGBA images 2 x 2 takes slot 0, 4 x 4 slot 1 and 8 x 8
    // slot 2, whatever their order in the list; each other type has one image, in its own slot 0.
    const std::uint16_t expected[] = {2, 0, 1, 0, 0, 0};
    for (std::size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(textures().textureIndex(0, list[i]), expected[i]) << i;
    EXPECT_EQ(textures().imageCounts(), (std::array<std::uint32_t, 4>{3, 1, 1, 1}));
    EXPECT_TRUE(textures().dataTextureBinding(20).memory.empty()) << "no pointer table";

    const CUtexref_st& wrapping = driverSide(textures().imageTextureBinding(LDR_RGBA, 0));
    EXPECT_EQ(wrapping.binding, CUtexref_st::Binding::Array);
    EXPECT_EQ(wrapping.addressMode[0], CU_TR_ADDRESS_MODE_WRAP);
    // The record wraps in x alone, so different modes on the two axes show that they are not
    // swapped or applied together.
    EXPECT_EQ(wrapping.addressMode[1], CU_TR_ADDRESS_MODE_CLAMP);
    EXPECT_EQ(wrapping.filterMode, CU_TR_FILTER_MODE_LINEAR);
    EXPECT_NE(wrapping.flags & CU_TRSF_NORMALIZED_COORDINATES, 0u);
    EXPECT_EQ(driverSide(textures().imageTextureBinding(LDR_RGBA, 2)).addressMode[0], CU_TR_ADDRESS_MODE_CLAMP);
    EXPECT_EQ(driverSide(textures().imageTextureBinding(HDR_RGBA, 0)).binding, CUtexref_st::Binding::Array);
    EXPECT_TRUE(bindsNothing(textures().imageTextureBinding(LDR_RGBA, 3)));

    // Arrays of 8-bit texels, HDR ones as half floats: 4 * (64 + 4 + 16) + 256 + 8 * 9 + 2 * 5.
    EXPECT_EQ(textures().imageTextureBytes(), 4u * 84 + 256 + 72 + 10);

    EXPECT_TRUE(textures().releaseImages(0));
    EXPECT_EQ(textures().deviceImageCount(), 0u);
    EXPECT_EQ(textures().imageCounts(), (std::array<std::uint32_t, 4>{}));
    EXPECT_TRUE(bindsNothing(textures().imageTextureBinding(LDR_RGBA, 0)));
}

TEST_F(DeviceDataTexturesTest, TheSixtyFifthLdrImageOfAnOlderDeviceIsReadThroughThePointerTable)
{
    bindDevice(2, 1);
    std::vector<ShaderImage> list;
    // Widths grow with i, so list order is already placement order: images 0 to 63 fill the 64
    // slots and the last two find none. Only image 64 wraps, which tells the two table records
    // apart.
    for (int i = 0; i < 66; ++i)
        list.push_back(imageRecord(LDR_RGBA, i + 1, 1, static_cast<unsigned char>(i), i == 64));
    ASSERT_TRUE(textures().setImages(0, list.data(), list.size(), 0));

    EXPECT_EQ(textures().textureIndex(0, list[63]), 63);
    // Table indices start at 4096, above every slot number, and add the row: the first record is
    // 4096, the second 4097.
    EXPECT_EQ(textures().textureIndex(0, list[64]), 4096);
    EXPECT_EQ(textures().textureIndex(0, list[65]), 4097);
    EXPECT_EQ(textures().imageCounts()[LDR_RGBA], 66u);

    const std::vector<ImagePointerRecord> table = pointerTable(textures());
    ASSERT_EQ(table.size(), 2u);
    EXPECT_TRUE(pointsAtPixels(table[0], list[64].pixels));
    EXPECT_TRUE(pointsAtPixels(table[1], list[65].pixels));
    EXPECT_EQ(table[0].width, 65);
    EXPECT_EQ(table[0].height, 1);
    EXPECT_EQ(table[0].wrapX, 1);
    EXPECT_EQ(table[1].wrapX, 0);
    // Widths 1 to 66 add up to 2211 pixels, or 8844 bytes. The figure covers images in arrays as
    // well as those in linear memory.
    EXPECT_EQ(textures().imageTextureBytes(), 4u * (66 * 67 / 2));

    // With fewer images the table goes.
    list.resize(64);
    ASSERT_TRUE(textures().setImages(0, list.data(), list.size(), 0));
    EXPECT_TRUE(bindsNothing(textures().dataTextureBinding(20)));
    EXPECT_TRUE(textures().linearMemory(0, 20).empty());
    EXPECT_EQ(textures().deviceImageCount(), 64u);
}

TEST_F(DeviceDataTexturesTest, ImagesTheTexturesCannotHoldAreSkipped)
{
    bindDevice(5, 2);
    struct Case
    {
        ShaderImage record;
        const char* line; // null: skipped without a line
    };
    ShaderImage shortData = imageRecord(LDR_RGBA, 4, 4);
    // A 4 x 4 RGBA image needs 64 bytes, so this one is a single byte short.
    shortData.pixels = pixelsOf(63, 1);
    ShaderImage noPixels = imageRecord(LDR_RGBA, 4, 4);
    noPixels.pixels = nullptr;
    ShaderImage unknownType = imageRecord(LDR_MONO, 4, 4);
    unknownType.type = 7;
    // The expected lines name list positions, so the cases have to keep their order and stay ahead
    // of the fitting image.
    std::vector<Case> cases = {
        {shortData, nullptr},
        {noPixels, nullptr},
        {imageRecord(LDR_MONO, 65536, 1), "image 2 of 65536 x 1 pixels is skipped"},
        {imageRecord(LDR_MONO, 1, 70000), "image 3 of 1 x 70000 pixels is skipped"},
        {imageRecord(LDR_MONO, 0, 4), "image 4 of 0 x 4 pixels is skipped"},
        {unknownType, "image 5 has the unknown type 7"},
    };
    std::vector<ShaderImage> list;
    for (const Case& c : cases)
        list.push_back(c.record);
    // 65535 is the largest side allowed, one less than the third case. It is placed last to show
    // that skipped images neither end the pass nor use up slots.
    const ShaderImage fitting = imageRecord(LDR_MONO, 65535, 1);
    list.push_back(fitting);
    ASSERT_TRUE(textures().setImages(0, list.data(), list.size(), 0));

    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        // The comparison accepts notPlaced as well as noImage: what matters is that the kernels
        // get no usable index, not whether a record was made.
        EXPECT_GE(textures().textureIndex(0, cases[i].record), DeviceDataTextures::notPlaced) << i;
        if (cases[i].line != nullptr)
        {
            EXPECT_EQ(countLinesContaining(cases[i].line), 1) << cases[i].line;
        }
    }
    EXPECT_EQ(textures().textureIndex(0, fitting), 0);
    EXPECT_EQ(textures().imageCounts(), (std::array<std::uint32_t, 4>{0, 1, 0, 0}));
    EXPECT_EQ(textures().deviceImageCount(), 1u);
}

TEST_F(DeviceDataTexturesTest, RunningOutOfDeviceMemoryWithoutOutOfCoreFails)
{
    // The large image needs 262144 bytes of a 65536-byte device, while the small one needs 256.
    // Smallest first means the small one is already in its slot when the shortage comes, and it
    // stays there although the call returns false.
    bindDevice(5, 2, 64 * 1024);
    const std::vector<ShaderImage> list = {imageRecord(LDR_RGBA, 256, 256, 1), imageRecord(LDR_RGBA, 8, 8, 2)};
    EXPECT_FALSE(textures().setImages(0, list.data(), list.size(), 0));
    EXPECT_EQ(textures().textureIndex(0, list[1]), 0) << "placed before the shortage";
    EXPECT_GE(textures().textureIndex(0, list[0]), DeviceDataTextures::notPlaced);
    EXPECT_EQ(textures().imageCounts(), (std::array<std::uint32_t, 4>{1, 0, 0, 0}));
}

TEST_F(DeviceDataTexturesTest, WhenTheBudgetIsSpentImagesAreReadFromHostMemory)
{
    OutOfCorePreferences::set({true, 0.0f, 1e9f});
    bindDevice(5, 2, 64 * 1024);
    const std::vector<ShaderImage> list = {imageRecord(LDR_RGBA, 256, 256, 1), imageRecord(LDR_RGBA, 8, 8, 2)};
    ASSERT_TRUE(textures().setImages(0, list.data(), list.size(), 0));

    EXPECT_EQ(textures().textureIndex(0, list[1]), 0);
    EXPECT_EQ(textures().textureIndex(0, list[0]), 4096);
    const std::vector<ImagePointerRecord> table = pointerTable(textures());
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].address, reinterpret_cast<std::uintptr_t>(list[0].pixels->data())) << "read in place";
    EXPECT_EQ(table[0].width, 256);
    EXPECT_EQ(textures().imageCounts()[LDR_RGBA], 2u);
    EXPECT_EQ(textures().outOfCoreBytes(), 256u * 256 * 4);
    EXPECT_EQ(outOfCoreMemoryUsed(), 256u * 256 * 4);
    EXPECT_EQ(textures().imageTextureBytes(), 8u * 8 * 4);

    // A reserve the device cannot keep free sends even the small image out of core.
    ASSERT_TRUE(textures().setImages(0, list.data(), list.size(), 1u << 20));
    EXPECT_EQ(textures().textureIndex(0, list[1]), 4096);
    EXPECT_EQ(textures().textureIndex(0, list[0]), 4097);
    EXPECT_EQ(textures().imageTextureBytes(), 0u);

    EXPECT_TRUE(textures().releaseImages(0));
    // The figure of outOfCoreMemoryUsed is kept outside this object, so releasing the images has
    // to give their host bytes back there as well.
    EXPECT_EQ(outOfCoreMemoryUsed(), 0u);
}

TEST_F(DeviceDataTexturesTest, ListedImagesKeepTheirStorageFromCallToCall)
{
    bindDevice(5, 2);
    const std::vector<ShaderImage> list = {imageRecord(LDR_RGBA, 4, 4, 1), imageRecord(LDR_RGBA, 8, 8, 2)};
    ASSERT_TRUE(textures().setImages(0, list.data(), list.size(), 0));
    cudaStandIn::clearLogs();
    // The records carry the same pixel arrays and are found again by key. Slots are still assigned
    // afresh, because a changed list can shift them.
    ASSERT_TRUE(textures().setImages(0, list.data(), list.size(), 0));
    EXPECT_THAT(cudaStandIn::calls("cuArrayCreate"), IsEmpty());
    EXPECT_THAT(cudaStandIn::calls("cuMemcpy2D"), IsEmpty());
    EXPECT_EQ(cudaStandIn::calls("cuTexRefSetArray").size(), 2u) << "only the bindings are renewed";

    // The small image leaves: the large one moves to slot 0 without a new upload.
    ASSERT_TRUE(textures().setImages(0, &list[1], 1, 0));
    EXPECT_EQ(textures().textureIndex(0, list[1]), 0);
    // No context uses the small image any more, so its record is gone and the answer is noImage.
    // The log, last cleared before the second call, shows that one array was destroyed.
    EXPECT_EQ(textures().textureIndex(0, list[0]), DeviceDataTextures::noImage);
    EXPECT_EQ(cudaStandIn::calls("cuArrayDestroy").size(), 1u);
    EXPECT_THAT(cudaStandIn::calls("cuArrayCreate"), IsEmpty());
    EXPECT_TRUE(bindsNothing(textures().imageTextureBinding(LDR_RGBA, 1)));
}

TEST_F(DeviceDataTexturesTest, EachContextShowsItsOwnImages)
{
    bindDevice(5, 2);
    const ShaderImage scene = imageRecord(LDR_RGBA, 4, 4, 1);
    const ShaderImage preview = imageRecord(LDR_RGBA, 2, 2, 2);
    // Both lists hold this record with the same pixel array, so it is one device image with an
    // index for each context: three images in all, not four.
    const ShaderImage both = imageRecord(LDR_MONO, 4, 4, 3);
    const std::vector<ShaderImage> sceneList = {scene, both};
    const std::vector<ShaderImage> previewList = {preview, both};
    ASSERT_TRUE(textures().setImages(0, sceneList.data(), sceneList.size(), 0));
    const CUtexref_st& rgbaSlot = driverSide(textures().imageTextureBinding(LDR_RGBA, 0));
    const CUarray sceneArray = rgbaSlot.array;

    // Context 0 is active, so the preview's array is uploaded without being bound, although both
    // contexts want slot 0 of LDR_RGBA.
    ASSERT_TRUE(textures().setImages(1, previewList.data(), previewList.size(), 0));
    EXPECT_EQ(rgbaSlot.array, sceneArray) << "the scene keeps rendering with its own image";
    EXPECT_EQ(textures().imageCounts()[LDR_RGBA], 1u) << "statistics count context 0";
    EXPECT_EQ(textures().deviceImageCount(), 3u) << "the shared image is held once";

    ASSERT_TRUE(textures().activateDataContext(1));
    EXPECT_NE(rgbaSlot.array, sceneArray);
    EXPECT_NE(rgbaSlot.array, nullptr);
    ASSERT_TRUE(textures().activateDataContext(0));
    EXPECT_EQ(rgbaSlot.array, sceneArray);

    // Releasing a context clears its indices and frees just the images that no context needs any
    // longer. The mono image is still indexed by context 0, so its array and its binding have to
    // survive.
    EXPECT_TRUE(textures().releaseImages(1));
    EXPECT_EQ(textures().deviceImageCount(), 2u);
    EXPECT_EQ(textures().textureIndex(0, both), 0) << "still used by the scene";
    EXPECT_EQ(driverSide(textures().imageTextureBinding(LDR_MONO, 0)).binding, CUtexref_st::Binding::Array);
}

TEST_F(DeviceDataTexturesTest, MappingWritesEachLinkedImagesIndex)
{
    bindDevice(2, 1);
    std::vector<ShaderImage> list;
    for (int i = 0; i < 65; ++i)
        list.push_back(imageRecord(LDR_RGBA, i + 1, 1, static_cast<unsigned char>(i)));
    ASSERT_TRUE(textures().setImages(0, list.data(), list.size(), 0));
    // Added after setImages, so its type has free slots but the device holds no such image.
    list.push_back(imageRecord(LDR_MONO, 2, 2)); // never placed
    ShaderImage empty;
    list.push_back(empty);

    std::vector<ShaderNode> nodes(6);
    // Each link is {node, image}. Nodes run from 0 to 5 and images from 0 to 66, so the last two
    // links each lie one past a range; the others get slot 3, table index 4096, and twice noImage.
    const std::vector<ImageLink> links = {{0, 3}, {1, 64}, {2, 65}, {3, 66}, {6, 0}, {4, 67}};
    textures().mapImageIndices(0, list.data(), list.size(), links.data(), links.size(), nodes.data(), nodes.size());
    EXPECT_EQ(nodes[0].word[1], 3);
    EXPECT_EQ(nodes[1].word[1], 4096);
    EXPECT_EQ(nodes[2].word[1], DeviceDataTextures::noImage);
    EXPECT_EQ(nodes[3].word[1], DeviceDataTextures::noImage);
    EXPECT_EQ(nodes[4].word[1], ShaderNode().word[1]) << "its link points past the images";
    EXPECT_EQ(countLinesContaining("image link 4 (node 6, image 0) lies outside"), 1);
    EXPECT_EQ(countLinesContaining("image link 5 (node 4, image 67) lies outside"), 1);
    EXPECT_EQ(nodes[0].word[0], ShaderNode().word[0]) << "only operand 1 is written";

    // Mapping for the other context overwrites the earlier 3. Leaving it would make the node read
    // whatever image the preview shows in that slot.
    textures().mapImageIndices(1, list.data(), list.size(), links.data(), 2, nodes.data(), nodes.size());
    EXPECT_EQ(nodes[0].word[1], DeviceDataTextures::noImage) << "not placed in the preview context";
}

TEST_F(DeviceDataTexturesTest, TwoDevicesShareOneHalfCopyOfAnHdrImage)
{
    cudaStandIn::setDevices({deviceOfModel(0, 5, 2), deviceOfModel(1, 5, 2)});
    const std::vector<float> values = {1.0f, 0.5f, -2.0f, 0.0f, 65504.0f, 0.25f, 3.0f, 1.0f};
    ShaderImage record;
    record.type = HDR_RGBA;
    record.size = {2, 1};
    record.pixels = floatPixels(values);
    HalfFloatImageCache& cache = HalfFloatImageCache::shared();
    // The cache is shared by the whole process and earlier tests may have used it, so conversions
    // are compared with this starting count.
    const std::size_t conversions = cache.conversionCount();

    TexturedDevice first(52, 0, 0);
    ASSERT_TRUE(first.ready);
    ASSERT_TRUE(first.textures.setImages(0, &record, 1, 0));
    EXPECT_EQ(cache.useCount(record.pixels), 1);

    // The second device gets its own thread, since its context must be current on the thread that
    // uses it and the first device's context is current here.
    std::thread secondThread([&] {
        TexturedDevice second(52, 1, 1);
        ASSERT_TRUE(second.ready);
        ASSERT_TRUE(second.textures.setImages(0, &record, 1, 0));
        EXPECT_EQ(second.textures.textureIndex(0, record), 0);
        EXPECT_EQ(cache.useCount(record.pixels), 2);
        // Two pixels of four half floats make 16 bytes, against 32 bytes in the source.
        EXPECT_EQ(second.textures.imageTextureBytes(), 2u * 8);
        EXPECT_TRUE(second.textures.releaseImages(0));
        second.textures.forgetTextures();
    });
    secondThread.join();
    EXPECT_EQ(cache.conversionCount(), conversions + 1) << "converted once";
    EXPECT_EQ(cache.useCount(record.pixels), 1);

    // The half values as IEEE binary16 bit patterns.
    {
        // This lease counts as a use for as long as the block lasts. It has to end before the last
        // check, which expects no users once the first device releases the image.
        HalfFloatImageCache::Lease lease = cache.lease(record.pixels);
        ASSERT_EQ(lease.pixels()->size(), values.size() * 2);
        std::vector<std::uint16_t> bits(values.size());
        std::memcpy(bits.data(), lease.pixels()->data(), lease.pixels()->size());
        // Worked through for three values: 0.5 is 0x3800, -2 sets the sign bit and gives 0xC000,
        // and 65504 is 0x7BFF, the largest finite half, so it must not turn into infinity.
        EXPECT_THAT(bits, ElementsAre(0x3C00, 0x3800, 0xC000, 0x0000, 0x7BFF, 0x3400, 0x4200, 0x3C00));
    }
    EXPECT_TRUE(first.textures.releaseImages(0));
    EXPECT_EQ(cache.useCount(record.pixels), 0);
}

TEST_F(DeviceDataTexturesTest, MemoryFiguresCountBothContexts)
{
    bindDevice(5, 2);
    const std::vector<unsigned char> bytes(1000, 1);
    ASSERT_TRUE(textures().setDataTexture(0, 0, bytes.data(), 400));   // runtime, shared
    ASSERT_TRUE(textures().setDataTexture(0, 21, bytes.data(), 100));  // runtime
    ASSERT_TRUE(textures().setDataTexture(1, 24, bytes.data(), 40));   // runtime
    ASSERT_TRUE(textures().setDataTexture(0, 1, bytes.data(), 160));   // geometry
    ASSERT_TRUE(textures().setDataTexture(1, 10, bytes.data(), 80));   // geometry
    ASSERT_TRUE(textures().setDataTexture(0, 11, bytes.data(), 800));  // nodes
    ASSERT_TRUE(textures().setDataTexture(1, 18, bytes.data(), 20));   // nodes
    // One height still takes a full row of 32768 two-byte texels, so the figure grows by the row's
    // pitch and not by 2 bytes.
    ASSERT_TRUE(textures().setDataTexture(0, 7, bytes.data(), 2));     // geometry: one pitched row
    const std::uint64_t pitchedRow = driverSide(textures().dataTextureBinding(7)).pitch;
    EXPECT_GE(pitchedRow, 2u * 32768);
    // The groups add up over both contexts: 400 + 100 + 40 = 540, then 160 + 80 = 240 plus the
    // pitched row, then 800 + 20 = 820.
    EXPECT_EQ(textures().runtimeDataBytes(), 540u);
    EXPECT_EQ(textures().geometryBytes(), 240u + pitchedRow);
    EXPECT_EQ(textures().nodeBytes(), 820u);
    EXPECT_EQ(textures().imageTextureBytes(), 0u);
}

TEST_F(DeviceDataTexturesTest, TheFirstShortageLetsGoOfStorageKeptForLargerImages)
{
    OutOfCorePreferences::set({true, 0.0f, 1e9f});
    bindDevice(5, 2, 64 * 1024);
    const ShaderImage large = imageRecord(LDR_RGBA, 100, 100, 1); // 40000 bytes
    ASSERT_TRUE(textures().setImages(0, &large, 1, 0));
    EXPECT_EQ(textures().textureIndex(0, large), 0);

    // The smaller newcomer only fits once the large image's array is gone; the large one then
    // goes out of core.
    const std::vector<ShaderImage> list = {large, imageRecord(LDR_RGBA, 80, 80, 2)}; // 25600 bytes
    // The two images need 65600 bytes together, 64 more than the device's 65536. The smaller is
    // placed first, so the larger one's kept array is destroyed for it; afterwards 39936 bytes are
    // left, too few for 40000, and the larger image moves to host memory.
    ASSERT_TRUE(textures().setImages(0, list.data(), list.size(), 0));
    EXPECT_EQ(textures().textureIndex(0, list[1]), 0);
    EXPECT_EQ(textures().textureIndex(0, large), 4096);
    EXPECT_EQ(textures().imageTextureBytes(), 25600u);
    EXPECT_EQ(textures().outOfCoreBytes(), 40000u);
    EXPECT_EQ(cudaStandIn::calls("cuArrayDestroy").size(), 1u);
}

TEST_F(DeviceDataTexturesTest, AFailedPlacementEndsThePassAndLeavesNothingBehind)
{
    struct Case
    {
        const char* call;
        CUresult code;
    };
    const Case cases[] = {
        {"cuArrayCreate", CUDA_ERROR_INVALID_VALUE},
        {"cuMemcpy2D", CUDA_ERROR_INVALID_VALUE},
        {"cuTexRefSetArray", CUDA_ERROR_INVALID_VALUE},
        {"cuMemAlloc", CUDA_ERROR_OUT_OF_MEMORY},
    };
    // This model has 64 RGBA slots, so the 65th image needs the pointer table. A 5.2 device would
    // hold all 65 in slots and never reach that path.
    bindDevice(2, 1);
    std::vector<ShaderImage> list;
    for (int i = 0; i < 65; ++i)
        list.push_back(imageRecord(LDR_RGBA, i + 1, 1, static_cast<unsigned char>(i)));
    for (const Case& c : cases)
    {
        // The smallest image's array or binding fails; the pointer table's memory fails last.
        cudaStandIn::failCall(c.call, 1, c.code);
        EXPECT_FALSE(textures().setImages(0, list.data(), list.size(), 0)) << c.call;
        cudaStandIn::clearFaults();
        // Images in slots use arrays, so the first cuMemAlloc comes with image 64; the other three
        // calls fail for image 0, the smallest. The image checked is the one whose placement was
        // interrupted, and it must not keep a usable index.
        EXPECT_GE(textures().textureIndex(0, list[std::string(c.call) == "cuMemAlloc" ? 64 : 0]),
                  DeviceDataTextures::notPlaced)
            << c.call;
        // A release has to succeed after a pass that stopped halfway. It also empties the device,
        // so the next case creates its arrays anew and reaches the call that is to fail.
        EXPECT_TRUE(textures().releaseImages(0));
    }
}
