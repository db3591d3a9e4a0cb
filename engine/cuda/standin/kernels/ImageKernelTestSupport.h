#pragma once
// Test support for the image kernels: a device bound to the test thread with the 5.2 module
// loaded, memory that is freed when the test ends, and launches by entry name with the
// arguments packed as the host packs them.

#include "cuda/CudaDevice.h"
#include "cuda/CudaTestSupport.h"
#include "cuda/TextureReference.h"
#include "cuda/standin/ModuleDescriptor.h"
#include "cuda/standin/kernels/KernelFormats.h"
#include "render/CameraResponsePresets.h"
#include "render/ColourSystem.h"
#include "render/ImagerParams.h"
#include "render/ImagerSettingsData.h"
#include "render/KernelSettingsData.h"

#include <array>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace imageKernelTest {

// Linear RGB of the imager's colour system (preset 6) from CIE XYZ, as the tests expect it.
inline std::array<float, 3> matrixTimes(const std::array<float, 3>& xyz)
{
    const ColourSystem system(6);
    std::array<float, 3> rgb{};
    for (int r = 0; r < 3; ++r)
        rgb[r] = system.matrix[r * 3] * xyz[0] + system.matrix[r * 3 + 1] * xyz[1] + system.matrix[r * 3 + 2] * xyz[2];
    return rgb;
}

// Launch arguments as byte strings, in order.
class Arguments
{
public:
    template <typename T>
    Arguments& add(const T& value)
    {
        values.emplace_back(sizeof(T));
        std::memcpy(values.back().data(), &value, sizeof(T));
        return *this;
    }

    std::vector<void*> pointers()
    {
        std::vector<void*> result;
        for (auto& value : values)
            result.push_back(value.data());
        return result;
    }

private:
    std::vector<std::vector<unsigned char>> values;
};

// Imager values that change nothing: the tone mapping shows the colour matrix's RGB.
inline ImagerSettingsFields neutralImager()
{
    ImagerSettingsFields s;
    s.nodeType = 15;
    s.exposure = 1;
    s.gamma = 1;
    s.highlightCompression = 1;
    s.saturation = 1;
    s.hotpixelRemoval = 1;
    s.response = responseCurveId::LINEAR;
    s.whiteBalance[0] = s.whiteBalance[1] = s.whiteBalance[2] = 1;
    return s;
}

class ImageKernelTest : public cudaTest::DriverTest
{
protected:
    void SetUp() override
    {
        cudaTest::DriverTest::SetUp();
        ASSERT_TRUE(initCudaDriver());
        bound = std::make_unique<cudaTest::BoundDevice>();
        ASSERT_TRUE(bound->bindAndLoad(
            cudaStandIn::encodeModuleDescriptor({52, cudaStandIn::allOptionalEntries})));
    }

    void TearDown() override
    {
        for (auto& binding : bindings)
            device().unbindTexture(*binding, false);
        bindings.clear();
        for (DeviceMemory& memory : linear)
            device().freeMemory(memory);
        for (PitchedDeviceMemory& memory : pitched)
            device().freePitchedMemory(memory);
        for (DeviceArray& array : arrays)
            device().freeArray(array);
        arrays.clear();
        linear.clear();
        pitched.clear();
        bound.reset();
        cudaTest::DriverTest::TearDown();
    }

    CudaDevice& device() { return bound->device; }

    DeviceMemory allocate(std::uint64_t bytes)
    {
        DeviceMemory memory = device().allocMemory(bytes);
        if (!memory.empty())
        {
            device().clearMemory(memory);
            linear.push_back(memory);
        }
        return memory;
    }

    template <typename T>
    DeviceMemory upload(const std::vector<T>& values)
    {
        DeviceMemory memory = allocate(values.size() * sizeof(T));
        if (!memory.empty())
            device().copyMemory(const_cast<T*>(values.data()), memory, true);
        return memory;
    }

    template <typename T>
    std::vector<T> download(const DeviceMemory& memory)
    {
        std::vector<T> values(memory.size / sizeof(T));
        if (!device().copyMemory(values.data(), memory, false))
            values.clear();
        return values;
    }

    // A pitched buffer of width x height elements of T, filled row by row from values (when
    // given) and zero otherwise.
    template <typename T>
    PitchedDeviceMemory uploadPitched(std::uint32_t width, std::uint32_t height, const std::vector<T>& values = {})
    {
        PitchedDeviceMemory memory = device().allocPitchedMemory(sizeof(T), width, height);
        if (memory.empty())
            return memory;
        pitched.push_back(memory);
        device().clearPitchedMemory(memory);
        if (!values.empty())
            device().copyPitchedMemory(const_cast<T*>(values.data()), width * sizeof(T), memory, true);
        return memory;
    }

