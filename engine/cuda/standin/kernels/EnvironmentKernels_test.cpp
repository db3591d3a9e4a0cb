// The environment kernels build the sampling table of a texture environment as an independent
// computation of the same distribution does; black environments give a uniform table, and the
// sampler chooses cells as often as the table says.
#include "cuda/DeviceDataTextures.h"
#include "cuda/KernelSetTestSupport.h"
#include "cuda/standin/kernels/EnvironmentTable.h"
#include "cuda/standin/kernels/TextureKernelTestSupport.h"

#include <cmath>
#include <random>

namespace environmentKernelsTest {

using namespace textureKernelTest;
namespace table = cudaStandIn::environmentTable;

// Both lists are exclusive running sums: they start at 0 and leave out the final 1. Cells run row
// by row through the whole table without restarting, so rows[j] equals cells[j * width].
struct Distribution
{
    std::vector<double> rows;  // probability of the rows below
    std::vector<double> cells; // probability of the cells before
};

// The table's distribution from cell weights, in double precision.
Distribution distributionOf(const std::vector<double>& weights, std::uint32_t width, std::uint32_t height)
{
    double total = 0.0;
    for (double w : weights)
        total += w;
    Distribution d;
    double before = 0.0;
    for (std::size_t cell = 0; cell < weights.size(); ++cell)
    {
        // Weights 1, 3, 0, 4 at width 2 total 8 and give cells 0, 0.125, 0.5, 0.5 and rows 0, 0.5.
        // A total of 0 falls back to even steps, as the marginal and normalising kernels do.
        if (cell % width == 0)
            d.rows.push_back(total > 0 ? before / total : double(cell / width) / height);
        d.cells.push_back(total > 0 ? before / total : double(cell) / double(weights.size()));
        before += weights[cell];
    }
    return d;
}

// The environment image that the device places: 8-bit RGBA.
constexpr std::uint32_t placedWidth = 24, placedHeight = 12;
std::vector<unsigned char> placedPixels()
{
    std::vector<unsigned char> rgba;
    // The bytes repeat only after 251, which is no multiple of the 96 bytes in a row, so a swapped
    // row or channel would change the table. Alpha varies as well, though pixelWeights() does not
    // read it.
    for (std::uint32_t p = 0; p < placedWidth * placedHeight * 4; ++p)
        rgba.push_back(static_cast<unsigned char>(p * 37 % 251));
    return rgba;
}

// Cell weights of an environment of power 2 whose table cells sit on its pixels' centres: the
// pixel's luminance times the cosine of the cell's elevation.
std::vector<double> pixelWeights(const std::vector<float>& rgba, std::uint32_t width, std::uint32_t height)
{
    std::vector<double> weights;
    for (std::uint32_t j = 0; j < height; ++j)
        for (std::uint32_t i = 0; i < width; ++i)
        {
            const float* p = &rgba[4 * (j * width + i)];
            const double luminance = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
            // Taken at the row's centre, so the cosine never reaches 0 at the poles: row 0 of 4
            // lies at -0.375 π and weighs about 0.38.
            const double elevation = ((j + 0.5) / height - 0.5) * M_PI;
            // The factor 2 is the power compileEnvironment() writes. It cancels when
            // distributionOf() divides by the total.
            weights.push_back(2.0 * luminance * std::cos(elevation));
        }
    return weights;
}

// One array of a program into the data texture of that index.
template <typename T>
bool upload(DeviceDataTextures& textures, int index, const VersionedRef<RefVector<T>>& array)
{
    // An array the program does not have counts as success and leaves its texture unbound.
    return !array.ref || textures.setDataTexture(0, index, array.ref->data(), array.ref->size() * sizeof(T));
}

// Keeps a kernel set bound to the current device and builds environment tables through it. The set
// and the handle of the environment global belong to one device, so both are made anew whenever a
// test changes the device.
class EnvironmentKernelsTest : public TextureKernelTest
{
protected:
    void SetUp() override
    {
        TextureKernelTest::SetUp();
        // A fatal assertion in the base only returns from its own SetUp, so the failure has to be
        // checked before the device is used.
        if (!HasFatalFailure())
            bindKernelSet();
    }

