// A client of the engine library: starts it the way a host program does, reports what the
// running library offers, and stops it again. The first argument chooses the thread mode: "own"
// lets the library run its message loop in a thread of its own; anything else, or nothing, makes
// this thread the library's message thread.
#include "api/zizuza.h"
#include "app/IconSet.h"
#include "app/Log.h"
#include "app/ResourceData.h"
#include "app/SystemInfo.h"
#include "app/ZizuzaApp.h"
#include "nodes/NodeBoxMeasure.h"
#include "nodes/RootNodeGraph.h"
#include "project/ProjectManager.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void printLine(const char* line) { std::printf("%s\n", line); }

int countIconsWithPixels(const IconSet& icons)
{
    int count = 0;
    for (int id = 0; id < IconSet::iconCount; ++id)
        if (icons.icon(id).getWidth() > 1)
            ++count;
    return count;
}

void reportRunningLibrary()
{
    const ZizuzaApp& app = zizuzaApp();
    Log::info("library folder: %s", app.libraryDirectory().toString().c_str());
    const OsVersionInfo os = getOsVersionInfo();
    const CpuInfo cpu = getCpuInfo();
    const MemoryInfo memory = getMemoryInfo();
    Log::info("system: %s, %s, %u cores, %llu MiB memory", osVersionText(os).c_str(), cpu.brand.c_str(),
              cpu.physicalCoreCount, static_cast<unsigned long long>(memory.physicalBytes >> 20));
    int boundSlots = 0;
    for (const ResourceSlotData& slot : resourceSlots)
        boundSlots += slot.byteCount >= 0 ? 1 : 0;
    Log::info("resource data: %d records loaded, %d of %d slots bound", loadedResourceRecordCount(), boundSlots,
              resourceSlotCount);
    if (const IconSet* icons = app.iconSet())
        Log::info("icon set: %d of %d icons decoded", countIconsWithPixels(*icons), IconSet::iconCount);
    const Project& project = *ProjectManager::instance()->project;
    const Vec2f box = nodeBoxSize(project.sceneGraph.get());
    Log::info("project \"%s\": scene graph \"%s\", box %.0f x %.0f in the graph editor", project.name().c_str(),
              project.sceneGraph->name().c_str(), box.x, box.y);
}

} // namespace

int main(int argc, char** argv)
{
    const bool ownThread = argc > 1 && std::strcmp(argv[1], "own") == 0;
    // Registered before the start: the library's log reaches this client from its first line. The
    // library's stop drops every callback, so a client registers again before a later start.
    Log::addCallback(printLine);
    const char* errorText = nullptr;
    if (!Zizuza::apiMode_Shared_start("zizuza_example", ownThread, &errorText))
    {
        std::printf("the library did not start: %s\n", errorText != nullptr ? errorText : "");
        return 1;
    }
    Log::info("started with %s", ownThread ? "the library's own message thread" : "this thread as message thread");
    reportRunningLibrary();
    Zizuza::apiMode_Shared_exit();
    std::printf("stopped: %s\n", Zizuza::apiMode_Shared_isStarted() ? "no" : "yes");
    return 0;
}
