/*
 * Checks the conversions into engine space and the choice of the camera. Matrix rows are compared
 * exactly; unit factors and camera vectors, which come out of divisions or angles, within a small
 * tolerance. The camera tests build a scene with SceneBuilder and change the same camera, tag or
 * view from step to step, so their order matters.
 */
#include "core/SpaceConversion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

// Flattens the three rows to twelve floats, x, y, z and w in turn, so that one comparison covers
// the whole matrix and a failure prints it.
std::vector<float> rowsOf(const Zizuza::Matrix<float>& m)
{
    std::vector<float> out;
    for (const auto& row : m.m)
        out.insert(out.end(), {row.x, row.y, row.z, row.w});
    return out;
}

void expectNear(const Vector64& a, const Vector64& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-9) << what;
    EXPECT_NEAR(a.y, b.y, 1e-9) << what;
    EXPECT_NEAR(a.z, b.z, 1e-9) << what;
}

TEST_F(PluginTest, MatricesTurnIntoEngineRowsWithZNegated)
{
    Matrix64 m(Vector64(1, 2, 3), Vector64(1, 0, 0), Vector64(0, 1, 0), Vector64(0, 0, 1));
    Zizuza::Matrix<float> out = Zizuza::Matrix<float>::identity();
    matrixToZizuza(m, Vector64(1, 1, 1), &out, 0.01f);
    EXPECT_EQ(rowsOf(out), (std::vector<float> {1, 0, 0, 0.01f, 0, 1, 0, 0.02f, 0, 0, -1, -0.03f}));

    // The first axis (1, 0, 0.5) doubles to (2, 0, 1). Its x opens the first row and its z,
    // negated, opens the third as -1. The offset of 4 stays, as the axis scale does not touch it.
    Matrix64 scaled(Vector64(4, 0, 0), Vector64(1, 0, 0.5), Vector64(0, 1, 0), Vector64(0, 0, 1));
    matrixToZizuza(scaled, Vector64(2, 1, 1), &out, 1.0f);
    EXPECT_EQ(scaled.v1, Vector64(2, 0, 1)) << "the caller's matrix is scaled too";
    EXPECT_EQ(rowsOf(out), (std::vector<float> {2, 0, 0, 4, 0, 1, 0, 0, -1, 0, -1, 0}));
}

TEST_F(PluginTest, ExportScaleIsTheDocumentUnitInMetres)
{
    const struct
    {
        const char* what;
        bool withUnit;
        Float scale;
        DOCUMENT_UNIT unit;
        Float expected;
    } cases[] = {
        {"centimetres", true, 1.0, DOCUMENT_UNIT_CM, 0.01},
        {"metres", true, 1.0, DOCUMENT_UNIT_M, 1.0},
        {"millimetres", true, 1.0, DOCUMENT_UNIT_MM, 0.001},
        {"no unit data", false, 1.0, DOCUMENT_UNIT_M, 0.01},
    };
    for (const auto& c : cases)
    {
        // A fresh document for each case, so that a unit set earlier cannot reach the one that
        // must have no unit data. That case names metres but expects 0.01, which shows that its
        // unit was not used.
        BaseDocument* doc = session->newDocument();
        if (c.withUnit)
        {
            UnitScaleData unit;
            ASSERT_TRUE(unit.SetUnitScale(c.scale, c.unit));
            doc->GetDataInstance()->SetData(DOCUMENT_DOCUNIT, GeData(CUSTOMDATATYPE_UNITSCALE, unit));
        }
        EXPECT_NEAR(getExportScale(doc), c.expected, 1e-12) << c.what;
    }
    // Without a document the centimetre factor is returned directly, hence the exact comparison.
    EXPECT_EQ(getExportScale(nullptr), 0.01);
}