    template <typename T>
    std::vector<T> downloadPitched(const PitchedDeviceMemory& memory, std::uint32_t width, std::uint32_t height)
    {
        std::vector<T> values(std::size_t{width} * height);
        if (!device().copyPitchedMemory(values.data(), width * sizeof(T), memory, false, 0, 0, width, height))
            values.clear();
        return values;
    }

    // Binds a film texture reference (border, unnormalised, point) as the kernel set does.
    bool bindFilm(const TextureReference& reference, const PitchedDeviceMemory& memory)
    {
        bindings.push_back(std::make_unique<TextureBinding>(reference));
        TextureBinding& binding = *bindings.back();
        return device().initTexture(binding) && device().bindTextureToPitchedMemory(binding, memory, 3, 3, false, 0);
    }

    // Binds a linear data texture by its module name.
    bool bindData(const char* name, const DeviceMemory& memory)
    {
        for (const TextureReference& reference : dataTextures)
            if (reference.name == name)
            {
                bindings.push_back(std::make_unique<TextureBinding>(reference));
                TextureBinding& binding = *bindings.back();
                return device().initTexture(binding) && device().bindTextureToMemory(binding, memory, 1);
            }
        return false;
    }

    // Binds a response curve as the render device's data textures do: a one-dimensional array,
    // clamped, point-sampled, unnormalised (normalised when curvesNormalised is set, which the
    // kernels read through the driver's sampling instead of the elements as they are).
    bool curvesNormalised = false;
    bool bindCurve(dataTexture::Slot slot, const float* values, std::uint64_t length)
    {
        const TextureReference& reference = dataTextures[slot];
        arrays.emplace_back();
        bindings.push_back(std::make_unique<TextureBinding>(reference));
        return device().uploadArray(arrays.back(), values, std::uint32_t(reference.format), 1, length * sizeof(float)) &&
               device().initTexture(*bindings.back()) &&
               device().bindTextureToArray(*bindings.back(), arrays.back(), textureMode::addressClamp,
                                           curvesNormalised, textureMode::filterPoint);
    }

    bool uploadGlobal(const char* name, const void* data, std::uint64_t bytes)
    {
        ModuleGlobal global{name, name};
        return device().initGlobal(global) && device().uploadGlobal(global, data, bytes);
    }

    // Prepares the imager block as the render thread does, uploads it and binds the response
    // curves when the preset has them; the block comes back for the test to read.
    ImagerParams::Block setImager(const ImagerSettingsFields& fields, std::int32_t flags, bool hdr, bool tone,
                                  bool alphaChannel, bool keepEnvironment = false)
    {
        ImagerSettingsData settings;
        settings.setPayload(fields);
        ImagerParams params;
        params.update(settings, false, 0);
        KernelSettingsData kernel;
        kernel.alphaChannel = alphaChannel;
        kernel.keepEnvironment = keepEnvironment;
        const ImagerParams::Block block = params.prepare(flags, hdr, tone, kernel);
        EXPECT_TRUE(uploadGlobal(kernelGlobal::name(kernelGlobal::imagerParams), &block, sizeof block));
        if (params.responseCurveChanged())
        {
            const float* curves[3];
            std::uint64_t length = 0;
            params.takeResponseCurve(curves[0], curves[1], curves[2], length);
            for (int c = 0; c < 3 && length > 0; ++c)
                EXPECT_TRUE(bindCurve(dataTexture::responseCurves[c], curves[c], length));
        }
        return block;
    }

    bool launch(const char* entry, std::uint32_t gridX, std::uint32_t gridY, std::uint32_t blockX,
                std::uint32_t blockY, Arguments& arguments)
    {
        KernelEntry kernel{entry, entry};
        std::vector<void*> pointers = arguments.pointers();
        return device().initKernel(kernel) &&
               device().launchKernel2D(kernel, gridX, gridY, blockX, blockY, 0, pointers.data(), true);
    }

private:
    std::unique_ptr<cudaTest::BoundDevice> bound;
    std::vector<DeviceMemory> linear;
    std::vector<PitchedDeviceMemory> pitched;
    // A list: bindings keep pointing at their array while more are added.
    std::list<DeviceArray> arrays;
    std::vector<std::unique_ptr<TextureBinding>> bindings;
};

} // namespace imageKernelTest
