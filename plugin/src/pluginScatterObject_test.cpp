#include "src/pluginScatterObject.h"

#include <gtest/gtest.h>

#include <fstream>

#include "HostMaterialIds.h"
#include "core/PluginIds.h"
#include "support/CommaDecimalLocale.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

namespace scattertest {

using Instances = std::vector<std::vector<Matrix64>>;

bool near(const Vector64& a, const Vector64& b, Float tolerance = 1e-9)
{
    return (a - b).GetLength() <= tolerance;
}

} // namespace scattertest

using namespace scattertest;

// A document with a surface and scatter objects on it, edited as a user edits them and
// evaluated as the host evaluates the document.
class ScatterTest : public PluginTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registerTagsAndScatter());
        doc = session->newDocument();
        scene = std::make_unique<SceneBuilder>(doc);
    }

    // A plane primitive of segments x segments quads, 100 units a side, facing up.
    BaseObject* plane(const std::string& name, Int32 segments, const Vector64& at = Vector64())
    {
        BaseContainer data;
        data.SetFloat(PRIM_PLANE_WIDTH, 100.0);
        data.SetFloat(PRIM_PLANE_HEIGHT, 100.0);
        data.SetInt32(PRIM_PLANE_SUBW, segments);
        data.SetInt32(PRIM_PLANE_SUBH, segments);
        scene->object(Oplane, name, data).at(at);
        return scene->objectNamed(name);
    }

    // A scatter object with the children (nulls) below it, on the surface, in the mode.
    BaseObject* scatter(const std::string& name, BaseObject* surface, Int32 mode, Int32 children)
    {
        // A builder of its own, at the end of the document: tests free scatter objects.
        SceneBuilder b(doc);
        b.object(ID_INSTANCER_OBJECT, name);
        BaseObject* op = b.last();
        if (children > 0)
        {
            b.begin();
            for (Int32 k = 0; k < children; ++k)
                b.null(name + " child " + std::to_string(k));
            b.end();
        }
        set(op, 10002, GeData(mode));
        if (surface != nullptr)
            set(op, 10000, GeData(static_cast<BaseList2D*>(surface)));
        return op;
    }

    void set(BaseList2D* node, Int32 id, const GeData& value) { session->setParameter(node, DescID(id), value); }
    std::string root() const { return session->root().GetString().GetStdString(); }
    // Whether the console shows a line of the start and the end.
    bool consoleShows(const std::string& start, const std::string& end) const
    {
        for (const std::string& l : session->console())
            if (l.size() >= start.size() + end.size() && l.compare(0, start.size(), start) == 0 && l.compare(l.size() - end.size(), end.size(), end) == 0)
                return true;
        return false;
    }
    void evaluate() { doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0); }
    static InstancerObject* record(BaseObject* op) { return op->GetNodeData<InstancerObject>(); }
    static Instances instances(BaseObject* op)
    {
        Instances out;
        for (Int32 k = 0; k < record(op)->cloneKindCount(); ++k)
            out.push_back(record(op)->instancesOfKind(k));
        return out;
    }
    static size_t total(const Instances& in)
    {
        size_t n = 0;
        for (const auto& kind : in)
            n += kind.size();
        return n;
    }

    // A shader of the host below the scatter object, linked at the id: a flat colour.
    void linkColour(BaseObject* op, Int32 id, Float value)
    {
        BaseShader* colour = BaseShader::Alloc(Xcolor);
        colour->GetDataInstance()->SetVector(COLORSHADER_COLOR, Vector64(value));
        op->InsertShader(colour);
        set(op, id, GeData(static_cast<BaseList2D*>(colour)));
    }

    BaseDocument* doc = nullptr;
    std::unique_ptr<SceneBuilder> scene;
};