    void TearDown() override
    {
        // The set was made on the base's device, so it goes before the base tears down.
        set.reset();
        // Preferences set by a test would otherwise carry over into the next one.
        OutOfCorePreferences::set({});
        TextureKernelTest::TearDown();
    }

    void bindKernelSet()
    {
        set = std::make_unique<CudaKernelSet>(bound->device, owner);
        ASSERT_TRUE(set->bind());
        ASSERT_TRUE(bound->device.initGlobal(environmentGlobal));
    }

    // Replaces the device by one of another compute model.
    void bindDevice(std::uint32_t model)
    {
        // The set goes before its device, and the old device before the configuration is replaced;
        // the new BoundDevice then starts from the new configuration.
        set.reset();
        bound.reset();
        cudaStandIn::DeviceConfig config = cudaStandIn::defaultDevice();
        // The model holds both digits: 52 becomes major 5 and minor 2.
        config.computeMajor = int(model / 10);
        config.computeMinor = int(model % 10);
        cudaStandIn::setDevices({config});
        bound = std::make_unique<cudaTest::BoundDevice>();
        ASSERT_TRUE(bound->bindAndLoad(cudaStandIn::encodeModuleDescriptor({model, 0})));
        bindKernelSet();
    }

    bool setEnvironment(std::uint16_t shaderIndex, std::uint32_t width, std::uint32_t height)
    {
        // The index takes bytes 0 and 1, width starts at byte 4 and height at byte 8; the two
        // bytes between stay zero.
        unsigned char record[12] = {};
        std::memcpy(record, &shaderIndex, 2);
        std::memcpy(record + 4, &width, 4);
        std::memcpy(record + 8, &height, 4);
        return bound->device.uploadGlobal(environmentGlobal, record, sizeof record);
    }

    // Builds the table of the environment with the program's images in place; empty on failure.
    std::vector<float> tableOf(std::uint16_t shaderIndex, std::uint32_t width, std::uint32_t height)
    {
        std::vector<float> values(table::floatCount(width, height));
        DeviceMemory memory;
        // The order matters: the kernels read width and height from the global, and the launch
        // needs the memory that the copy then reads back. The first failure skips the remaining
        // steps, and the memory is freed either way.
        const bool built = setEnvironment(shaderIndex, width, height) &&
                           bound->device.uploadMemory(memory, nullptr, values.size() * 4) &&
                           set->launchEnvironmentCdf(width, height, memory) &&
                           bound->device.copyMemory(values.data(), memory, false);
        bound->device.freeMemory(memory);
        // An empty result fails the size assertion in expectTable(), so a failed build cannot pass
        // as a table.
        return built ? values : std::vector<float>();
    }

    // A texture environment of an image with a spherical projection and power 2, compiled.
    std::uint16_t compileEnvironment(ShaderSystem& system, ImageType type, int width, int height, const Pixels& pixels)
    {
        Node* image = scene.image(NT_TEX_IMAGE, type, width, height, pixels);
        image->pin(P_PROJECTION).createNode(NT_PROJ_SPHERICAL, 0, "", false, true, Vec2f{0.0f, 0.0f});
        Node* environment = scene.make(NT_ENV_TEXTURE);
        environment->pin(P_TEXTURE).connectTo(image, 0);
        environment->pin(P_POWER).writeFloat(2.0f, 0);
        system.compileEnvironment(environment);
        return system.environmentIndex();
    }