TEST_F(PluginTest, CameraUpVectorsKeepTheirAxisOrTakeTheWorldVertical)
{
    // Pitched down and turned; level and rolled; nearly sideways (y axis almost horizontal);
    // pitched over the top.
    const Matrix64 pitched = HPBToMatrix(Vector64(0.4, Rad(-35.0), 0.0));
    // Seen from this camera the world vertical is 0.5 sideways and about 0.87 along its y axis.
    // Clearing the sideways part and normalising leaves the camera's own y axis.
    const Matrix64 rolled = HPBToMatrix(Vector64(0.4, 0.0, Rad(30.0)));
    // The y axis gets a vertical share of 0.005, just under the limit of 0.01, so the axis is kept
    // although keepRoll is false.
    const Matrix64 sideways = HPBToMatrix(Vector64(0.0, 0.0, std::acos(0.005)));
    // The cosine of 160 degrees is about -0.94, so the y axis points downwards and the downward
    // vertical is used.
    const Matrix64 over = HPBToMatrix(Vector64(0.0, Rad(160.0), 0.0));
    const struct
    {
        const char* what;
        Matrix64 m;
        bool keepRoll;
        Vector64 up;
    } cases[] = {
        {"pitched, keeping its axis", pitched, true, pitched.v2},
        {"pitched, the world vertical", pitched, false, Vector64(0, 1, 0)},
        {"level and rolled: only the sideways part goes", rolled, false, rolled.v2},
        {"nearly sideways keeps its axis", sideways, false, sideways.v2},
        {"pitched over points down", over, false, Vector64(0, -1, 0)},
    };
    for (const auto& c : cases)
    {
        // pos starts with a marked value, so that a write to it would show.
        Vector64 pos(9, 9, 9), target(8, 8, 8), up;
        const Vector64 result = calculateCameraUp(c.m, 0.0, 0.0, c.keepRoll, pos, target, up);
        expectNear(result, c.up, c.what);
        expectNear(up, c.up, c.what);
        EXPECT_EQ(pos, Vector64(9, 9, 9)) << c.what;
        // The up vector lies in the camera's own y-z plane.
        EXPECT_NEAR(Dot(up, c.m.v1), 0.0, 1e-9) << c.what;
    }
}

TEST_F(PluginTest, CameraVectorsFollowTargetAndFocusDistances)
{
    SceneBuilder scene;
    scene.camera("Cam").at(Vector64(10, 20, 30));
    BaseObject* camera = scene.objectNamed("Cam");
    BaseTag* tag = BaseTag::Alloc(Tdisplay);  // any tag carries the focus distance for this read
    camera->InsertTag(tag);
    // ahead is the expected distance along z before scaling: with 200 the target's z is (30 + 200)
    // * 0.01 = 2.3, and with the fallback of 1 it is 0.31.
    const struct
    {
        const char* what;
        Float targetDistance, focus;
        bool withTag;
        Float ahead;
    } cases[] = {
        {"target distance", 200.0, 0.0, false, 200.0},
        {"focus 0 falls back", 200.0, 0.0, true, 200.0},
        {"focus wins", 200.0, 50.0, true, 50.0},
        {"target distance 0", 0.0, 0.0, true, 1.0},
    };
    for (const auto& c : cases)
    {
        // Both distances are written in each round, since camera and tag are shared by the cases.
        camera->GetDataInstance()->SetFloat(CAMERAOBJECT_TARGETDISTANCE, c.targetDistance);
        tag->GetDataInstance()->SetFloat(CAMERATAG_FOCUS_DISTANCE, c.focus);
        Vector64 pos, target, up;
        getCamPos(camera, c.withTag ? tag : nullptr, pos, target, up, 0.01);
        expectNear(pos, Vector64(0.1, 0.2, 0.3), c.what);
        expectNear(target, Vector64(0.1, 0.2, (30 + c.ahead) * 0.01), c.what);
        expectNear(up, Vector64(0, 1, 0), c.what);
    }
    // A null camera must leave the caller's values as they were.
    Vector64 untouched(5, 5, 5), t, u;
    getCamPos(nullptr, nullptr, untouched, t, u, 1.0);
    EXPECT_EQ(untouched, Vector64(5, 5, 5));
}

TEST_F(PluginTest, TheActiveCameraFallsBackToTheEditorCamera)
{
    SceneBuilder scene;
    scene.camera("Cam").null("NotACamera");
    BaseDocument* doc = scene.document();
    BaseDraw* view = doc->GetRenderBaseDraw();
    ASSERT_NE(view, nullptr);
    // No scene camera is set yet, so the editor camera has to step in.
    EXPECT_EQ(activeCamera(doc), view->GetEditorCamera());
    view->SetSceneCamera(scene.objectNamed("Cam"));
    EXPECT_EQ(activeCamera(doc), scene.objectNamed("Cam"));
    // Still zero here, so the one message counted below can only come from the null object.
    EXPECT_EQ(consoleCount("obtained camera object is no camera"), 0);
    view->SetSceneCamera(scene.objectNamed("NotACamera"));
    EXPECT_EQ(activeCamera(doc), scene.objectNamed("NotACamera"));
    EXPECT_EQ(consoleCount("obtained camera object is no camera"), 1);
    EXPECT_EQ(activeCamera(nullptr), nullptr);
}

} // namespace plugintest
