// The collected geometry export of 1 M and 5 M triangles (ten textured grid objects of one
// mesh group, merged into the "Static Mesh"): the plug-in's mesh collector in the host stand-in,
// from the host's polygons to the mesh node's evaluation, beside the same engine arrays handed
// to a new mesh node directly through the engine's exported interface. The cost per triangle
// should stay flat across the sizes; the ratio is the collector's own work per triangle (phong
// normals, material assignment, UVW lookup, the z flip and corner reversal).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "export/meshcollector.h"
#include "live/zizuzaLive.h"
#include "materials/MatManager.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace {

constexpr Int32 kObjects = 10;
constexpr int kRepeats = 3;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A grid of columns x rows quadrangles, each split into two triangles, with a UVW tag that
// spans the unit square; the object sits at the offset.
void addGrid(SceneBuilder& scene, const std::string& name, Int32 columns, Int32 rows, Float offset)
{
    std::vector<Vector64> points;
    points.reserve(size_t(columns + 1) * size_t(rows + 1));
    for (Int32 j = 0; j <= rows; ++j)
        for (Int32 i = 0; i <= columns; ++i)
            points.emplace_back(Float(i), Float(j), 0.001 * Float((i * 7 + j * 3) % 11));
    std::vector<CPolygon> polygons;
    polygons.reserve(size_t(columns) * size_t(rows) * 2);
    const auto at = [columns](Int32 i, Int32 j) { return j * (columns + 1) + i; };
    for (Int32 j = 0; j < rows; ++j)
        for (Int32 i = 0; i < columns; ++i)
        {
            polygons.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            polygons.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    scene.polygon(name, points, polygons).at(Vector64(0, 0, offset));
    BaseObject* op = scene.objectNamed(name);
    UVWTag* uvw = UVWTag::Alloc(Int32(polygons.size()));
    UVWStruct* data = uvw->GetDataAddressW();
    const auto uvOf = [&](Int32 point) {
        return Vector64(Float(point % (columns + 1)) / columns, Float(point / (columns + 1)) / rows, 0.0);
    };
    for (size_t p = 0; p < polygons.size(); ++p)
        data[p] = UVWStruct {uvOf(polygons[p].a), uvOf(polygons[p].b), uvOf(polygons[p].c), {}};
    op->InsertTag(uvw);
}

// The arrays of a sent mesh, read back through the exported interface.
struct EngineArrays
{
    std::vector<Zizuza::Vec3<float>> vertices, normals, uvws;
    std::vector<int> verticesPerPoly, vertexIndices, normalIndices, uvwIndices, materialIndices, objectIndices;
    std::vector<const char*> objectNames, materialNames;
};

template <typename T>
std::vector<T> copied(const Zizuza::ApiArray<T>& a)
{
    return a.data != nullptr ? std::vector<T>(a.data, a.data + a.size) : std::vector<T>();
}

EngineArrays readBack(Zizuza::ApiNode* mesh)
{
    EngineArrays a;
    a.vertices = copied(mesh->getFloat3Array(A_VERTICES));
    a.normals = copied(mesh->getFloat3Array(A_NORMALS));
    a.uvws = copied(mesh->getFloat3Array(A_UVWS));
    a.verticesPerPoly = copied(mesh->getIntArray(A_VERTICES_PER_POLY));
    a.vertexIndices = copied(mesh->getIntArray(A_POLY_VERTEX_INDICES));
    a.normalIndices = copied(mesh->getIntArray(A_POLY_NORMAL_INDICES));
    a.uvwIndices = copied(mesh->getIntArray(A_POLY_UVW_INDICES));
    a.materialIndices = copied(mesh->getIntArray(A_POLY_MATERIAL_INDICES));
    a.objectIndices = copied(mesh->getIntArray(A_POLY_OBJECT_INDICES));
    return a;
}

// The collector's export of the group: counting, conversion, sending and evaluation.
double collectedExport(GeDynamicArray<HierarchyData>& group, EngineArrays* keep)
{
    const Clock::time_point start = Clock::now();
    meshCollector->freeBuffer();
    meshCollector->setNodeGraph(nullptr);
    Zizuza::ApiNode* mesh = meshCollector->createCollectedMesh(group, 1.0f, 1);
    meshCollector->finishAndSendCollectedMesh();
    const double seconds = secondsSince(start);
    if (mesh == nullptr)
        return -1.0;
    if (keep != nullptr)
        *keep = readBack(mesh);
    mesh->destroy();
    meshCollector->mesh = nullptr;
    return seconds;
}

// The same arrays, attribute for attribute in the collector's order, on a new mesh node.
double directExport(const EngineArrays& a, Zizuza::ApiNode* defaultMaterial)
{
    static const char* const kObjectNames[kObjects] = {"obje0", "obje1", "obje2", "obje3", "obje4",
                                                       "obje5", "obje6", "obje7", "obje8", "obje9"};
    static const char* const kMaterialNames[] = {"default"};
    const Clock::time_point start = Clock::now();
    Zizuza::ApiNode* mesh = Zizuza::ApiNode::create(NT_GEO_MESH, *Zizuza::ApiProjectManager::rootNodeGraph(), true);
    mesh->set(A_CONSTANT_TOPOLOGY, false, true);
    mesh->set(A_VERTICES, a.vertices.data(), a.vertices.size(), false);
    mesh->set(A_VERTICES_PER_POLY, a.verticesPerPoly.data(), a.verticesPerPoly.size(), true);
    mesh->set(A_POLY_VERTEX_INDICES, a.vertexIndices.data(), a.vertexIndices.size(), true);
    mesh->set(A_NORMALS, a.normals.data(), a.normals.size(), true);
    mesh->set(A_POLY_NORMAL_INDICES, a.normalIndices.data(), a.normalIndices.size(), true);
    mesh->set(A_UVWS, a.uvws.data(), a.uvws.size(), true);
    mesh->set(A_POLY_UVW_INDICES, a.uvwIndices.data(), a.uvwIndices.size(), true);
    mesh->set(A_POLY_MATERIAL_INDICES, a.materialIndices.data(), a.materialIndices.size(), true);
    mesh->set(A_POLY_OBJECT_INDICES, a.objectIndices.data(), a.objectIndices.size(), true);
    mesh->set(A_OBJECT_NAMES, kObjectNames, size_t(kObjects), true);
    mesh->set(A_MATERIAL_NAMES, kMaterialNames, 1, true);
    mesh->evaluate();
    mesh->connectToIx(0, defaultMaterial, true, false);
    const double seconds = secondsSince(start);
    mesh->destroy();
    return seconds;
}

struct Figures
{
    Int64 triangles = 0;
    double collected = 1e300, direct = 1e300;
};

// Ten grids of triangles / 10 each; the best of the repeats of either export.
Figures measure(BaseDocument* doc, Int64 triangles)
{
    SceneBuilder scene(doc);
    const Int32 columns = 500;
    const Int32 rows = Int32(triangles / kObjects / 2 / columns);
    GeDynamicArray<HierarchyData> group;
    for (Int32 k = 0; k < kObjects; ++k)
    {
        const std::string name = "Grid" + std::to_string(triangles) + "_" + std::to_string(k);
        addGrid(scene, name, columns, rows, 10.0 * k);
        GeDynamicArray<HierarchyData> one;
        realObjCollector(doc, &one, scene.objectNamed(name), HierarchyData(1), -1);
        group.Push(one[0]);
    }
    Figures f;
    f.triangles = Int64(kObjects) * columns * rows * 2;
    EngineArrays arrays;
    for (int r = 0; r < kRepeats; ++r)
        f.collected = std::min(f.collected, collectedExport(group, r == 0 ? &arrays : nullptr));
    if (Int64(arrays.verticesPerPoly.size()) != f.triangles)
    {
        std::printf("the collected mesh has %zu polygons where %lld triangles were built\n", arrays.verticesPerPoly.size(),
                    static_cast<long long>(f.triangles));
        f.collected = -1.0;
    }
    for (int r = 0; r < kRepeats; ++r)
        f.direct = std::min(f.direct, directExport(arrays, matManager->defaultMaterial));
    for (Int32 k = 0; k < kObjects; ++k)
    {
        BaseObject* op = scene.objectNamed("Grid" + std::to_string(triangles) + "_" + std::to_string(k));
        BaseList2D::Free(op);
    }
    return f;
}

} // namespace