// Each mode places the same instances whenever it rebuilds from the same inputs, and another
// scatter object with those inputs places them too. One candidate per point or per polygon,
// the count in mode 1; each instance stands along its direction: the surface normal, or the up
// vector at alignment 0; a normal straight down is rejected by a maximum angle below pi.
TEST_F(ScatterTest, ModesRebuildIdenticallyFromTheSameInputs)
{
    BaseObject* flat = plane("Plane", 4);
    scene->object(Ocube, "Cube").at(Vector64(500, 0, 0));
    BaseObject* cube = scene->objectNamed("Cube");
    const struct
    {
        BaseObject* surface;
        Int32 mode;
        size_t placed;
    } cases[] = {{flat, 0, 25}, {flat, 1, 50}, {flat, 2, 16}, {cube, 0, 8}, {cube, 1, 50}, {cube, 2, 6}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.surface->GetName().GetStdString() + " mode " + std::to_string(c.mode));
        BaseObject* a = scatter("A", c.surface, c.mode, 2);
        BaseObject* b = scatter("B", c.surface, c.mode, 2);
        for (BaseObject* op : {a, b})
            set(op, 10004, GeData(Int32(50)));
        evaluate();
        const Instances first = instances(a);
        EXPECT_EQ(total(first), c.placed);
        EXPECT_EQ(instances(b), first) << "the same inputs place the same instances";
        set(a, 10004, GeData(Int32(49)));
        evaluate();
        set(a, 10004, GeData(Int32(50)));
        evaluate();
        EXPECT_EQ(instances(a), first) << "rebuilt from the same inputs";
        for (const auto& kind : first)
            for (const Matrix64& m : kind)
                if (c.surface == flat)
                    EXPECT_TRUE(near(m.v2.GetNormalized(), Vector64(0, 1, 0), 1e-9));
        a->Remove();
        b->Remove();
        BaseObject::Free(a);
        BaseObject::Free(b);
    }

    BaseObject* op = scatter("Aligned", cube, 2, 1);
    evaluate();
    std::vector<Vector64> axes;
    for (const Matrix64& m : record(op)->instancesOfKind(0))
        axes.push_back(m.v2.GetNormalized());
    ASSERT_EQ(axes.size(), 6u);
    EXPECT_TRUE(near(axes[0], Vector64(-1, 0, -1).GetNormalized(), 1e-9)) << "along the normals of the front face's corners a and b";
    set(op, 10010, GeData(0.0));
    evaluate();
    for (const Matrix64& m : record(op)->instancesOfKind(0))
        EXPECT_TRUE(near(m.v2.GetNormalized(), Vector64(0, 1, 0), 1e-9)) << "at alignment 0 along the up vector";
    set(op, 10010, GeData(1.0));
    set(op, 10012, GeData(3.0));
    evaluate();
    EXPECT_EQ(record(op)->instancesOfKind(0).size(), 5u) << "the bottom face points down: angle pi";
}

// On a quadrangle whose triangle (a, b, c) has area 3 and (c, d, a) area 1, about three
// quarters of the random instances land in the first.
TEST_F(ScatterTest, RandomInstancesFollowTheAreasOfAQuadrangle)
{
    scene->polygon("Quad", {Vector64(0, 0, 0), Vector64(2, 0, 0), Vector64(2, 0, 3), Vector64(0, 0, 1)}, {CPolygon(0, 1, 2, 3)});
    BaseObject* op = scatter("Scatter", scene->objectNamed("Quad"), 1, 0);
    set(op, 10004, GeData(Int32(2000)));
    evaluate();
    const std::vector<Matrix64>& placed = record(op)->instancesOfKind(0);
    ASSERT_EQ(placed.size(), 2000u);
    size_t inFirst = 0;
    for (const Matrix64& m : placed)
        inFirst += 2.0 * m.off.z - 3.0 * m.off.x <= 0.0 ? 1 : 0;
    EXPECT_NEAR(Float(inFirst) / 2000.0, 0.75, 0.04);
}

