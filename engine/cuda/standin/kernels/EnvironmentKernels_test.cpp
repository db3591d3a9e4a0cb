// The environment kernels build the sampling table of a texture environment as an independent
// computation of the same distribution does; black environments give a uniform table, and the
// sampler chooses cells as often as the table says.
#include "cuda/standin/kernels/EnvironmentTable.h"
#include "cuda/standin/kernels/TextureKernelTestSupport.h"

#include <cmath>
#include <random>

namespace environmentKernelsTest {

using namespace textureKernelTest;
namespace table = cudaStandIn::environmentTable;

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
        if (cell % width == 0)
            d.rows.push_back(total > 0 ? before / total : double(cell / width) / height);
        d.cells.push_back(total > 0 ? before / total : double(cell) / double(weights.size()));
        before += weights[cell];
    }
    return d;
}

// Exclusive prefix sum of count floats at data, in place, with the scan kernels.
bool prefixSum(CudaDevice& device, std::uint64_t data, std::uint64_t count)
{
    KernelEntry scan{"do_cumsum_scan_blocks", "cumsum_scan"}, offsets{"do_cumsum_add_offsets", "cumsum_offs"};
    const std::uint64_t blocks = (count + 255) / 256;
    DeviceMemory sums;
    if (!device.initKernel(scan) || !device.initKernel(offsets) ||
        !device.uploadMemory(sums, nullptr, (blocks + 255) / 256 * 256 * 4))
        return false;
    std::uint64_t sumsAddress = sums.ptr;
    void* arguments[] = {&sumsAddress, &data};
    const bool done = device.launchKernel(scan, std::uint32_t(blocks), 128, 1024, arguments, true) &&
                      (count <= 256 || (prefixSum(device, sums.ptr, blocks) &&
                                        device.launchKernel(offsets, std::uint32_t(blocks), 128, 0, arguments, true)));
    device.freeMemory(sums);
    return done;
}

// The environment table launches with the shapes the kernel set uses.
bool buildTable(CudaDevice& device, std::uint32_t width, std::uint32_t height, DeviceMemory& memory)
{
    KernelEntry sample{"sampleForEnvironmentCdf", "envSample"};
    KernelEntry marginal{"fillMarginalEnvironmentCdf", "envMarginal"};
    KernelEntry normalise{"normalizeEnvironmentCdf", "envNorm"};
    if (!device.initKernel(sample) || !device.initKernel(marginal) || !device.initKernel(normalise))
        return false;
    const std::uint32_t gridX = (width + 15) / 16, gridY = (height + 15) / 16;
    const std::uint64_t cells = std::uint64_t{width} * height;
    void* sampleArguments[] = {&memory};
    float weight = 0, prefix = 0;
    if (!device.launchKernel2D(sample, gridX, gridY, 16, 16, 0, sampleArguments, true) ||
        !device.copyMemory(&weight, memory, false, 4 * (height + cells - 1), 4) ||
        !prefixSum(device, memory.ptr + 4 * height, cells) ||
        !device.copyMemory(&prefix, memory, false, 4 * (height + cells - 1), 4))
        return false;
    float total = prefix + weight;
    void* arguments[] = {&memory, &total};
    return device.launchKernel(marginal, (height + 255) / 256, 256, 0, arguments, true) &&
           device.launchKernel2D(normalise, gridX, gridY, 16, 16, 0, arguments, true);
}

class EnvironmentKernelsTest : public TextureKernelTest
{
protected:
    void SetUp() override
    {
        TextureKernelTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(bound->device.initGlobal(environmentGlobal));
    }

    bool setEnvironment(std::uint16_t shaderIndex, std::uint32_t width, std::uint32_t height)
    {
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
        const bool built = setEnvironment(shaderIndex, width, height) &&
                           bound->device.uploadMemory(memory, nullptr, values.size() * 4) &&
                           buildTable(bound->device, width, height, memory) &&
                           bound->device.copyMemory(values.data(), memory, false);
        bound->device.freeMemory(memory);
        return built ? values : std::vector<float>();
    }

    // A texture environment of an HDR image with a spherical projection, compiled.
    std::uint16_t compileEnvironment(ShaderSystem& system, int width, int height, const std::vector<float>& rgba)
    {
        Node* image = scene.image(NT_TEX_IMAGE, HDR_RGBA, width, height, pixelBytes(rgba.data(), rgba.size() * 4));
        image->pin(P_PROJECTION).createNode(NT_PROJ_SPHERICAL, 0, "", false, true, Vec2f{0.0f, 0.0f});
        Node* environment = scene.make(NT_ENV_TEXTURE);
        environment->pin(P_TEXTURE).connectTo(image, 0);
        environment->pin(P_POWER).writeFloat(2.0f, 0);
        system.compileEnvironment(environment);
        return system.environmentIndex();
    }

    ModuleGlobal environmentGlobal{"cu_environment", "environment data"};
};