    // The table of an environment of an 8-bit image that a device of the model places among
    // `others` smaller images, with the memory reserve of the placement.
    struct PlacedTable
    {
        // Stays empty when placing the images, uploading the arrays or building the table fails.
        std::vector<float> values;
        std::uint16_t textureIndex = 0;
        std::uint64_t outOfCoreBytes = 0;
    };
    PlacedTable placedTable(std::uint32_t model, int others, std::uint64_t reserve)
    {
        // The device comes first, because the textures and the table below are made on it.
        bindDevice(model);
        PlacedTable placed;
        ShaderSystem system;
        // The fillers are compiled before the environment's image, so that they take slots first
        // and the environment's image is the last in the snapshot, where images.back() finds it.
        for (int k = 0; k < others; ++k)
        {
            const unsigned char pixel[4] = {static_cast<unsigned char>(k), 0, 0, 255};
            system.compileTexture(scene.image(NT_TEX_IMAGE, LDR_RGBA, 1, 1, pixelBytes(pixel, 4)), noneOperand);
        }
        const std::vector<unsigned char> rgba = placedPixels();
        const std::uint16_t environment =
            compileEnvironment(system, LDR_RGBA, int(placedWidth), int(placedHeight), pixelBytes(rgba.data(), rgba.size()));
        const ShaderData data = system.snapshot();
        const std::vector<ShaderImage>& images = *data.images.ref;
        // A copy, because mapImageIndices() gets the nodes as writable data; the snapshot stays as
        // it was compiled.
        std::vector<ShaderNode> nodes(data.shaderNodes.ref->begin(), data.shaderNodes.ref->end());
        DeviceDataTextures textures(bound->device, 0, model);
        if (textures.initTextures() && textures.setImages(0, images.data(), images.size(), reserve))
        {
            // Runs after setImages(), which decides the places, and before the nodes are uploaded,
            // so that the device gets the mapped nodes.
            textures.mapImageIndices(0, images.data(), images.size(), data.imageLinks.ref->data(),
                                     data.imageLinks.ref->size(), nodes.data(), nodes.size());
            if (textures.setDataTexture(0, 11, nodes.data(), nodes.size() * sizeof(ShaderNode)) &&
                upload(textures, 14, data.vec4Data) && upload(textures, 15, data.floatData) &&
                upload(textures, 16, data.matrixData))
                placed.values = tableOf(environment, placedWidth, placedHeight);
            // Both placement results are read before forgetTextures() below.
            placed.textureIndex = textures.textureIndex(0, images.back());
            placed.outOfCoreBytes = textures.outOfCoreBytes();
        }
        textures.forgetTextures();
        return placed;
    }

    kernelSetTest::StandInKernels standIns;
    kernelSetTest::StubRenderDevice owner;
    // Declared after the owner it was given, so it is destroyed first.
    std::unique_ptr<CudaKernelSet> set;
    ModuleGlobal environmentGlobal{"cu_environment", "environment data"};
};

// Pixels of an RGBA float image that differ in every channel, some black.
std::vector<float> testPixels(int width, int height)
{
    std::mt19937 random(7);
    // Sixteenths from 0 to 4 are exact in float and go past 1, beyond what an 8-bit image could
    // hold.
    std::uniform_int_distribution<int> pick(0, 64);
    std::vector<float> rgba;
    for (int p = 0; p < width * height; ++p)
    {
        // Pixels 3, 10, 17 and so on are black, which puts cells of zero weight, and so repeated
        // sums, into the table.
        const bool black = p % 7 == 3;
        for (int c = 0; c < 3; ++c)
            rgba.push_back(black ? 0.0f : float(pick(random)) / 16.0f);
        rgba.push_back(1.0f);
    }
    return rgba;
}

// Compares the row sums, which come first, and then the cell sums, which start at index height.
// The tolerance leaves room for single precision in the kernels against double here.
void expectTable(const std::vector<float>& values, const Distribution& expected, std::uint32_t height,
                 const char* what)
{
    // The table may be longer than rows and cells because it is padded for the prefix sum; the
    // padding is not compared. The assertion also protects the indexing below.
    ASSERT_GE(values.size(), height + expected.cells.size()) << what;
    for (std::uint32_t j = 0; j < height; ++j)
        EXPECT_NEAR(values[j], expected.rows[j], 2e-6) << what << " row " << j;
    for (std::size_t k = 0; k < expected.cells.size(); ++k)
        EXPECT_NEAR(values[height + k], expected.cells[k], 2e-6) << what << " cell " << k;
}

} // namespace environmentKernelsTest

