// The smallest complete client of the engine library: renders an OBJ file under the daylight sky
// and writes the beauty pass as a binary PPM image.
//
//   zizuza_client model.obj image.ppm
#include <api/zizuza.h>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace Zizuza;

// True once every pass of the current scene has all its samples; statistics of an older change
// level describe the scene before the last edits and are not taken.
static bool renderFinished()
{
    Vec2<uint32_t> size{0, 0};
    uint64_t level = 0;
    ApiArray<RenderPassStats> passes;
    ApiRenderEngine::getAllRenderPassesStatistics(size, level, passes);
    bool finished = passes.size > 0 && level == ApiRenderEngine::getCurrentChangeLevel();
    for (size_t i = 0; i < passes.size; ++i)
        finished = finished && passes.data[i].finished();
    ApiRenderEngine::freeRenderPassStatistics(passes);
    return finished;
}

// The 8-bit beauty image, rows from the top, as a PPM file.
static bool writeBeauty(const char* path)
{
    ApiRenderImage image{};
    if (!ApiRenderEngine::synchronousTonemap(RENDER_PASS_BEAUTY, LDR_TONEMAP, image))
        return false;
    bool written = false;
    if (FILE* file = std::fopen(path, "wb"))
    {
        std::fprintf(file, "P6\n%u %u\n255\n", image.size.x, image.size.y);
        const auto* bytes = static_cast<const unsigned char*>(image.buffer);
        for (uint32_t y = 0; y < image.size.y; ++y)
            for (uint32_t x = 0; x < image.size.x; ++x)
                std::fwrite(bytes + size_t(y) * image.pitch + size_t(x) * 4, 1, 3, file); // RGBA: RGB
        written = std::fclose(file) == 0;
    }
    ApiRenderEngine::freeRenderImage(image);
    return written;
}

// Renders the model into the image file; false after a line that names what failed.
static bool render(const char* model, const char* output)
{
    ApiRootNodeGraph& root = *ApiProjectManager::rootNodeGraph();
    ApiNode* mesh = ApiNode::create(NT_GEO_MESH, root, true);
    mesh->set(A_FILENAME, model, true);
    // A file that does not load leaves the attribute as it was before: empty on a new node.
    if (mesh->getString(A_FILENAME)[0] == '\0')
    {
        std::fprintf(stderr, "could not load the model %s\n", model);
        return false;
    }

    ApiNode* target = ApiNode::create(NT_RENDERTARGET, root, true);
    target->connectTo(P_MESH, mesh, true, true);
    target->setPinValue(P_RESOLUTION, Vec2<int>{320, 240}, true);
    target->createInternal(P_KERNEL, NT_KERN_PATHTRACING, true, true)->setPinValue(P_MAX_SAMPLES, 64, true);
    // Distances are metres: the camera stands 3.7 m from the model, a little above it.
    ApiNode* camera = target->inputNode(P_CAMERA);
    camera->setPinValue(P_POSITION, Vec3<float>{2.2f, 0.9f, 3.0f}, true);
    camera->setPinValue(P_TARGET, Vec3<float>{0.0f, 0.3f, 0.0f}, true);
    camera->setPinValue(P_FOV, 40.0f, true);
    // The sky's light is in candela per square metre; this power and exposure show a daylight
    // scene without burning it out.
    ApiNode* sky = target->createInternal(P_ENVIRONMENT, NT_ENV_DAYLIGHT, true, true);
    sky->setPinValue(P_POWER, 0.001f, true);
    target->inputNode(P_IMAGER)->setPinValue(P_EXPOSURE, 0.03f, true);
    ApiChangeManager::update();

    // Blocks while the scene compiles.
    if (!ApiRenderEngine::setRenderTargetNode(target))
        return false;
    while (!renderFinished())
    {
        if (ApiRenderEngine::isRenderFailure())
        {
            std::fprintf(stderr, "the render of %s failed\n", model);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!writeBeauty(output))
    {
        std::fprintf(stderr, "could not write %s\n", output);
        return false;
    }
    std::printf("wrote %s\n", output);
    return true;
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s model.obj image.ppm\n", argv[0]);
        return 2;
    }
    const char* error = nullptr;
    if (!apiMode_Shared_start("zizuza_client", true, &error))
    {
        std::fprintf(stderr, "the library did not start: %s\n", error);
        return 1;
    }
    const bool rendered = render(argv[1], argv[2]);
    ApiRenderEngine::setRenderTargetNode(nullptr);
    apiMode_Shared_exit();
    return rendered ? 0 : 1;
}