// A density shader of 0.5 with three children puts every instance into kind 1 in modes 0 and
// 1 (int(3 x 0.999 x 0.5)); mode 2 puts polygon i's instance, at the middle of its corners a
// and b, into kind i mod 3.
TEST_F(ScatterTest, TheDensityShaderChoosesTheKind)
{
    BaseObject* surface = plane("Plane", 3, Vector64(0, 10, 0));
    for (Int32 mode : {0, 1, 2})
    {
        SCOPED_TRACE(mode);
        BaseObject* op = scatter("Scatter " + std::to_string(mode), surface, mode, 3);
        set(op, 10004, GeData(Int32(30)));
        linkColour(op, 10007, 0.5);
        evaluate();
        const Instances in = instances(op);
        ASSERT_EQ(in.size(), 3u);
        if (mode != 2)
        {
            EXPECT_TRUE(in[0].empty() && in[2].empty());
            EXPECT_EQ(in[1].size(), mode == 0 ? 16u : 30u);
            continue;
        }
        const auto* source = static_cast<PolygonObject*>(surface->GetCache());
        ASSERT_NE(source, nullptr);
        for (Int32 k = 0; k < 3; ++k)
        {
            ASSERT_EQ(in[size_t(k)].size(), 3u);
            for (size_t j = 0; j < 3; ++j)
            {
                const CPolygon& p = source->GetPolygonR()[size_t(k) + 3 * j];
                const Vector64 middle = surface->GetMg() * ((source->GetPointR()[p.a] + source->GetPointR()[p.b]) * 0.5);
                EXPECT_TRUE(near(in[size_t(k)][j].off, middle, 1e-9)) << "kind " << k << " instance " << j;
            }
        }
    }
}