using namespace environmentKernelsTest;

// Image and table have the same size, so each cell's direction meets a pixel's centre and the
// expected weights can be computed from the pixels without filtering.
TEST_F(EnvironmentKernelsTest, TableOfAnImageEnvironmentIsTheDistributionOfItsWeightedPixels)
{
    // Sizes whose rows cross the 16 x 16 blocks and whose cells cross blocks of 256.
    const struct
    {
        // 8 x 4 fits in a single block of threads. 40 x 9 needs three blocks across, the last only
        // partly used, and its 360 cells run into a second block of 256.
        std::uint32_t width, height;
    } sizes[] = {{8, 4}, {40, 9}};
    for (const auto& size : sizes)
    {
        ShaderSystem system;
        const std::vector<float> rgba = testPixels(int(size.width), int(size.height));
        const std::uint16_t environment = compileEnvironment(system, HDR_RGBA, int(size.width), int(size.height),
                                                              pixelBytes(rgba.data(), rgba.size() * 4));
        const ShaderData data = system.snapshot();
        TextureBench bench(bound->device);
        ASSERT_TRUE(bench.place(data, 0, Placement::Slot));
        ASSERT_TRUE(bench.upload(data));
        const std::vector<float> values = tableOf(environment, size.width, size.height);

        expectTable(values, distributionOf(pixelWeights(rgba, size.width, size.height), size.width, size.height),
                    size.height,
                    std::to_string(size.width).c_str());
    }
}

// Reaches a total of 0 in two ways: without an environment, and through an image that evaluates to
// black. Both must give even steps; at 20 x 15, row 3 and its first cell, number 60, both hold
// 0.2.
TEST_F(EnvironmentKernelsTest, BlackEnvironmentsGiveAUniformTable)
{
    ShaderSystem system;
    const std::uint32_t width = 20, height = 15;
    const std::vector<float> black(width * height * 4, 0.0f);
    const std::uint16_t blackImage =
        compileEnvironment(system, HDR_RGBA, int(width), int(height), pixelBytes(black.data(), black.size() * 4));
    const ShaderData data = system.snapshot();
    TextureBench bench(bound->device);
    ASSERT_TRUE(bench.place(data, 0, Placement::Slot));
    ASSERT_TRUE(bench.upload(data));
    const Distribution uniform = distributionOf(std::vector<double>(width * height, 0.0), width, height);
    expectTable(tableOf(0xFFFF, width, height), uniform, height, "no environment");
    expectTable(tableOf(blackImage, width, height), uniform, height, "a black image");
}

// The slot's table is checked against the computed distribution. The other placements must then
// equal it exactly, without a tolerance, so a difference in how the image is read shows up.
TEST_F(EnvironmentKernelsTest, TheDeviceGivesOneTableWhereverItPlacesTheImage)
{
    const PlacedTable inSlot = placedTable(52, 0, 0);
    EXPECT_EQ(inSlot.textureIndex, 0);
    const std::vector<unsigned char> bytes = placedPixels();
    std::vector<float> rgba;
    // Expects the device to read 8-bit channels as fractions, with 255 as 1.
    for (unsigned char byte : bytes)
        rgba.push_back(byte / 255.0f);
    expectTable(inSlot.values, distributionOf(pixelWeights(rgba, placedWidth, placedHeight), placedWidth, placedHeight),
                placedHeight, "in a slot");

    // A 2.1 device has 64 slots for 8-bit RGBA images: the 65th, the largest, goes to the
    // image pointer table.
    const PlacedTable inPointerTable = placedTable(21, 64, 0);
    EXPECT_EQ(inPointerTable.textureIndex, imagePointerBase);
    EXPECT_EQ(inPointerTable.outOfCoreBytes, 0u);
    EXPECT_EQ(inPointerTable.values, inSlot.values);

    // A reserve the device cannot keep free spends the budget: the image is read from host memory.
    OutOfCorePreferences::set({true, 0.0f, 1e9f});
    // The reserve is 2 to the power of 50 bytes. The model is the one used for the slot, so only
    // reserve and preferences differ from the first placement.
    const PlacedTable outOfCore = placedTable(52, 0, std::uint64_t{1} << 50);
    EXPECT_EQ(outOfCore.textureIndex, imagePointerBase);
    EXPECT_GT(outOfCore.outOfCoreBytes, 0u);
    EXPECT_EQ(outOfCore.values, inSlot.values);
}

