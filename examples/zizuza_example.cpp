// A client of the engine library: starts its services the way the application object does
// (memory log, log flags file, resource data file next to the library, icon set, change manager,
// project manager with an empty project, the user interface's share), reports what each step
// did, and stops them again.
#include "api/zizuza.h"
#include "app/FileName.h"
#include "app/IconSet.h"
#include "app/LibraryPath.h"
#include "app/Log.h"
#include "app/ResourceData.h"
#include "app/SystemInfo.h"
#include "nodes/ChangeManager.h"
#include "nodes/NodeBoxMeasure.h"
#include "nodes/RootNodeGraph.h"
#include "project/ProjectManager.h"
#include "ui/UserInterfaceStart.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdio>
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

// The node system learns of the project and the user interface only through what they register
// here: the project manager links itself for change events, the user interface lends the
// graph editor's box measure and the viewport.
void startScene()
{
    ChangeManager::createInstance();
    ProjectManager::createInstance();
    ProjectManager::instance()->newProject();
    startUserInterface();
    const Project& project = *ProjectManager::instance()->project;
    const Vec2f box = nodeBoxSize(project.sceneGraph.get());
    Log::info("project \"%s\": scene graph \"%s\", box %.0f x %.0f in the graph editor", project.name().c_str(),
              project.sceneGraph->name().c_str(), box.x, box.y);
}

void stopScene()
{
    ProjectManager::deleteInstance();
    stopUserInterface();
    ChangeManager::deleteInstance();
}

} // namespace

int main()
{
    const FileName directory = libraryDirectory();
    const std::string directoryText = directory.toString();

    Log::setMemoryLogSize(5000);
    Log::start("zizuza", directoryText.c_str());
    Log::addCallback(printLine);
    Log::info("library folder: %s", directoryText.c_str());
    Log::info("log flags file: %s/zizuza_log_flags.txt (optional)", directoryText.c_str());

    const OsVersionInfo os = getOsVersionInfo();
    const CpuInfo cpu = getCpuInfo();
    const MemoryInfo memory = getMemoryInfo();
    Log::info("system: %s, %s, %u cores, %llu MiB memory", osVersionText(os).c_str(), cpu.brand.c_str(),
              cpu.physicalCoreCount, static_cast<unsigned long long>(memory.physicalBytes >> 20));

    std::string errorText;
    const bool loaded = loadResourceData(errorText, directory);
    int status = 0;
    if (loaded)
    {
        int boundSlots = 0;
        for (const ResourceSlotData& slot : resourceSlots)
            boundSlots += slot.byteCount >= 0 ? 1 : 0;
        Log::info("resource data: %d records loaded, %d of %d slots bound", loadedResourceRecordCount(), boundSlots,
                  resourceSlotCount);
        const IconSet icons;
        Log::info("icon set: %d of %d icons decoded", countIconsWithPixels(icons), IconSet::iconCount);
        startScene();
        stopScene();
    }
    else
    {
        Log::error("resource data not loaded: %s", errorText.c_str());
        status = 1;
    }

    releaseResourceData();
    Log::info("memory log holds %d characters of text", Log::memoryLogText().length());
    Log::stop();
    return status;
}
