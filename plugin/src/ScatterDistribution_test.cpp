/*
 * Checks how scatter instances are spread over a mesh, from the polygon helpers up to a full
 * scene. The first test compares two ways of building neighbour lists on small hand-made meshes.
 * The others build a document, set the scatter object's parameters by number, run the passes once
 * and count the matrices stored for a kind. Links and parameters have to be set before
 * ExecutePasses, because the counts read afterwards come from that run.
 */
#include <gtest/gtest.h>

#include "HostMaterialIds.h"
#include "core/PluginIds.h"
#include "src/pluginScatterObject.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

namespace distributiontest {

// A polygon object of its own (the caller frees it).
PolygonObject* mesh(const std::vector<Vector64>& points, const std::vector<CPolygon>& polygons)
{
    PolygonObject* op = PolygonObject::Alloc(Int32(points.size()), Int32(polygons.size()));
    // The object was allocated with exactly these two counts, so both copies fit. Corner indices
    // are taken as given, which lets a test build a polygon that refers past the last point.
    std::copy(points.begin(), points.end(), op->GetPointW());
    std::copy(polygons.begin(), polygons.end(), op->GetPolygonW());
    return op;
}

} // namespace distributiontest

using namespace distributiontest;

// The neighbour lists from the point table are those of comparing every pair of polygons, in
// the same order, for quadrangles and triangles alike.
TEST_F(PluginTest, NeighbourListsFromThePointTableMatchThePairwiseOnes)
{
    // Points 0 to 8 form a 3 by 3 grid counted along x first, so point 4 is the middle one that
    // all four quadrangles share. Point 9 lies away from the grid.
    const std::vector<Vector64> grid = {Vector64(0, 0, 0), Vector64(1, 0, 0), Vector64(2, 0, 0), Vector64(0, 0, 1), Vector64(1, 0, 1),
                                        Vector64(2, 0, 1), Vector64(0, 0, 2), Vector64(1, 0, 2), Vector64(2, 0, 2), Vector64(5, 0, 5)};
    const struct
    {
        const char* what;
        std::vector<CPolygon> polygons;
    } meshes[] = {
        {"quadrangles", {CPolygon(0, 1, 4, 3), CPolygon(1, 2, 5, 4), CPolygon(3, 4, 7, 6), CPolygon(4, 5, 8, 7)}},
        {"triangles and quadrangles", {CPolygon(0, 1, 4), CPolygon(0, 4, 3), CPolygon(1, 2, 5, 4), CPolygon(4, 5, 8, 7), CPolygon(7, 8, 9)}},
        {"apart", {CPolygon(0, 1, 3), CPolygon(5, 8, 9)}},
    };
    for (const auto& m : meshes)
    {
        SCOPED_TRACE(m.what);
        const Int32 count = Int32(m.polygons.size());
        Neighbor table;
        // buildNeighbourLists reads this table, so a failed Init ends the test here.
        ASSERT_TRUE(table.Init(Int32(grid.size()), m.polygons.data(), count, nullptr));
        std::vector<CPoly> fromTable(m.polygons.size()), pairwise(m.polygons.size());
        buildNeighbourLists(m.polygons.data(), count, table, fromTable);
        buildNeighbourListsAllPairs(m.polygons.data(), count, pairwise);
        for (size_t i = 0; i < m.polygons.size(); ++i)
        {
            EXPECT_EQ(fromTable[i].neighbours, pairwise[i].neighbours) << "polygon " << i;
            // A polygon counts among its own neighbours, so even the two triangles without a
            // common point have lists that are not empty.
            EXPECT_NE(std::find(fromTable[i].neighbours.begin(), fromTable[i].neighbours.end(), Int32(i)), fromTable[i].neighbours.end());
        }
    }
}

