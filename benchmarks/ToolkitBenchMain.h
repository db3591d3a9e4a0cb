#pragma once
// The main of a benchmark whose scene needs the toolkit: the scene is made once the toolkit is up
// and gone before it shuts down. A scene kept in a function-local static would instead be torn
// down after the toolkit's own list of objects to delete at shutdown, and shutting the toolkit
// down from there reads that freed list (the process aborts at exit).

#include <benchmark/benchmark.h>

#include <memory>

#include <juce_events/juce_events.h>

// Scene::instance() hands out the std::unique_ptr<Scene> the benchmarks read the scene through.
template <typename Scene>
int runBenchmarksWithScene(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    Scene::instance() = std::make_unique<Scene>();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Scene::instance().reset();
    return 0;
}