// A weight of exactly 0 rejects a point before any random number is drawn for it, and a vertex
// map shorter than the points rejects the points it lacks: the kinds of the others are those
// of the seed's sequence in order.
TEST_F(ScatterTest, VertexMapWeightsRejectBeforeDrawing)
{
    std::vector<Vector64> points;
    for (Int32 j = 0; j < 3; ++j)
        for (Int32 i = 0; i < 3; ++i)
            points.emplace_back(10.0 * i, 0.0, -10.0 * j);
    std::vector<CPolygon> polygons;
    for (Int32 j = 0; j < 2; ++j)
        for (Int32 i = 0; i < 2; ++i)
            polygons.emplace_back(3 * j + i, 3 * j + i + 1, 3 * (j + 1) + i + 1, 3 * (j + 1) + i);
    scene->polygon("Grid", points, polygons);
    BaseObject* grid = scene->objectNamed("Grid");
    const struct
    {
        const char* what;
        std::vector<Float32> weights;
    } cases[] = {
        {"weight 0 at the first point", {0, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"weights for four points", {1, 1, 1, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        VertexMapTag* map = VertexMapTag::Alloc(Int32(c.weights.size()));
        std::copy(c.weights.begin(), c.weights.end(), map->GetDataAddressW());
        grid->InsertTag(map);
        BaseObject* op = scatter("Scatter", grid, 0, 3);
        set(op, 10013, GeData(static_cast<BaseList2D*>(map)));
        evaluate();
        AutoAlloc<Stratified2DRandom> sequence;
        sequence->Init(12345, true);
        Instances expected(3);
        for (size_t i = 0; i < points.size(); ++i)
        {
            if (i >= c.weights.size() || c.weights[i] == 0.0f)
                continue;
            Float x = 0, y = 0;
            sequence->GetNext(&x, &y);
            expected[size_t(Int32(3 * 0.999 * x))].push_back(MatrixMove(points[i]));
        }
        const Instances in = instances(op);
        ASSERT_EQ(in.size(), 3u);
        for (size_t k = 0; k < 3; ++k)
        {
            ASSERT_EQ(in[k].size(), expected[k].size()) << "kind " << k;
            for (size_t j = 0; j < in[k].size(); ++j)
                EXPECT_TRUE(near(in[k][j].off, expected[k][j].off)) << "kind " << k << " instance " << j;
        }
        op->Remove();
        BaseObject::Free(op);
        map->Remove();
        BaseTag::Free(map);
    }
}

// Unchanged counters rebuild nothing; moving the surface or a listed effector rebuilds, the
// effector also marks the object changed; removing the surface link empties the instances once.
TEST_F(ScatterTest, ChangeCountersDecideTheRebuild)
{
    BaseObject* surface = plane("Plane", 2);
    scene->effector("Move", Vector64(0, 5, 0));
    BaseObject* op = scatter("Scatter", surface, 2, 1);
    scene->linkList("Scatter", 10050, {"Move"});
    evaluate();
    InstancerObject* data = record(op);
    EXPECT_EQ(data->instancesOfKind(0).size(), 4u);
    EXPECT_EQ(data->generateInstances(op), 0);
    surface->SetRelPos(Vector64(0, 1, 0));
    EXPECT_EQ(data->generateInstances(op), 1);
    EXPECT_EQ(data->generateInstances(op), 0);
    const UInt32 dataDirty = op->GetDirty(DIRTYFLAGS_DATA);
    scene->objectNamed("Move")->SetRelPos(Vector64(3, 0, 0));
    EXPECT_EQ(data->generateInstances(op), 1);
    EXPECT_GT(op->GetDirty(DIRTYFLAGS_DATA), dataDirty);
    EXPECT_EQ(data->generateInstances(op), 0);
    set(op, 10000, GeData(static_cast<BaseList2D*>(nullptr)));
    EXPECT_EQ(data->generateInstances(op), 1);
    EXPECT_TRUE(data->instancesOfKind(0).empty());
    EXPECT_EQ(data->generateInstances(op), 0);
    evaluate();
    EXPECT_EQ(data->generateInstances(op), 0);
}

// A new surface link takes the new surface's point normals, also when its change counters
// happen to equal the old one's: both planes here were made alike.
TEST_F(ScatterTest, ANewSurfaceBringsItsOwnNormals)
{
    BaseObject* small = plane("Small", 2);
    BaseObject* large = plane("Large", 4);
    BaseObject* op = scatter("Scatter", small, 0, 0);
    evaluate();
    ASSERT_EQ(record(op)->instancesOfKind(0).size(), 9u);
    ASSERT_EQ(small->GetDirty(DIRTYFLAGS_ALL), large->GetDirty(DIRTYFLAGS_ALL));
    set(op, 10000, GeData(static_cast<BaseList2D*>(large)));
    evaluate();
    const std::vector<Matrix64>& placed = record(op)->instancesOfKind(0);
    ASSERT_EQ(placed.size(), 25u);
    for (const Matrix64& m : placed)
        EXPECT_TRUE(near(m.v2, Vector64(0, 1, 0), 1e-9)) << "upright on the large plane's normals";
}

// The view draws every fourth instance of a kind at display ratio 0.25, starting with the
// fourth, as one point array; lines draw one call each. More than eight kinds draw in one
// colour of their own, so the eight colour parameters are never read past.
TEST_F(ScatterTest, TheViewDrawsTheShareOfTheDisplayRatio)
{
    BaseObject* surface = plane("Plane", 4);
    BaseObject* op = scatter("Scatter", surface, 2, 0);
    set(op, 10005, GeData(Int32(0)));
    set(op, 10006, GeData(0.25));
    evaluate();
    const std::vector<Matrix64>& placed = record(op)->instancesOfKind(0);
    ASSERT_EQ(placed.size(), 16u);
    BaseDraw* view = doc->GetActiveBaseDraw();
    view->HostClearDrawCalls();
    DrawViews(DRAWFLAGS_0);
    std::vector<BaseDraw::DrawCall> calls = view->HostDrawCalls();
    const auto points = std::find_if(calls.begin(), calls.end(), [](const BaseDraw::DrawCall& c) { return c.what == "DrawPointArray"; });
    ASSERT_NE(points, calls.end());
    ASSERT_EQ(points->values[0], 4.0);
    for (size_t j = 0; j < 4; ++j)
    {
        const Vector64 p(points->values[1 + 3 * j], points->values[2 + 3 * j], points->values[3 + 3 * j]);
        EXPECT_TRUE(near(p, placed[3 + 4 * j].off, 1e-3)) << j;
    }
    set(op, 10005, GeData(Int32(1)));
    view->HostClearDrawCalls();
    DrawViews(DRAWFLAGS_0);
    calls = view->HostDrawCalls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const BaseDraw::DrawCall& c) { return c.what == "DrawLine"; }), 4);
    op->Remove();
    BaseObject::Free(op);

    scatter("Nine", surface, 2, 9);
    evaluate();
    view->HostClearDrawCalls();
    DrawViews(DRAWFLAGS_0);
    std::vector<Vector64> pens;
    for (const BaseDraw::DrawCall& c : view->HostDrawCalls())
        if (c.what == "SetPen")
            pens.emplace_back(c.values[0], c.values[1], c.values[2]);
    ASSERT_EQ(pens.size(), 9u);
    EXPECT_TRUE(near(pens[0], Vector64(126.0 / 255.0, 171.0 / 255.0, 58.0 / 255.0)));
    EXPECT_EQ(pens[8], Vector64(0.5)) << "the ninth kind's colour is the one for all further kinds";
}

