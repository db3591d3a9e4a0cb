#pragma once
// The harness of the scene readers (RVS scene XML and the first generation's scenes and macros),
// included by one target of each format, which differ in their seeds and dictionaries: an input
// is read as one graph and as a project's settings and scene graphs, and what a read accepts
// must write out and read back.

#include <sstream>
#include <string>

#include "FuzzEngine.h"
#include "nodes/ProjectSettingsGraph.h"
#include "nodes/RootNodeGraph.h"
#include "project/RvsReader.h"
#include "project/RvsWriter.h"

namespace fuzzSupport
{

inline std::string writtenScene(NodeGraph& graph)
{
    std::ostringstream out;
    const RvsWriter writer(graph, out, FileName(), false, nullptr, nullptr);
    return out.str();
}

inline void readSceneInput(const uint8_t* bytes, size_t size)
{
    const char* text = reinterpret_cast<const char*>(bytes);
    uint32_t version = 0;
    {
        RootNodeGraph scene;
        const RvsReader reader(text, size, FileName(), scene, version, nullptr);
        if (reader.succeeded())
        {
            const std::string again = writtenScene(scene);
            RootNodeGraph copy;
            const RvsReader second(again.data(), again.size(), FileName(), copy, version, nullptr);
            require(second.succeeded(), "a scene that was read writes out and reads back");
        }
    }
    RootNodeGraph scene;
    ProjectSettingsGraph settings;
    const RvsReader project(text, size, FileName(), scene, settings, version, nullptr, {});
    if (project.succeeded())
        writtenScene(settings);
}

} // namespace fuzzSupport

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzSupport::startEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    fuzzSupport::readSceneInput(bytes, size);
    return 0;
}