// Pixels of an RGBA float image that differ in every channel, some black.
std::vector<float> testPixels(int width, int height)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, 64);
    std::vector<float> rgba;
    for (int p = 0; p < width * height; ++p)
    {
        const bool black = p % 7 == 3;
        for (int c = 0; c < 3; ++c)
            rgba.push_back(black ? 0.0f : float(pick(random)) / 16.0f);
        rgba.push_back(1.0f);
    }
    return rgba;
}

void expectTable(const std::vector<float>& values, const Distribution& expected, std::uint32_t height,
                 const char* what)
{
    ASSERT_GE(values.size(), height + expected.cells.size()) << what;
    for (std::uint32_t j = 0; j < height; ++j)
        EXPECT_NEAR(values[j], expected.rows[j], 2e-6) << what << " row " << j;
    for (std::size_t k = 0; k < expected.cells.size(); ++k)
        EXPECT_NEAR(values[height + k], expected.cells[k], 2e-6) << what << " cell " << k;
}

} // namespace environmentKernelsTest

using namespace environmentKernelsTest;

TEST_F(EnvironmentKernelsTest, TableOfAnImageEnvironmentIsTheDistributionOfItsWeightedPixels)
{
    // Sizes whose rows cross the 16 x 16 blocks and whose cells cross blocks of 256.
    const struct
    {
        std::uint32_t width, height;
    } sizes[] = {{8, 4}, {40, 9}};
    for (const auto& size : sizes)
    {
        ShaderSystem system;
        const std::vector<float> rgba = testPixels(int(size.width), int(size.height));
        const std::uint16_t environment = compileEnvironment(system, int(size.width), int(size.height), rgba);
        const ShaderData data = system.snapshot();
        TextureBench bench(bound->device);
        ASSERT_TRUE(bench.place(data, 0, Placement::Slot));
        ASSERT_TRUE(bench.upload(data));
        const std::vector<float> values = tableOf(environment, size.width, size.height);

        // Independently: every table cell sits on one pixel's centre; its weight is the pixel's
        // luminance times the power, times the cosine of the cell's elevation.
        std::vector<double> weights;
        for (std::uint32_t j = 0; j < size.height; ++j)
            for (std::uint32_t i = 0; i < size.width; ++i)
            {
                const float* p = &rgba[4 * (j * size.width + i)];
                const double luminance = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
                const double elevation = ((j + 0.5) / size.height - 0.5) * M_PI;
                weights.push_back(2.0 * luminance * std::cos(elevation));
            }
        expectTable(values, distributionOf(weights, size.width, size.height), size.height,
                    std::to_string(size.width).c_str());
    }
}

TEST_F(EnvironmentKernelsTest, BlackEnvironmentsGiveAUniformTable)
{
    ShaderSystem system;
    const std::uint32_t width = 20, height = 15;
    const std::uint16_t blackImage =
        compileEnvironment(system, int(width), int(height), std::vector<float>(width * height * 4, 0.0f));
    const ShaderData data = system.snapshot();
    TextureBench bench(bound->device);
    ASSERT_TRUE(bench.place(data, 0, Placement::Slot));
    ASSERT_TRUE(bench.upload(data));
    const Distribution uniform = distributionOf(std::vector<double>(width * height, 0.0), width, height);
    expectTable(tableOf(0xFFFF, width, height), uniform, height, "no environment");
    expectTable(tableOf(blackImage, width, height), uniform, height, "a black image");
}

TEST_F(EnvironmentKernelsTest, ATableLargerThanItsMemoryFailsTheLaunch)
{
    DeviceMemory memory;
    ASSERT_TRUE(bound->device.uploadMemory(memory, nullptr, table::floatCount(16, 16) * 4));
    ASSERT_TRUE(setEnvironment(0xFFFF, 16, 17));
    KernelEntry sample{"sampleForEnvironmentCdf", "envSample"};
    ASSERT_TRUE(bound->device.initKernel(sample));
    void* arguments[] = {&memory};
    EXPECT_FALSE(bound->device.launchKernel2D(sample, 1, 2, 16, 16, 0, arguments, true));
    bound->device.freeMemory(memory);
}

TEST(EnvironmentTableSampling, ChoosesEveryCellAsOftenAsItsProbability)
{
    const std::uint32_t width = 5, height = 4;
    std::vector<double> weights;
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
            const table::Sample s = table::sample(values.data(), width, height, (a + 0.5f) / steps, (b + 0.5f) / steps);
            ASSERT_LT(s.column, width);
            ASSERT_LT(s.row, height);
            const std::size_t cell = s.row * width + s.column;
            EXPECT_NEAR(s.probability, weights[cell] / total, 1e-6);
            ++chosen[cell];
        }
    for (std::size_t cell = 0; cell < weights.size(); ++cell)
        EXPECT_NEAR(chosen[cell] / double(steps * steps), weights[cell] / total, 2.0 / steps) << cell;
}