// With 300 children the index of polygon 260 is stored in 8 bits: its instance goes to kind 4
// and kinds 256 to 299 stay empty. Densities outside 0 to 1 go to the nearest kind. Under the
// sanitizers none of it reads or writes out of range.
TEST_F(ScatterTest, KindIndexesStayInRange)
{
    BaseObject* surface = plane("Plane", 20);
    BaseObject* op = scatter("Many", surface, 2, 300);
    evaluate();
    const Instances in = instances(op);
    ASSERT_EQ(in.size(), 300u);
    const auto* source = static_cast<PolygonObject*>(surface->GetCache());
    std::vector<Vector64> expected;
    for (Int32 polygon : {4, 260, 304})
    {
        const CPolygon& p = source->GetPolygonR()[polygon];
        expected.push_back((source->GetPointR()[p.a] + source->GetPointR()[p.b]) * 0.5);
    }
    ASSERT_EQ(in[4].size(), 3u);
    for (size_t j = 0; j < 3; ++j)
        EXPECT_TRUE(near(in[4][j].off, expected[j])) << j;
    for (size_t k = 256; k < 300; ++k)
        EXPECT_TRUE(in[k].empty()) << k;
    DrawViews(DRAWFLAGS_0);
    op->Remove();
    BaseObject::Free(op);

    const struct
    {
        Float density;
        size_t kind;
    } densities[] = {{2.0, 8}, {-1.0, 0}, {NAN, 0}};
    for (const auto& d : densities)
        for (Int32 mode : {0, 1, 2})
        {
            SCOPED_TRACE(std::to_string(d.density) + " mode " + std::to_string(mode));
            BaseObject* nine = scatter("Nine", surface, mode, 9);
            set(nine, 10004, GeData(Int32(40)));
            set(nine, 10008, GeData(-10.0));
            set(nine, 10009, GeData(10.0));
            linkColour(nine, 10007, d.density);
            evaluate();
            const Instances kinds = instances(nine);
            ASSERT_EQ(kinds.size(), 9u);
            if (mode != 2 && !std::isnan(d.density))
                EXPECT_EQ(kinds[d.kind].size(), total(kinds));
            DrawViews(DRAWFLAGS_0);
            nine->Remove();
            BaseObject::Free(nine);
        }
}

