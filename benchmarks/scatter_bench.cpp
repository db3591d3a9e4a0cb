// The scatter object's random placement with spacing (mode 1) on a surface of 100,000
// quadrangles: the neighbour lists built from the point table, as the plug-in builds them,
// beside the construction that compares every pair of polygons; both must give the same lists
// in the same order. Then one whole rebuild of the scatter object in the host stand-in, whose
// time with the pairwise lists is that rebuild less the point-table lists plus the pairwise
// ones.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/PluginIds.h"
#include "src/pluginScatterObject.h"
#include "testing/HostSession.h"
#include "testing/SceneBuilder.h"

namespace {

constexpr Int32 kColumns = 400;
constexpr Int32 kRows = 250;
constexpr int kRepeats = 5;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Grid
{
    std::vector<Vector64> points;
    std::vector<CPolygon> polygons;
};

// A flat grid of unit quadrangles facing up.
Grid makeGrid()
{
    Grid g;
    for (Int32 j = 0; j <= kRows; ++j)
        for (Int32 i = 0; i <= kColumns; ++i)
            g.points.emplace_back(Float(i), 0.0, -Float(j));
    const auto at = [](Int32 i, Int32 j) { return j * (kColumns + 1) + i; };
    for (Int32 j = 0; j < kRows; ++j)
        for (Int32 i = 0; i < kColumns; ++i)
            g.polygons.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    return g;
}

double pointTableLists(const Grid& g, std::vector<CPoly>& out)
{
    double best = 1e300;
    for (int r = 0; r < kRepeats; ++r)
    {
        out.assign(g.polygons.size(), CPoly());
        const Clock::time_point start = Clock::now();
        Neighbor table;
        table.Init(Int32(g.points.size()), g.polygons.data(), Int32(g.polygons.size()), nullptr);
        buildNeighbourLists(g.polygons.data(), Int32(g.polygons.size()), table, out);
        best = std::min(best, secondsSince(start));
    }
    return best;
}

double pairwiseLists(const Grid& g, std::vector<CPoly>& out)
{
    out.assign(g.polygons.size(), CPoly());
    const Clock::time_point start = Clock::now();
    buildNeighbourListsAllPairs(g.polygons.data(), Int32(g.polygons.size()), out);
    return secondsSince(start);
}

// One evaluation of a new scatter object (mode 1, spacing 0.4, one instance per polygon asked
// for); the instances it placed.
double wholeRebuild(const Grid& g, size_t& placed)
{
    HostSession session;
    RegisterScatterObject();
    SceneBuilder scene(session.newDocument());
    scene.polygon("Surface", g.points, g.polygons).object(ID_INSTANCER_OBJECT, "Scatter");
    BaseObject* op = scene.objectNamed("Scatter");
    op->SetParameter(DescID(10002), GeData(Int32(1)), DESCFLAGS_SET_0);
    op->SetParameter(DescID(10000), GeData(static_cast<BaseList2D*>(scene.objectNamed("Surface"))), DESCFLAGS_SET_0);
    op->SetParameter(DescID(10004), GeData(Int32(g.polygons.size())), DESCFLAGS_SET_0);
    op->SetParameter(DescID(10041), GeData(0.4), DESCFLAGS_SET_0);
    const Clock::time_point start = Clock::now();
    scene.document()->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    const double seconds = secondsSince(start);
    placed = op->GetNodeData<InstancerObject>()->instancesOfKind(0).size();
    return seconds;
}

} // namespace

int main()
{
    const Grid grid = makeGrid();
    std::vector<CPoly> fromTable, pairwise;
    const double table = pointTableLists(grid, fromTable);
    std::printf("surface: %zu quadrangles, %zu points\n", grid.polygons.size(), grid.points.size());
    std::printf("neighbour lists from the point table: %.4f s (best of %d)\n", table, kRepeats);
    std::fflush(stdout);
    const double pairs = pairwiseLists(grid, pairwise);
    std::printf("neighbour lists from every pair:      %.4f s (one run)\n", pairs);
    bool same = fromTable.size() == pairwise.size();
    for (size_t i = 0; same && i < fromTable.size(); ++i)
        same = fromTable[i].neighbours == pairwise[i].neighbours;
    std::printf("lists: %s\n", same ? "the same, in the same order" : "DIFFERENT");
    std::printf("ratio pairwise / point table: %.0f x\n", pairs / table);
    size_t placed = 0;
    const double rebuild = wholeRebuild(grid, placed);
    std::printf("mode 1 rebuild with spacing (%zu instances placed): %.4f s; with the pairwise lists it would take %.4f s (%.0f x)\n",
                placed, rebuild, rebuild - table + pairs, (rebuild - table + pairs) / rebuild);
    return same ? 0 : 1;
}
