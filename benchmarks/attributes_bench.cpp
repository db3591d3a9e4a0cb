// Attribute access sits on the hot path of every client and of render-data compilation: a
// lookup by id, name or index should cost a few nanoseconds and allocate nothing.
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeInfoSet.h"
#include "nodes/DataAttributeInfos.h"
#include "nodes/EngineVersion.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
const AttributeInfoSet& benchSet()
{
    static const AttributeInfo scalars[] = {
        AttributeInfo::makeInt(A_SUBD_LEVEL, "", 0),
        AttributeInfo::makeFloat(A_SUBD_SHARPNESS, "", 0.0f),
        AttributeInfo::makeFloat3(A_ROTATION, "", Zizuza::Vec3<float>{0, 0, 0}),
        AttributeInfo::makeString(A_TEXT, "", "text"),
    };
    static const AttributeInfoSet scalarSet(scalars, 4);
    // a mesh-sized layout: the 30 mesh arrays followed by a few scalars
    static const AttributeInfoSet set(meshAttributeInfos(), scalarSet);
    return set;
}

AttributeContainer& benchContainer()
{
    static AttributeContainer container(benchSet().layoutForVersion(currentEngineVersion));
    return container;
}

void getIntById(benchmark::State& state)
{
    AttributeContainer& c = benchContainer();
    for (auto _ : state)
        benchmark::DoNotOptimize(c.valueById(A_SUBD_LEVEL).getInt());
}
BENCHMARK(getIntById);

void setFloatById(benchmark::State& state)
{
    AttributeContainer& c = benchContainer();
    float v = 0.0f;
    for (auto _ : state)
    {
        AttributeValue& value = c.valueById(A_SUBD_SHARPNESS);
        value.setFloat(v += 1.0f);
        c.noteWrite(value);
    }
}
BENCHMARK(setFloatById);

void getFloat3ByName(benchmark::State& state)
{
    AttributeContainer& c = benchContainer();
    for (auto _ : state)
        benchmark::DoNotOptimize(c.valueByName("rotation").getFloat3());
}
BENCHMARK(getFloat3ByName);

// A name the compiler cannot see, as from a script or a scene file: it is measured and hashed at
// each call, where a literal's length and hash are folded at compile time. It lives on the heap
// as such names do (beside the loop's stack writes a wide load of it would wait for them).
void getFloat3ByRuntimeName(benchmark::State& state)
{
    AttributeContainer& c = benchContainer();
    const char text[] = "rotation";
    const std::unique_ptr<char[]> copy(new char[sizeof(text)]);
    std::memcpy(copy.get(), text, sizeof(text));
    for (auto _ : state)
    {
        const char* name = copy.get();
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(c.valueByName(name).getFloat3());
    }
}
BENCHMARK(getFloat3ByRuntimeName);

void setIntByName(benchmark::State& state)
{
    AttributeContainer& c = benchContainer();
    int v = 0;
    for (auto _ : state)
        c.valueByName("subdLevel").setInt(++v);
}
BENCHMARK(setIntByName);

void getIntByIndex(benchmark::State& state)
{
    AttributeContainer& c = benchContainer();
    const uint32_t index = c.layout()->findIndex(A_SUBD_LEVEL);
    for (auto _ : state)
        benchmark::DoNotOptimize(c.valueByIndex(index).getInt());
}
BENCHMARK(getIntByIndex);

void setFloatByIndex(benchmark::State& state)
{
    AttributeContainer& c = benchContainer();
    const uint32_t index = c.layout()->findIndex(A_SUBD_SHARPNESS);
    float v = 0.0f;
    for (auto _ : state)
        c.valueByIndex(index).setFloat(v += 1.0f);
}
BENCHMARK(setFloatByIndex);

void getArrayById(benchmark::State& state)
{
    AttributeContainer& c = benchContainer();
    for (auto _ : state)
        benchmark::DoNotOptimize(c.valueById(A_VERTICES).getFloat3Array());
}
BENCHMARK(getArrayById);
// The by-name reads against their goal of 10 ns: the console table as usual, then as the last line
// the slower one's CPU time per call over 10 ns (the median when repeated).
class ByNameGoalReporter : public benchmark::ConsoleReporter
{
public:
    ByNameGoalReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            const std::string& name = run.run_name.function_name;
            if (run.error_occurred || std::find(std::begin(goalNames), std::end(goalNames), name) == std::end(goalNames))
                continue;
            const double nanoseconds =
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[name] = nanoseconds;
            else if (run.run_type == Run::RT_Iteration)
                samples[name].push_back(nanoseconds);
        }
    }

    void printGoalLine() const
    {
        std::string line = "get by name:";
        double slowest = 0.0;
        for (const char* name : goalNames)
        {
            const double nanoseconds = timeOf(name);
            if (nanoseconds < 0.0)
                continue;
            char part[96];
            std::snprintf(part, sizeof(part), " %s %.2f ns,", name, nanoseconds);
            line += part;
            slowest = std::max(slowest, nanoseconds);
        }
        std::printf("%s slower one / 10 ns goal: %.2f\n", line.c_str(), slowest / goalNanoseconds);
    }

private:
    static constexpr double goalNanoseconds = 10.0;
    static constexpr const char* goalNames[] = {"getFloat3ByName", "getFloat3ByRuntimeName"};
    std::map<std::string, double> medians;
    std::map<std::string, std::vector<double>> samples;

    // Negative when the benchmark did not run.
    double timeOf(const std::string& name) const
    {
        if (const auto median = medians.find(name); median != medians.end())
            return median->second;
        const auto found = samples.find(name);
        if (found == samples.end() || found->second.empty())
            return -1.0;
        std::vector<double> sorted = found->second;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ByNameGoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    reporter.printGoalLine();
    benchmark::Shutdown();
    return 0;
}