// The offset, scale and rotation shaders act at each instance's UV position: the offset
// distance times the offset shader along the instance's direction, the scale times the scale
// shader and the density (scale by density), the angle about the direction times the rotation
// shader.
TEST_F(ScatterTest, ShadersMoveScaleAndTurnTheInstances)
{
    BaseObject* surface = plane("Plane", 1);
    BaseObject* op = scatter("Scatter", surface, 2, 0);
    set(op, 10043, GeData(Vector64(0, 10, 0)));
    set(op, 10028, GeData(Vector64(PI, 0, 0)));
    set(op, 10027, GeData(Int32(1)));
    linkColour(op, 10007, 0.5);
    linkColour(op, 10045, 0.5);
    linkColour(op, 10046, 3.0);
    linkColour(op, 10047, 0.5);
    evaluate();
    const auto* source = static_cast<PolygonObject*>(surface->GetCache());
    ASSERT_NE(source, nullptr);
    const CPolygon& p = source->GetPolygonR()[0];
    const Vector64 middle = (source->GetPointR()[p.a] + source->GetPointR()[p.b]) * 0.5;
    ASSERT_EQ(record(op)->instancesOfKind(0).size(), 1u);
    const Matrix64 m = record(op)->instancesOfKind(0)[0];
    EXPECT_TRUE(near(m.off, middle + Vector64(0, 5, 0)));
    EXPECT_TRUE(near(m.v1, Vector64(0, 0, -1.5))) << "turned by pi / 2 about the up direction, scaled 3 x 0.5";
    EXPECT_TRUE(near(m.v2, Vector64(0, 1.5, 0)));
}

// The instance file: twelve numbers a line, the third row negated and only the position
// scaled; a trailing comma changes nothing, a last line without a line break keeps its last
// character, lines of 10 or 13 commas are skipped, and a line longer than 999 characters is
// read in pieces. Every instance goes to the first child. A process in a comma-decimal locale
// reads the same numbers.
TEST_F(ScatterTest, InstanceFileLinesBecomeMatrices)
{
    const std::string path = root() + "/instances.csv";
    std::ofstream(path) << "1,0,0,0.25,0,1,0,0,0,0,1,5\n"
                        << "1,0,0,1,0,1,0,2,0,0,1,3,\n"
                        << "1,2,3,4,5,6,7,8,9,10,11\n"
                        << "1,0,0,0,0,1,0,0,0,0,1,5,6,7\n"
                        << std::string(999, ' ') << "0,0,1,7,0,1,0,0,-1,0,0,0\n"
                        << "1,0,0,4,0,1,0,0,0,0,1,9";
    BaseObject* op = scatter("Scatter", nullptr, 3, 2);
    set(op, 10048, GeData(2.0));
    set(op, 10042, GeData(Filename(String(path.c_str()))));
    {
        testLocale::CommaDecimalLocale locale;
        if (!locale.active())
            std::cout << "no comma-decimal locale: the file is read in the C locale only\n";
        evaluate();
    }
    const Instances in = instances(op);
    ASSERT_EQ(in.size(), 2u);
    EXPECT_TRUE(in[1].empty());
    ASSERT_EQ(in[0].size(), 4u);
    const Matrix64& first = in[0][0];
    EXPECT_EQ(first.v1, Vector64(1, 0, 0));
    EXPECT_EQ(first.v2, Vector64(0, 1, 0));
    EXPECT_EQ(first.v3, Vector64(0, 0, -1));
    const Vector64 offsets[] = {Vector64(0.5, 0, -10), Vector64(2, 4, -6), Vector64(14, 0, 0), Vector64(8, 0, -18)};
    for (size_t j = 0; j < 4; ++j)
        EXPECT_EQ(in[0][j].off, offsets[j]) << j;
    EXPECT_EQ(in[0][2].v1, Vector64(0, 0, 1)) << "the long line's second piece";
    EXPECT_EQ(in[0][2].v3, Vector64(1, 0, 0)) << "the long line's second piece";
    EXPECT_TRUE(consoleShows("file:", "/instances.csv"));
}

