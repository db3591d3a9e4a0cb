// Writing a 3840 × 2160 EXR of five render pass layers through the engine's writer, per
// compression, float and half, against the same pixels written directly through OpenEXR's
// OutputFile with the same header and thread count. Both write into a stream that discards the
// bytes, so the figures are the encoding alone, without the disk.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <Imath/half.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfIO.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfThreading.h>

#include "base/HalfFloat.h"
#include "image/ExrWriter.h"
#include "image/RenderResult.h"

namespace exrWriteBench
{
constexpr unsigned kWidth = 3840;
constexpr unsigned kHeight = 2160;
const char* const kLayers[] = {"", "Diffuse direct", "Diffuse indirect", "Reflection direct", "Emitters"};

class DiscardStream : public Imf::OStream
{
public:
    DiscardStream() : Imf::OStream("") {}
    void write(const char[], int n) override { position += uint64_t(n); }
    uint64_t tellp() override { return position; }
    void seekp(uint64_t pos) override { position = pos; }

private:
    uint64_t position = 0;
};

// Smooth values with some noise, about what a render pass holds.
const std::vector<RefPtr<RenderResult>>& layers()
{
    static const std::vector<RefPtr<RenderResult>> made = [] {
        std::vector<RefPtr<RenderResult>> results;
        uint32_t noise = 7;
        for (size_t l = 0; l < std::size(kLayers); ++l)
        {
            RefPtr<RenderResult> result(new RenderResult);
            result->reset(HDR_RGBA, true, {kWidth, kHeight});
            for (unsigned y = 0; y < kHeight; ++y)
            {
                auto* row = reinterpret_cast<float*>(result->pixels() + size_t(y) * result->pitch());
                for (unsigned x = 0; x < kWidth * 4; ++x)
                {
                    noise = noise * 1664525u + 1013904223u;
                    row[x] = float(x / 4 + y + l * 100) / 6000.0f + float(noise >> 20) * 1e-7f;
                }
            }
            results.push_back(result);
        }
        return results;
    }();
    return made;
}

void BM_EngineWriter(benchmark::State& state)
{
    const auto compression = ExrCompressionType(state.range(0));
    const bool half = state.range(1) != 0;
    const auto& results = layers();
    for (auto _ : state)
    {
        ExrWriter writer({kWidth, kHeight}, compression);
        for (size_t l = 0; l < results.size(); ++l)
            writer.addRenderResult(kLayers[l], results[l], half);
        DiscardStream stream;
        benchmark::DoNotOptimize(writer.writeToStream(stream));
    }
    state.SetLabel(half ? "half" : "float");
}

void BM_DirectOutputFile(benchmark::State& state)
{
    const auto compression = ExrCompressionType(state.range(0));
    const bool half = state.range(1) != 0;
    const auto& results = layers();
    // The engine writer's header for the same size and compression, used as is.
    const Imf::Header base = ExrWriter({kWidth, kHeight}, compression).header();
    for (auto _ : state)
    {
        // Fresh buffers per file, as a caller writing one file has to allocate them.
        std::vector<std::unique_ptr<::half[]>> halves(half ? results.size() : 0);
        Imf::Header header = base;
        Imf::FrameBuffer frame;
        const Imf::PixelType type = half ? Imf::HALF : Imf::FLOAT;
        for (size_t l = 0; l < results.size(); ++l)
        {
            char* pixels = reinterpret_cast<char*>(results[l]->pixels());
            size_t pitch = results[l]->pitch();
            size_t component = 4;
            if (half)
            {
                // OpenEXR writes half channels only from half slices: the pixels are converted
                // first, as any caller of the library must, with the same conversion.
                halves[l].reset(new ::half[size_t(kWidth) * kHeight * 4]);
                for (unsigned y = 0; y < kHeight; ++y)
                    floatToHalf(halves[l].get() + size_t(y) * kWidth * 4,
                                reinterpret_cast<const float*>(pixels + y * pitch), size_t(kWidth) * 4);
                pixels = reinterpret_cast<char*>(halves[l].get());
                pitch = size_t(kWidth) * 8;
                component = 2;
            }
            for (int c = 0; c < 4; ++c)
            {
                const std::string name = exrChannelName(kLayers[l], "RGBA"[c]);
                header.channels().insert(name, Imf::Channel(type));
                frame.insert(name, Imf::Slice(type, pixels + component * c, 4 * component, pitch));
            }
        }
        DiscardStream stream;
        Imf::OutputFile file(stream, header, Imf::globalThreadCount());
        file.setFrameBuffer(frame);
        file.writePixels(int(kHeight));
    }
    state.SetLabel(half ? "half" : "float");
}

} // namespace exrWriteBench

// Each compression's engine and direct figures side by side.
int main(int argc, char** argv)
{
    const char* names[] = {"", "none", "rle", "zips", "zip", "piz", "pxr24", "b44", "b44a"};
    for (int compression = 1; compression <= 8; ++compression)
        for (int half = 0; half <= 1; ++half)
        {
            const std::string suffix = std::string("/") + names[compression] + (half ? "/half" : "/float");
            for (auto* function : {&exrWriteBench::BM_EngineWriter, &exrWriteBench::BM_DirectOutputFile})
                benchmark::RegisterBenchmark(
                    ((function == &exrWriteBench::BM_EngineWriter ? "engine" : "direct") + suffix).c_str(), function)
                    ->Args({compression, half})
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1);
        }
    // Both sides compress on the same two threads (a save queue of two threads sets the same).
    Imf::setGlobalThreadCount(2);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
