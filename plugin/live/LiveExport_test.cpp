/*
 * Runs the scene export end to end in a host session and checks what the engine, the host and the
 * user's document hold afterwards. Most tests open a scene, post the render start through
 * startAndWait and then read the node graph from the render target down; others call the transfer
 * directly or go through the command line. They share the plugin's globals (RVLLIVE, sendThread,
 * timerMessage, rvlPrefs), which the fixture's set-up has to bring up first. For comparisons
 * between exports, exportedScene turns the graph and the merged mesh into text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "core/CoreMessages.h"
#include "cuda/standin/DriverControl.h"
#include "core/MyPrefs.h"
#include "core/StatisticsTexts.h"
#include "export/ExportTestSupport.h"
#include "export/EnvironmentLinker.h"
#include "export/updatemanager.h"
#include "live/LiveUpdates.h"
#include "live/RenderDialog.h"
#include "live/TimerMessage.h"
#include "materials/GraphDump.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

using namespace Zizuza;

// The render start as the user's start controls post it, on the scene; true once the export
// ended (its status word is no longer 4).
bool startAndWait(PluginEngineTest& test, HostSession& session, Int32 viewportOnly)
{
    // The posted message must be delivered before the wait begins. Until then nothing is
    // exporting, so the condition below would already hold and the wait would end before the
    // export started.
    session.postCore(MSG_ZIZUZA_START_RENDER, UInt(viewportOnly), 0);
    session.runPending();
    // All three must hold: the status can change while the export is still busy, and the send
    // thread may have work left after that. False means the bound passed first.
    return session.runUntil([] { return RVLLIVE->getStatus() != RENDERSTATUS_EXPORTING && !RVLLIVE->exportBusy.load() && sendThread->isFree(); },
                            120000);
}

// An unconnected input gives "-" instead of being left out, so a name's place in the list is the
// number of its input.
std::vector<std::string> inputNames(ApiNode* group)
{
    std::vector<std::string> names;
    for (int i = 0; i < group->getInt(A_PIN_COUNT); ++i)
    {
        ApiNode* n = group->connectedNodeIx(unsigned(i));
        names.push_back(n == nullptr ? "-" : n->name());
    }
    return names;
}

class SceneExportTest : public PluginEngineTest
{
protected:
    // The checks are fatal ones, so a plugin that did not start skips the test body, which uses
    // these pointers without testing them. The system message comes before the plugin's start.
    void SetUp() override
    {
        ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
        ASSERT_TRUE(PluginStart());
        ASSERT_EQ(RVLLIVE->interfaceReady.load(), 1);
        ASSERT_NE(sendThread, nullptr);
        ASSERT_NE(timerMessage, nullptr);
    }
};

TEST_F(SceneExportTest, TheBoxRoomRendersItsFirstImageWithoutTheLiveViewer)
{
    // The user's "All Movable" off: the room and the box are static, merged into one mesh.
    rvlPrefs->allMovable = false;
    // The environment colour a stored preferences record gives (a first start has 0.6).
    rvlPrefs->envColor = Vector64(0.7, 0.7, 0.7);
    BaseDocument* doc = session->openScene("box-room");
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(startAndWait(*this, *session, 1));
    EXPECT_EQ(RVLLIVE->getStatus(), RENDERSTATUS_RENDERING);
    EXPECT_EQ(sendThread->startsServed.load(), 1);

    ApiNode* target = ApiRenderEngine::getRenderTargetNode();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target, RVLLIVE->renderTarget);
    ApiNode* main = target->inputNode(P_MESH);
    ASSERT_NE(main, nullptr);
    EXPECT_STREQ(main->name(), "Main Group");
    const std::vector<std::string> inputs = inputNames(main);
    // Twelve inputs: the light group at 0, the eight mesh groups at 1 to 8 and three more after
    // them.
    ASSERT_EQ(inputs.size(), 12u);
    EXPECT_EQ(inputs[0], "Light Group");
    // Starts at 1 because group 0 holds the merged mesh here; the seven others have nothing to
    // merge and are named placeholders.
    for (int g = 1; g < 8; ++g)
        EXPECT_EQ(inputs[size_t(1 + g)], "Group_" + std::to_string(g));
    ApiNode* merged = main->connectedNodeIx(1);
    ASSERT_NE(merged, nullptr);
    // A plain mesh and not an object layer map, so no object of this scene asked for a layer of
    // its own.
    EXPECT_EQ(merged->type(), NT_GEO_MESH);

    // The area light: its own graph at input 0 of the light group, an emitting material.
    ApiNode* lightGroup = main->connectedNodeIx(0);
    ASSERT_EQ(lightGroup->getInt(A_PIN_COUNT), 1);
    ApiNode* lightOutput = lightGroup->connectedNodeIx(0);
    ASSERT_NE(lightOutput, nullptr);
    EXPECT_EQ(lightOutput->type(), NT_OUT_GEOMETRY);
    ASSERT_NE(lightOutput->graphOwner(), nullptr);
    EXPECT_STREQ(lightOutput->graphOwner()->name(), "Light");

    ApiNode* camera = target->inputNode(P_CAMERA);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->type(), NT_CAM_THINLENS);
    // 53.1301 degrees is twice the arctangent of 0.5, the angle of view of an image as wide as its
    // distance.
    EXPECT_NEAR(camera->getPinFloat(P_FOV), 53.1301f, 1e-3f);
    const Vec3<float> position = camera->getPinFloat3(P_POSITION);
    EXPECT_NEAR(position.y, 1.2f, 1e-5f);
    EXPECT_NEAR(position.z, 2.5f, 1e-5f) << "z is negated";

    ApiNode* environment = target->inputNode(P_ENVIRONMENT);
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(environment->type(), NT_ENV_TEXTURE);
    ApiNode* sky = environment->inputNode(P_TEXTURE);
    ASSERT_NE(sky, nullptr);
    const Vec3<float> colour = sky->getFloat3(A_VALUE);
    // The expected value comes from the host's own conversion; sRGB 0.7 is about 0.448 in linear
    // light.
    const float linear = float(TransformColor(Vector64(0.7, 0.7, 0.7), COLORSPACETRANSFORMATION_SRGB_TO_LINEAR).x);
    EXPECT_NEAR(colour.x, linear, 1e-6f);
    EXPECT_LT(colour.x, 0.7f) << "made linear";

    // The image shows the room: a wall pixel is not the environment's grey. (Four samples show
    // it as well as more would; the sanitized run pays about ten seconds for each.)
    ApiRenderImage image {};
    // Each round frees the image of the round before and fetches a new one. The last one stays
    // held for the reads below and is freed after the picture has been made.
    ASSERT_TRUE(session->runUntil([&] {
        ApiRenderEngine::freeRenderImage(image);
        return ApiRenderEngine::synchronousTonemap(RenderPassId(0), HDR_TONEMAP_LINEAR, image) && image.calculatedSamples >= 4.0f;
    }, 120000));
    ASSERT_EQ(image.type, HDR_RGBA);
    // The pitch counts bytes, so the row is found on a char pointer before the cast; within the
    // row a pixel is four floats. For 64 by 48 the centre is row 24, float 128.
    const auto* centre = reinterpret_cast<const float*>(static_cast<const char*>(image.buffer) + size_t(image.size.y / 2) * image.pitch) +
                         4 * (image.size.x / 2);
    EXPECT_GT(std::abs(centre[0] - linear), 0.02f) << centre[0];
    AutoAlloc<BaseBitmap> picture;
    ASSERT_EQ(picture->Init(Int32(image.size.x), Int32(image.size.y), 24), IMAGERESULT_OK);
    for (uint32_t y = 0; y < image.size.y; ++y)
        for (uint32_t x = 0; x < image.size.x; ++x)
        {
            const float* p = reinterpret_cast<const float*>(static_cast<const char*>(image.buffer) + size_t(y) * image.pitch) + 4 * x;
            // Brings linear values to display bytes for the saved picture: 0.5 gives about 0.73
            // after the 1/2.2 power and so 186. The checks on the render use the raw floats
            // instead.
            auto byte = [](float v) { return Int32(std::lround(std::clamp(std::pow(v, 1.0f / 2.2f), 0.0f, 1.0f) * 255.0f)); };
            picture->SetPixel(Int32(x), Int32(y), byte(p[0]), byte(p[1]), byte(p[2]));
        }
    ApiRenderEngine::freeRenderImage(image);
    const Filename shot = session->root() + Filename("box-room.png");
    ASSERT_EQ(picture->Save(shot, FILTER_PNG, nullptr, SAVEBIT_0), IMAGERESULT_OK);
    keepToLookAt(shot, "plugin-box-room.png");

    // The copy rendered, never the user's document.
    ASSERT_NE(timerMessage->documentCopy(), nullptr);
    EXPECT_NE(timerMessage->documentCopy(), doc);
    EXPECT_EQ(RVLLIVE->activeDoc(), doc);
    EXPECT_EQ(RVLLIVE->copyDoc(), timerMessage->documentCopy());
}

TEST_F(SceneExportTest, AnEmptyDocumentGivesEightEmptyGroups)
{
    ASSERT_NE(session->openScene("empty"), nullptr);
    ASSERT_TRUE(startAndWait(*this, *session, 0));
    EXPECT_EQ(RVLLIVE->getStatus(), RENDERSTATUS_RENDERING);
    ApiNode* main = RVLLIVE->renderTarget->inputNode(P_MESH);
    ASSERT_NE(main, nullptr);
    const std::vector<std::string> inputs = inputNames(main);
    ASSERT_EQ(inputs.size(), 12u);
    // No area light leaves input 0 empty, while group 0 gets a placeholder like the others because
    // its list is empty too.
    EXPECT_EQ(inputs[0], "-");
    for (int g = 0; g < 8; ++g)
        EXPECT_EQ(inputs[size_t(1 + g)], "Group_" + std::to_string(g));
}

// The exported scene as the engine holds it: every node that feeds the render target with its
// values and inputs, then the merged mesh's arrays.
std::string exportedScene()
{
    std::ostringstream out;
    out << GraphDump().of(ApiRenderEngine::getRenderTargetNode());
    ApiNode* main = RVLLIVE->renderTarget != nullptr ? RVLLIVE->renderTarget->inputNode(P_MESH) : nullptr;
    ApiNode* merged = main != nullptr ? main->connectedNodeIx(1) : nullptr;
    // With an object layer in use the map sits at the mesh's input, so the mesh has to be fetched
    // from below it.
    if (merged != nullptr && merged->type() == NT_OBJECTLAYER_MAP)
        merged = merged->inputNode(P_GEOMETRY);
    // Without a mesh the text still ends in a recognisable line, so a comparison shows the
    // difference instead of the dump failing.
    if (merged == nullptr)
        return out.str() + "no merged mesh\n";
    const auto floats = [&out](const char* name, const std::vector<float>& values) {
        out << name << ":";
        for (float v : values)
            out << " " << dumpNumber(v);
        out << "\n";
    };
    const auto ints = [&out](const char* name, const std::vector<int>& values) {
        out << name << ":";
        for (int v : values)
            out << " " << v;
        out << "\n";
    };
    // The test below searches for "vertices:" and "normals:" with the colon. "vertices per
    // polygon:" does not contain the first, so renaming a label here can make that search miss its
    // line.
    floats("vertices", exporttest::flat(exporttest::float3s(merged, A_VERTICES)));
    floats("normals", exporttest::flat(exporttest::float3s(merged, A_NORMALS)));
    floats("uvws", exporttest::flat(exporttest::float3s(merged, A_UVWS)));
    for (const auto& [name, id] : {std::pair {"vertices per polygon", A_VERTICES_PER_POLY}, {"vertex indices", A_POLY_VERTEX_INDICES},
                                   {"normal indices", A_POLY_NORMAL_INDICES}, {"uvw indices", A_POLY_UVW_INDICES},
                                   {"material indices", A_POLY_MATERIAL_INDICES}, {"object indices", A_POLY_OBJECT_INDICES}})
        ints(name, exporttest::ints(merged, id));
    return out.str();
}

TEST_F(SceneExportTest, AnEditUndoneExportsTheSameSceneAsBefore)
{
    rvlPrefs->allMovable = false;
    SceneBuilder b;
    BaseContainer halfSeen;
    halfSeen.SetBool(DISPLAYTAG_AFFECT_VISIBILITY, true);
    halfSeen.SetFloat(DISPLAYTAG_VISIBILITY, 0.5);
    BaseContainer smooth;
    smooth.SetBool(PHONGTAG_PHONG_ANGLELIMIT, true);
    smooth.SetFloat(PHONGTAG_PHONG_ANGLE, 40.0);
    // The scene gives each later edit something to show up in: the half-visible box brings the
    // object layer, and the column's phong tag decides the normals. Room, box, column and bare box
    // share one merged mesh.
    b.renderSize(64, 48)
        .material("Walls")
        .material("Box")
        .box("Room", Vector64(600, 300, 600), true)
        .tag(texture("Walls"))
        .box("Box", Vector64(100, 100, 100))
        .at(Vector64(0, 50, 0))
        .tag(texture("Box"))
        .tag(tagOf(Tdisplay, halfSeen))
        .object(Ocylinder, "Column")
        .at(Vector64(150, 0, 0))
        .tag(tagOf(Tphong, smooth))
        .tag(texture("Walls"))
        .box("Bare", Vector64(20, 20, 20))
        .at(Vector64(-150, 10, 0))
        .light("Light", 8)
        .at(Vector64(0, 290, -150))
        .camera("Camera")
        .at(Vector64(0, 120, -250))
        .sceneCamera("Camera");
    // The document and the copy the export renders, as a render start gives them.
    struct Documents
    {
        BaseDocument* doc;
        BaseDocument* copy;
        // Rendering stops before the documents go, and the copy goes before its original. As a
        // destructor this also runs when a fatal check leaves the test early.
        ~Documents()
        {
            Zizuza::ApiRenderEngine::stopRendering();
            BaseDocument::Free(copy);
            BaseDocument::Free(doc);
        }
    };
    BaseDocument* doc = b.release();
    const Documents documents {doc, static_cast<BaseDocument*>(doc->GetClone(COPYFLAGS_0, nullptr))};
    BaseDocument* copy = documents.copy;
    RVLLIVE->deviceManager.restoreDeviceStates(RVLLIVE->getStatus());
    const auto exportNow = [&] {
        // Rebuilds the copy's caches after an edit; the walk reads generated and deformed shapes
        // from them and would otherwise export the old ones.
        copy->ExecutePasses(nullptr, false, false, true, BUILDFLAGS_0);
        EXPECT_TRUE(RVLLIVE->liveExport.transferScene(doc, copy, 0, nullptr));
        // A successful transfer leaves the status at "exporting" and the busy flag set. There is
        // no wait for an image here, so both are ended by hand before the next export.
        RVLLIVE->liveExport.giveUpExport();
        return exportedScene();
    };
    const std::string first = exportNow();
    ASSERT_NE(first.find("vertices:"), std::string::npos) << first;
    // Shows first that two exports of an unchanged document give the same text; without this a
    // difference at the end could not be put down to the edit.
    EXPECT_EQ(exportNow(), first) << "the same document again";

    // Looks through the top level only, which is enough for this scene, and gives null for an
    // unknown name.
    const auto named = [copy](const char* name) {
        for (BaseObject* op = copy->GetFirstObject(); op != nullptr; op = op->GetNext())
            if (op->GetName().GetStdString() == name)
                return op;
        return static_cast<BaseObject*>(nullptr);
    };
    BaseObject* box = named("Box");
    BaseObject* column = named("Column");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(column, nullptr);
    const auto setTag = [](BaseObject* op, Int32 type, Int32 id, Float value) {
        op->GetTag(type)->SetParameter(DescID(id), GeData(value), DESCFLAGS_SET_0);
    };
    // The edits go to the copy, since that is the document whose objects are walked. Moving the
    // box changes the points, its display tag the layer's visibility and the column's phong angle
    // the normals.
    box->SetRelPos(Vector64(30, 50, 0));
    setTag(box, Tdisplay, DISPLAYTAG_VISIBILITY, 0.8);
    setTag(column, Tphong, PHONGTAG_PHONG_ANGLE, 5.0);
    const std::string edited = exportNow();
    // The lines from the marker on: the merged mesh's points and normals, the object layer's
    // visibility (on the line after its pin).
    const auto section = [](const std::string& text, const char* marker, int lines) {
        // Returns the marker's line and the following ones up to the given number: two lines from
        // "general_visibility:" take in the value on the next line. A missing marker gives an
        // empty text, which the fatal check below catches before two empty texts are compared.
        const size_t at = text.find(marker);
        size_t end = at;
        for (int i = 0; i < lines && end != std::string::npos; ++i)
            end = text.find('\n', end + 1);
        return at == std::string::npos ? std::string() : text.substr(at, end - at);
    };
    for (const auto& [marker, lines] : {std::pair {"vertices:", 1}, {"normals:", 1}, {"general_visibility:", 2}})
    {
        ASSERT_NE(section(first, marker, lines), "") << marker;
        EXPECT_NE(section(edited, marker, lines), section(first, marker, lines)) << marker << " shows the edit";
    }

    // Puts back exactly the starting values, 0, 50, 0 with 0.5 and 40.0, so the whole text can be
    // compared and not just the edited lines.
    box->SetRelPos(Vector64(0, 50, 0));
    setTag(box, Tdisplay, DISPLAYTAG_VISIBILITY, 0.5);
    setTag(column, Tphong, PHONGTAG_PHONG_ANGLE, 40.0);
    EXPECT_EQ(exportNow(), first);
}

} // namespace plugintest

namespace plugintest {

// The hub turns a finished live render back to running once an edit restarts its sampling, and
// only then: a render at its sample target stays finished (a stopped engine has no target at all,
// HubTest).
TEST_F(SceneExportTest, TheHubMarksAFinishedRenderAsRunningOnceAnEditRestartsItsSampling)
{
    ASSERT_NE(session->openScene("empty"), nullptr);
    ASSERT_TRUE(startAndWait(*this, *session, 1));
    ApiNode* kernel = ApiRenderEngine::getRenderTargetNode()->inputNode(P_KERNEL);
    ASSERT_NE(kernel, nullptr);
    const auto setTarget = [kernel](int samples) {
        kernel->setPinValue(P_MAX_SAMPLES, samples, true);
        ApiChangeManager::update();
    };
    float progress = 0.0f;
    unsigned int calculated = 0, maximum = 0;
    // The maximum is compared as well, because a render finished at the previous target would
    // otherwise pass for one that reached the new one.
    const auto reaches = [&](unsigned int target) {
        return waitFor([&] { return renderFinished(RenderPassId(0), progress, calculated, maximum) == 1 && maximum == target; });
    };
    setTarget(4);
    ASSERT_TRUE(reaches(4)) << calculated << " of " << maximum << " samples";
    // The finished status is set by hand, so that the next message tests the hub's decision alone:
    // at 4 of 4 samples it must leave the status as it is.
    RVLLIVE->setStatus(RENDERSTATUS_FINISHED, 0);
    timerMessage->CoreMessage(112008, BaseContainer());
    EXPECT_EQ(RVLLIVE->getStatus(), RENDERSTATUS_FINISHED) << "at its target";

    // A target far beyond what the render reaches meanwhile: its sampling restarted.
    setTarget(1 << 20);
    // Only the new maximum is waited for, and the finished result is ignored. Sent before the
    // engine has taken the target, the message could still find 4 of 4 samples and change nothing.
    ASSERT_TRUE(waitFor([&] {
        renderFinished(RenderPassId(0), progress, calculated, maximum);
        return maximum > 4;
    })) << "the engine never took the new target";
    timerMessage->CoreMessage(112008, BaseContainer());
    EXPECT_EQ(RVLLIVE->getStatus(), RENDERSTATUS_RENDERING) << calculated << " of " << maximum << " samples";
}

TEST_F(SceneExportTest, ARenderFailureEndsTheWaitUnfinished)
{
    BaseDocument* doc = session->openScene("empty");
    ASSERT_NE(doc, nullptr);
    // The first launch of the scene's kernel fails on the device, and its context stays dead.
    cudaStandIn::failLaunch("do_directlighting", 1);
    // True here means only that the export ended, not that it rendered.
    ASSERT_TRUE(startAndWait(*this, *session, 0));
    // The export ends its wait unfinished and the failed render idle, whether the hub's timer
    // saw the failure before the export's end or after it.
    EXPECT_TRUE(waitFor([] { return RVLLIVE->getStatus() == RENDERSTATUS_IDLE; })) << RVLLIVE->getStatus();
    EXPECT_EQ(RVLLIVE->exportBusy.load(), 0);
    const std::vector<std::string> lines = session->statusLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Zizuza:Render Error"), lines.end());

    // An edit's update step and the hub's next message leave it so: the device still fails, and
    // its failure, told once, would never turn a render marked as running back.
    BaseObject* cube = BaseObject::Alloc(Ocube);
    // From here the document owns the cube, so the test does not free it.
    doc->InsertObject(cube, nullptr, nullptr);
    session->objectEdited(cube);
    ProcessUpdate(UPDATEFLAG_GEOMETRY, 0);
    timerMessage->CoreMessage(MSG_ZIZUZA_REDRAW_VIEWS, BaseContainer());
    session->runPending();
    EXPECT_EQ(RVLLIVE->getStatus(), RENDERSTATUS_IDLE);
    // Takes the injected fault back once the last status check is done, so that it does not stay
    // set after the test.
    cudaStandIn::clearFaults();
}

} // namespace plugintest

namespace plugintest {

TEST_F(SceneExportTest, TheCommandLineExportWritesAPackageTheEngineLoadsBack)
{
    std::vector<std::string> args = {"c4d", "-exportDRUX", "scene.drux"};
    sendCommandLine(args);
    // The command line only records the request; no scene is open yet. The export itself runs
    // while the message further down is handled, which is why the flag is back at 0 straight after
    // it.
    ASSERT_EQ(RVLLIVE->exportRequested, 1);
    ASSERT_NE(session->openScene("empty"), nullptr);
    EXPECT_TRUE(timerMessage->CoreMessage(1685218156, BaseContainer()));
    EXPECT_EQ(RVLLIVE->exportRequested, 0);
    // The bare file name given on the command line ends up in the host's startup write folder.
    const Filename file = GeGetC4DPath(C4D_PATH_STARTUPWRITE) + Filename("scene.drux");
    EXPECT_TRUE(session->consoleHas("Start Drux Export...."));
    EXPECT_TRUE(session->consoleHas("Drux exported: " + file.GetString().GetStdString()));
    ASSERT_TRUE(GeFExist(file));
    EXPECT_EQ(RVLLIVE->getStatus(), RENDERSTATUS_IDLE);
    EXPECT_EQ(session->recorded("CallCommand").size(), 1u) << "the host's command after the export";

    // Loading the file back proves more than its existence: the main group is found again, and so
    // is Group_7, the last of the eight mesh groups.
    ASSERT_TRUE(Zizuza::ApiProjectManager::loadProject(file.GetString().GetStdString().c_str()));
    Zizuza::ApiItemArray found;
    Zizuza::ApiProjectManager::rootNodeGraph()->findItemsByName("Main Group", found, true);
    EXPECT_EQ(found.size(), 1u);
    Zizuza::ApiProjectManager::rootNodeGraph()->findItemsByName("Group_7", found, true);
    EXPECT_EQ(found.size(), 1u);
}

} // namespace plugintest

namespace plugintest {

TEST_F(SceneExportTest, OnlyTheCopyLosesRenderPerfectSpheres)
{
    BaseDocument* doc = session->newDocument();
    BaseContainer perfect;
    perfect.SetInt32(1113, 1);
    BaseObject* sphere = BaseObject::Alloc(Osphere);
    // Merging sets this one value and leaves the sphere's other defaults as the host made them.
    sphere->GetDataInstance()->MergeContainer(perfect);
    doc->InsertObject(sphere, nullptr, nullptr);
    SetActiveDocument(doc);
    ASSERT_TRUE(startAndWait(*this, *session, 0));
    ASSERT_NE(timerMessage->documentCopy(), nullptr);
    EXPECT_EQ(sphere->GetDataInstance()->GetInt32(1113), 1) << "the user's sphere keeps it";
    // The sphere is the document's only object, so the first object of the copy is its clone.
    EXPECT_EQ(timerMessage->documentCopy()->GetFirstObject()->GetDataInstance()->GetInt32(1113), 0);
}

} // namespace plugintest

namespace plugintest {

TEST_F(SceneExportTest, AStartForTheViewerOpensItWithTheDocumentsAndItsImageSize)
{
    BaseDocument* doc = session->openScene("empty");
    ASSERT_NE(doc, nullptr);
    // No viewer may exist yet, or the start below would prove nothing about opening one.
    ASSERT_EQ(renderDlg, nullptr);
    ASSERT_TRUE(startAndWait(*this, *session, 0));
    ASSERT_NE(renderDlg, nullptr);
    EXPECT_TRUE(renderDlg->IsOpen());
    Int32 w = 0, h = 0;
    renderDlg->getSize(w, h);
    // The image size follows the viewer's own size once the viewer has been opened for the start.
    EXPECT_EQ(RVLLIVE->width, w);
    EXPECT_EQ(RVLLIVE->height, h);
    EXPECT_EQ(renderDlg->liveDoc, doc);
    EXPECT_EQ(renderDlg->renderDoc, RVLLIVE->copyDoc());

    // A start for the host's viewport leaves an open viewer as it is.
    RenderDialog* viewer = renderDlg;
    ASSERT_TRUE(startAndWait(*this, *session, 1));
    // The same pointer shows that the viewer was neither closed nor replaced, while the check
    // after it shows that it was still given the new document copy.
    EXPECT_EQ(renderDlg, viewer);
    EXPECT_EQ(renderDlg->renderDoc, RVLLIVE->copyDoc()) << "the new copy";
}

} // namespace plugintest