// An unchanged file name is read again only at the reload button: until then neither new file
// contents, nor the position scale, nor an effector change the instances. A missing file
// leaves none.
TEST_F(ScatterTest, TheReloadButtonReadsTheFileAgain)
{
    const std::string path = root() + "/one.csv";
    std::ofstream(path) << "1,0,0,1,0,1,0,0,0,0,1,0\n";
    scene->effector("Move", Vector64(0, 5, 0));
    BaseObject* op = scatter("Scatter", nullptr, 3, 1);
    set(op, 10042, GeData(Filename(String(path.c_str()))));
    evaluate();
    ASSERT_EQ(record(op)->instancesOfKind(0).size(), 1u);
    std::ofstream(path) << "1,0,0,1,0,1,0,0,0,0,1,0\n1,0,0,2,0,1,0,0,0,0,1,0\n";
    set(op, 10048, GeData(10.0));
    scene->linkList("Scatter", 10050, {"Move"});
    evaluate();
    ASSERT_EQ(record(op)->instancesOfKind(0).size(), 1u);
    EXPECT_EQ(record(op)->instancesOfKind(0)[0].off, Vector64(1, 0, 0));
    session->pressDescriptionButton(op, 10060);
    evaluate();
    const std::vector<Matrix64>& read = record(op)->instancesOfKind(0);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].off, Vector64(20, 5, 0)) << "scaled, then moved by the effector";
    // The button alone, with no other change, reads the file again.
    std::ofstream(path) << "1,0,0,1,0,1,0,0,0,0,1,0\n1,0,0,2,0,1,0,0,0,0,1,0\n1,0,0,3,0,1,0,0,0,0,1,0\n";
    evaluate();
    EXPECT_EQ(record(op)->instancesOfKind(0).size(), 2u);
    session->pressDescriptionButton(op, 10060);
    evaluate();
    EXPECT_EQ(record(op)->instancesOfKind(0).size(), 3u);
    set(op, 10042, GeData(Filename(String((root() + "/missing.csv").c_str()))));
    evaluate();
    EXPECT_TRUE(record(op)->instancesOfKind(0).empty());
    EXPECT_TRUE(session->consoleHas("file:")) << "the missing file resolves to nothing";
}

// Two effectors act in list order, each on what the one before it left; disabling one
// rebuilds without it. A tag that hands its data out gives the same result, and each data it
// handed out is freed. Without the MoGraph data tag no effector acts.
TEST_F(ScatterTest, EffectorsActInListOrder)
{
    BaseObject* surface = plane("Plane", 1);
    scene->effector("Move", Vector64(0, 50, 0)).effector("Grow", Vector64(), Vector64(2.0));
    BaseObject* op = scatter("Scatter", surface, 2, 0);
    evaluate();
    const Vector64 placed = record(op)->instancesOfKind(0).at(0).off;
    const struct
    {
        std::vector<std::string> list;
        bool handOut;
        Vector64 offset;
    } cases[] = {
        {{"Move", "Grow"}, false, (placed + Vector64(0, 50, 0)) * 2.0},
        {{"Grow", "Move"}, false, placed * 2.0 + Vector64(0, 50, 0)},
        {{"Move", "Grow"}, true, (placed + Vector64(0, 50, 0)) * 2.0},
    };
    for (const auto& c : cases)
    {
        HostSetMoDataHandOut(op->GetTag(Tmgmograph), c.handOut);
        scene->linkList("Scatter", 10050, c.list);
        evaluate();
        ASSERT_EQ(record(op)->instancesOfKind(0).size(), 1u);
        EXPECT_TRUE(near(record(op)->instancesOfKind(0)[0].off, c.offset)) << c.list.front() << (c.handOut ? ", handed out" : "");
        EXPECT_EQ(HostHandedOutMoDataCount(), 0);
    }
    set(scene->objectNamed("Grow"), ID_BASEOBJECT_GENERATOR_FLAG, GeData(Int32(0)));
    evaluate();
    EXPECT_TRUE(near(record(op)->instancesOfKind(0)[0].off, placed + Vector64(0, 50, 0)));
    op->KillTag(Tmgmograph);
    scene->objectNamed("Move")->SetRelPos(Vector64(1, 0, 0));
    evaluate();
    EXPECT_TRUE(near(record(op)->instancesOfKind(0)[0].off, placed));
}

