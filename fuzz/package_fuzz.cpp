// The package reader over arbitrary bytes, as a project load meets them: a DRUX package (or,
// for text that starts like XML, a first-generation scene with embedded images) opened for
// reading, its thumbnail, and its project entry read by the scene reader against the package.
#include "FuzzEngine.h"
#include "nodes/ProjectSettingsGraph.h"
#include "nodes/RootNodeGraph.h"
#include "project/Package.h"
#include "project/RvsReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzSupport::startEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const bool xml = size > 0 && bytes[0] == '<';
    const FileName path(fuzzSupport::scratchFile(xml ? "input.rvs" : "input.drux", bytes, size));
    RefPtr<Package> package = Package::open(path, Package::READ, false);
    if (!package)
        return 0;
    juce::MemoryBlock thumbnail;
    if (package->hasThumbnail())
        package->readThumbnail(thumbnail);
    std::string text;
    if (!package->containsProject() || !package->readProject(text))
        return 0;
    RootNodeGraph scene;
    ProjectSettingsGraph settings;
    uint32_t version = 0;
    const RvsReader reader(text.data(), text.size(), FileName(), scene, settings, version, package.get(), {});
    return 0;
}
