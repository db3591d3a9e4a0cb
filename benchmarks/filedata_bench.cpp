// Loading large images as image file data, from disk and from a package entry, against the
// image libraries reading the same files directly: the file data layer should add little to
// the decoding itself.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <FreeImage.h>
#include <Imath/half.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <boost/filesystem.hpp>

#include "project/FileImage.h"
#include "project/Package.h"

namespace fileDataBench
{
// A power of two that the generators below rely on: x >> 4 turns 0..4095 into 0..255. One image
// has 16,777,216 pixels, which is 64 MiB as 32-bit RGBA, 128 MiB as half and 256 MiB as float.
constexpr unsigned kSide = 4096;

struct Files
{
    std::string folder;
    std::string png;
    std::string exr;
    FileName package;
};

// Smooth gradients with a little noise: about the entropy of a photographed texture.
const Files& files()
{
    // Runs once, on the first call. Each benchmark calls files() before its timing loop, so
    // generating and encoding the images is never part of a figure.
    static const Files made = [] {
        Files f;
        // mkdtemp writes the chosen name over the X's in place, so on success pattern itself holds
        // the folder's path.
        std::string pattern = (boost::filesystem::temp_directory_path() / "filedata-bench-XXXXXX").string();
        f.folder = mkdtemp(pattern.data()) ? pattern : "/tmp";
        f.png = f.folder + "/texture.png";
        f.exr = f.folder + "/texture.exr";
        f.package = FileName(f.folder + "/scene.drux");

        // The fixed seed makes the pixels the same on every run, so figures from different runs
        // compare.
        uint32_t noise = 12345;
        FIBITMAP* dib = FreeImage_Allocate(kSide, kSide, 32);
        for (unsigned y = 0; y < kSide; ++y)
        {
            // FreeImage counts scan lines from the bottom of the picture, so y = 0 is the lowest
            // row.
            BYTE* line = FreeImage_GetScanLine(dib, int(y));
            for (unsigned x = 0; x < kSide; ++x)
            {
                // Unsigned arithmetic wraps modulo 2^32. The channels take the high bits because
                // the low bits of such a generator repeat after short periods.
                noise = noise * 1664525u + 1013904223u;
                // The top two noise bits add 0 to 3 to the gradient: x = 1000 gives 62 to 65. The
                // cast keeps the low byte, so 255 + 3 is stored as 2.
                line[4 * x + FI_RGBA_RED] = BYTE((x >> 4) + (noise >> 30));
                line[4 * x + FI_RGBA_GREEN] = BYTE((y >> 4) + (noise >> 29 & 3));
                line[4 * x + FI_RGBA_BLUE] = BYTE(((x + y) >> 5) + (noise >> 28 & 3));
                line[4 * x + FI_RGBA_ALPHA] = 255;
            }
        }
        FreeImage_Save(FIF_PNG, dib, f.png.c_str(), 0);
        FreeImage_Unload(dib);

        std::vector<half> pixels(size_t(kSide) * kSide * 4);
        for (size_t i = 0; i < size_t(kSide) * kSide; ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            const float base = float(i % kSide) / kSide;
            // Red runs past 1.0, to about 4.12, so the file holds values an 8-bit image could not.
            // For i = 6144 the column is 2048 and the row 1: red is 2.0 plus noise below 0.125,
            // green 1/4096.
            pixels[4 * i] = half(base * 4.0f + float(noise >> 24) / 2048.0f);
            pixels[4 * i + 1] = half(float(i / kSide) / kSide);
            pixels[4 * i + 2] = half(0.5f);
            pixels[4 * i + 3] = half(1.0f);
        }
        Imf::Header header{int(kSide), int(kSide)};
        header.compression() = Imf::ZIP_COMPRESSION;
        const char* const names[] = {"R", "G", "B", "A"};
        Imf::FrameBuffer frame;
        for (int c = 0; c < 4; ++c)
        {
            header.channels().insert(names[c], Imf::Channel(Imf::HALF));
            // Strides are in bytes: four halves make a pixel of 8, and a row is 8 * 4096 = 32768.
            // The offset c picks the channel within the interleaved pixel.
            frame.insert(names[c], Imf::Slice(Imf::HALF, reinterpret_cast<char*>(pixels.data() + c), 8, 8 * kSide));
        }
        Imf::OutputFile out(f.exr.c_str(), header);
        out.setFrameBuffer(frame);
        out.writePixels(int(kSide));

        RefPtr<Package> package = Package::open(f.package, Package::WRITE, false);
        // The entry names made here, assets/texture.png and assets/texture.exr, must match those
        // the package benchmarks ask for.
        for (const std::string& path : {f.png, f.exr})
        {
            juce::MemoryBlock bytes;
            juce::File(path).loadFileAsData(bytes);
            package->writeFile(FileName("assets/" + FileName(path).fileName()), bytes.getData(), bytes.getSize());
        }
        package->close();
        return f;
    }();
    static const struct Cleanup
    {
        std::string folder;
        ~Cleanup() { boost::filesystem::remove_all(folder); }
    } cleanup{made.folder};
    return made;
}

void loadFileImage(benchmark::State& state, const FileReference& reference)
{
    for (auto _ : state)
    {
        // A new object per iteration makes each one load from the start. It is released at the end
        // of the loop body, so freeing the image is timed too, as in the direct benchmarks.
        RefPtr<FileImage> image(new FileImage(reference, 0));
        image->loadContent(nullptr, nullptr);
        if (!image->isValid())
            state.SkipWithError("image did not load");
        benchmark::DoNotOptimize(image.get());
    }
}

void BM_PngFreeImageDirect(benchmark::State& state)
{
    const std::string& path = files().png;
    for (auto _ : state)
    {
        FIBITMAP* dib = FreeImage_Load(FIF_PNG, path.c_str(), 0);
        benchmark::DoNotOptimize(dib);
        FreeImage_Unload(dib);
    }
}

void BM_PngFileImageDisk(benchmark::State& state)
{
    loadFileImage(state, FileReference(FileName(files().png), FileName()));
}

void BM_PngFileImagePackage(benchmark::State& state)
{
    // Opened outside the timed loop, and the reference lasts until the function returns, across
    // all iterations.
    RefPtr<Package> held = Package::open(files().package, Package::READ, true);
    loadFileImage(state, FileReference(FileName("assets/texture.png"), files().package));
}

void BM_ExrOpenExrDirect(benchmark::State& state)
{
    const std::string& path = files().exr;
    for (auto _ : state)
    {
        // A reader allocates the image it returns, as the file data does.
        std::vector<float> pixels(size_t(kSide) * kSide * 4);
        Imf::InputFile in(path.c_str());
        const char* const names[] = {"R", "G", "B", "A"};
        Imf::FrameBuffer frame;
        // The file stores halves but the slices ask for FLOAT, so OpenEXR converts while reading
        // and that work is timed. A pixel is 16 bytes here.
        for (int c = 0; c < 4; ++c)
            frame.insert(names[c], Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(pixels.data() + c), 16, 16 * kSide));
        in.setFrameBuffer(frame);
        // Both scan line bounds are inclusive, hence the - 1.
        in.readPixels(0, int(kSide) - 1);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_ExrFileImageDisk(benchmark::State& state)
{
    loadFileImage(state, FileReference(FileName(files().exr), FileName()));
}

void BM_ExrFileImagePackage(benchmark::State& state)
{
    RefPtr<Package> held = Package::open(files().package, Package::READ, true);
    loadFileImage(state, FileReference(FileName("assets/texture.exr"), files().package));
}

// Wall time is used because the default CPU time counts only the benchmark's own thread and would
// miss decoding done on worker threads.
BENCHMARK(BM_PngFreeImageDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngFileImageDisk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngFileImagePackage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExrOpenExrDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExrFileImageDisk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExrFileImagePackage)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace fileDataBench

BENCHMARK_MAIN();