// A polygon's areas are those of its two triangles; a polygon with a corner outside the points
// has none, and the scatter object places nothing on it, reading nothing outside: only the
// points get their instances.
TEST_F(PluginTest, PolygonsOutsideTheirPointsGetNoInstances)
{
    PolygonObject* op = mesh({Vector64(0, 0, 0), Vector64(2, 0, 0), Vector64(2, 0, 3), Vector64(0, 0, 1)}, {CPolygon(0, 1, 2, 3), CPolygon(0, 1, 7)});
    CPoly quad, broken;
    quad.object = broken.object = op;
    broken.index = 1;
    // Corners 0, 1, 2 give 2 * 3 / 2 = 3 and corners 0, 2, 3 give 1 * 2 / 2 = 1, together 4.
    // calcArea has to run before the two parts are read.
    EXPECT_DOUBLE_EQ(quad.calcArea(), 4.0);
    EXPECT_DOUBLE_EQ(quad.firstArea, 3.0);
    EXPECT_DOUBLE_EQ(quad.secondArea, 1.0);
    EXPECT_EQ(broken.calcArea(), 0.0);
    // quad and broken still hold this pointer, so neither may be used after this.
    PolygonObject::Free(op);

    ASSERT_TRUE(registerTagsAndScatter());
    SceneBuilder scene(session->newDocument());
    scene.polygon("Broken", {Vector64(0, 0, 0), Vector64(2, 0, 0), Vector64(2, 0, 3)}, {CPolygon(0, 1, 9)});
    for (Int32 mode : {0, 1, 2})
    {
        scene.object(ID_INSTANCER_OBJECT, "Scatter " + std::to_string(mode));
        BaseObject* scatter = scene.last();
        scatter->SetParameter(DescID(10002), GeData(mode), DESCFLAGS_SET_0);
        scatter->SetParameter(DescID(10000), GeData(static_cast<BaseList2D*>(scene.objectNamed("Broken"))), DESCFLAGS_SET_0);
        scatter->SetParameter(DescID(10041), GeData(0.1), DESCFLAGS_SET_0);
    }
    scene.document()->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    for (Int32 mode : {0, 1, 2})
    {
        auto* data = scene.objectNamed("Scatter " + std::to_string(mode))->GetNodeData<InstancerObject>();
        // Mode 0 puts one instance on each of the three points. The other modes yield none here,
        // since the only polygon refers to point 9.
        EXPECT_EQ(data->instancesOfKind(0).size(), mode == 0 ? 3u : 0u) << "mode " << mode;
    }
}

// A point that no polygon uses has no UV position: the shaders leave it alone (its kind is its
// random one) while the points of the polygon take the density shader's kind.
TEST_F(PluginTest, APointWithoutPolygonsHasNoUvPosition)
{
    ASSERT_TRUE(registerTagsAndScatter());
    SceneBuilder scene(session->newDocument());
    scene.polygon("Surface", {Vector64(0, 0, 0), Vector64(10, 0, 0), Vector64(10, 0, -10), Vector64(50, 0, 50)}, {CPolygon(0, 1, 2)});
    BaseObject* surface = scene.objectNamed("Surface");
    UVWTag* uvw = UVWTag::Alloc(1);
    // One entry for the one polygon; the triangle's third corner is repeated as the fourth.
    UVWTag::Set(uvw->GetDataAddressW(), 0, UVWStruct {Vector64(0, 0, 0), Vector64(1, 0, 0), Vector64(1, 1, 0), Vector64(1, 1, 0)});
    surface->InsertTag(uvw);
    scene.object(ID_INSTANCER_OBJECT, "Scatter").begin().null("A").null("B").null("C").end();
    BaseObject* op = scene.objectNamed("Scatter");
    BaseShader* density = BaseShader::Alloc(Xcolor);
    density->GetDataInstance()->SetVector(COLORSHADER_COLOR, Vector64(0.5));
    // Inserting the shader first makes it part of the document before the link to it is set.
    op->InsertShader(density);
    op->SetParameter(DescID(10007), GeData(static_cast<BaseList2D*>(density)), DESCFLAGS_SET_0);
    op->SetParameter(DescID(10000), GeData(static_cast<BaseList2D*>(surface)), DESCFLAGS_SET_0);
    scene.document()->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    AutoAlloc<Stratified2DRandom> sequence;
    // Repeats the scatter object's own random sequence, so the start value must match. Each point
    // takes one draw, and after four draws x is the value of point 3.
    sequence->Init(12345, true);
    Float x = 0, y = 0;
    for (int draw = 0; draw < 4; ++draw)
        sequence->GetNext(&x, &y);
    // For x = 0.5 this is 1.4985, so kind 1. The factor 0.999 keeps even x = 1 at 2.997, inside
    // the three kinds.
    const size_t lonelyKind = size_t(Int32(3 * 0.999 * x));
    auto* data = op->GetNodeData<InstancerObject>();
    std::vector<size_t> counts;
    for (Int32 k = 0; k < 3; ++k)
        counts.push_back(data->instancesOfKind(k).size());
    // The three corner points fall into the middle kind. The lone point may draw that kind too,
    // which gives 0, 4, 0.
    std::vector<size_t> expected = {0, 3, 0};
    ++expected[lonelyKind];
    EXPECT_EQ(counts, expected);
    const std::vector<Matrix64>& kind = data->instancesOfKind(Int32(lonelyKind));
    // Equal counts do not show which point went where, so the lone point is also looked up by its
    // position.
    EXPECT_TRUE(std::any_of(kind.begin(), kind.end(), [](const Matrix64& m) { return m.off == Vector64(50, 0, 50); }));
}

} // namespace plugintest