int main()
{
    const std::unique_ptr<HostSession> session = plugintest::benchmarkPluginSession([] { return matManager != nullptr && meshCollector != nullptr; });
    if (session == nullptr)
        return 1;
    RVLLIVE->createZizuzaDefaults();
    BaseDocument* doc = session->newDocument();
    matManager->setDocs(doc, doc);

    std::printf("collected export of %d grid objects against the same arrays set directly (best of %d each)\n", kObjects, kRepeats);
    std::printf("%12s %14s %14s %16s %16s %8s\n", "triangles", "collected s", "direct s", "collected ns/tri", "direct ns/tri", "ratio");
    bool ok = true;
    for (Int64 triangles : {Int64(1000000), Int64(5000000)})
    {
        const Figures f = measure(doc, triangles);
        ok = ok && f.collected > 0.0;
        const double n = double(f.triangles);
        std::printf("%12lld %14.3f %14.3f %16.1f %16.1f %8.2f\n", static_cast<long long>(f.triangles), f.collected, f.direct,
                    1e9 * f.collected / n, 1e9 * f.direct / n, f.collected / f.direct);
        std::fflush(stdout);
    }
    closeZizuzaLive();
    if (Zizuza::apiMode_Shared_isStarted())
        Zizuza::apiMode_Shared_exit();
    return ok ? 0 : 1;
}