// In display mode 4 the cache holds one host instance per instance, linked to its child (none
// without children) and placed at the instance's world matrix, wherever the scatter object is.
TEST_F(ScatterTest, DisplayModeFourBuildsHostInstances)
{
    BaseObject* surface = plane("Plane", 1, Vector64(10, 0, 0));
    for (Int32 children : {0, 1})
    {
        SCOPED_TRACE(children);
        BaseObject* op = scatter("Scatter", surface, 1, children);
        op->SetRelPos(Vector64(0, 30, 0));
        set(op, 10004, GeData(Int32(3)));
        set(op, 10005, GeData(Int32(4)));
        evaluate();
        const std::vector<Matrix64>& placed = record(op)->instancesOfKind(0);
        ASSERT_EQ(placed.size(), 3u);
        BaseObject* cache = op->GetCache();
        ASSERT_NE(cache, nullptr);
        size_t j = 0;
        for (BaseObject* instance = cache->GetDown(); instance != nullptr; instance = instance->GetNext(), ++j)
        {
            ASSERT_LT(j, placed.size());
            EXPECT_EQ(instance->GetType(), Oinstance);
            EXPECT_EQ(instance->GetDataInstance()->GetObjectLink(INSTANCEOBJECT_LINK, doc), children > 0 ? op->GetDown() : nullptr);
            EXPECT_EQ(instance->GetDataInstance()->GetInt32(INSTANCEOBJECT_RENDERINSTANCE), 1);
            EXPECT_TRUE(near(instance->GetMg().off, placed[j].off, 1e-9));
        }
        EXPECT_EQ(j, 3u);
        op->Remove();
        BaseObject::Free(op);
    }
}

// The description shows the file settings in mode 3 and the surface's otherwise. A disabled
// object rebuilds nothing (logging "11") and draws nothing.
TEST_F(ScatterTest, TheDescriptionFollowsTheModeAndADisabledObjectRests)
{
    BaseObject* surface = plane("Plane", 1);
    BaseObject* op = scatter("Scatter", surface, 3, 0);
    std::unique_ptr<Description> d = session->showDescription(op);
    EXPECT_FALSE(d->HostIsHidden(DescID(10057)));
    EXPECT_TRUE(d->HostIsHidden(DescID(10059)));
    EXPECT_TRUE(d->HostIsHidden(DescID(10000)));
    set(op, 10002, GeData(Int32(2)));
    d = session->showDescription(op);
    EXPECT_TRUE(d->HostIsHidden(DescID(10057)));
    EXPECT_FALSE(d->HostIsHidden(DescID(10059)));
    EXPECT_FALSE(d->HostIsHidden(DescID(10000)));

    set(op, ID_BASEOBJECT_GENERATOR_FLAG, GeData(Int32(0)));
    evaluate();
    EXPECT_TRUE(session->consoleHas("11"));
    EXPECT_TRUE(record(op)->instancesOfKind(0).empty());
    doc->GetActiveBaseDraw()->HostClearDrawCalls();
    DrawViews(DRAWFLAGS_0);
    EXPECT_TRUE(doc->GetActiveBaseDraw()->HostDrawCalls().empty());
    set(op, ID_BASEOBJECT_GENERATOR_FLAG, GeData(Int32(1)));
    evaluate();
    EXPECT_EQ(record(op)->instancesOfKind(0).size(), 1u);
}

} // namespace plugintest