// The memory is sized for 16 rows while the global announces 17. The kernel works out the length
// from the global, finds that the memory does not hold it and fails the launch instead of writing
// past the end.
TEST_F(EnvironmentKernelsTest, ATableLargerThanItsMemoryFailsTheLaunch)
{
    DeviceMemory memory;
    ASSERT_TRUE(bound->device.uploadMemory(memory, nullptr, table::floatCount(16, 16) * 4));
    ASSERT_TRUE(setEnvironment(0xFFFF, 16, 17));
    KernelEntry sample{"sampleForEnvironmentCdf", "envSample"};
    ASSERT_TRUE(bound->device.initKernel(sample));
    void* arguments[] = {&memory};
    // Two blocks of 16 x 16 are needed to cover row 17. The check is not fatal, so the memory is
    // still freed.
    EXPECT_FALSE(bound->device.launchKernel2D(sample, 1, 2, 16, 16, 0, arguments, true));
    bound->device.freeMemory(memory);
}

// Calls the table's sample function directly on the host, with a table filled by hand in the
// kernels' layout, so it needs neither device nor fixture.
TEST(EnvironmentTableSampling, ChoosesEveryCellAsOftenAsItsProbability)
{
    const std::uint32_t width = 5, height = 4;
    std::vector<double> weights;
    // Cells 2, 8 and 14 and the whole of row 2 weigh nothing; the others weigh 1 to 4, for a total
    // of 33. The rows then start at 0, 8/33, 19/33 and 19/33, so the search has to pass over an
    // empty row as well as empty cells.
    for (std::uint32_t cell = 0; cell < width * height; ++cell)
        weights.push_back(cell % 6 == 2 || cell / width == 2 ? 0.0 : 1.0 + cell % 4);
    const Distribution d = distributionOf(weights, width, height);
    std::vector<float> values(table::floatCount(width, height), 0.0f);
    for (std::uint32_t j = 0; j < height; ++j)
        values[j] = float(d.rows[j]);
    for (std::size_t k = 0; k < d.cells.size(); ++k)
        values[height + k] = float(d.cells[k]);

    double total = 0;
    for (double w : weights)
        total += w;
    // A stratified grid of number pairs: each cell is chosen in proportion to its probability.
    const int steps = 400;
    std::vector<int> chosen(weights.size(), 0);
    for (int a = 0; a < steps; ++a)
        for (int b = 0; b < steps; ++b)
        {
            // Midpoints of the steps keep both numbers strictly between 0 and 1.
            const table::Sample s = table::sample(values.data(), width, height, (a + 0.5f) / steps, (b + 0.5f) / steps);
            ASSERT_LT(s.column, width);
            ASSERT_LT(s.row, height);
            const std::size_t cell = s.row * width + s.column;
            // The reported probability is that of the cell in the whole table, row and column
            // together, not of the column within its row.
            EXPECT_NEAR(s.probability, weights[cell] / total, 1e-6);
            ++chosen[cell];
        }
    // The tolerance is 0.005, two steps of the grid, since an interval's edges can fall between
    // grid points. The smallest nonzero share, 1/33 or about 0.03, stays well above it.
    for (std::size_t cell = 0; cell < weights.size(); ++cell)
        EXPECT_NEAR(chosen[cell] / double(steps * steps), weights[cell] / total, 2.0 / steps) << cell;
}
