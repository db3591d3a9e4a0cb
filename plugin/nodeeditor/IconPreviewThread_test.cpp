#include "nodeeditor/IconPreviewThread.h"

#include <cmath>

#include "core/CoreMessages.h"
#include "core/MyPrefs.h"
#include "materials/MatLink.h"
#include "materials/MaterialTestSupport.h"
#include "nodeeditor/NodeEditorDlg.h"
#include "nodeeditor/NodeEditorTestSupport.h"

namespace plugintest {

namespace {

std::vector<Int32> rgbAt(const BaseBitmap& bmp, Int32 x, Int32 y)
{
    UInt16 r = 0, g = 0, b = 0;
    bmp.GetPixel(x, y, &r, &g, &b);
    return {r, g, b};
}

double meanDifference(const BaseBitmap& a, const BaseBitmap& b)
{
    double sum = 0;
    for (Int32 y = 0; y < a.GetBh(); ++y)
        for (Int32 x = 0; x < a.GetBw(); ++x)
        {
            const auto p = rgbAt(a, x, y), q = rgbAt(b, x, y);
            for (int i = 0; i < 3; ++i)
                sum += std::abs(p[size_t(i)] - q[size_t(i)]);
        }
    return sum / (3.0 * a.GetBw() * a.GetBh());
}

} // namespace

// The queue without a running loop: a box queued twice is queued once, the temporary
// material's box and a box whose preview is not shown never, and a reset on an empty queue
// returns at once.
TEST_F(NodeEditorTest, TheQueueHoldsEachShownBoxOnce)
{
    NodeGraphArea& area = openEditor();
    IconPreviewThread& thread = *area.preview();
    thread.stop();
    ASSERT_TRUE(session->runUntil([&] { return !thread.isRunningLoop(); }, 10000));
    area.resetNodes();
    cFuncBox* material = create(area, ID_ZIZUZA_MATERIAL);
    cFuncBox* noPreview = create(area, 1029506);
    cFuncBox* temp = create(area, 1029508);
    temp->name = String(kTempMaterialName);
    thread.resetQueue();
    EXPECT_EQ(thread.hasQueue(), 0);
    area.assignToPreview(material);
    area.assignToPreview(material);
    area.assignToPreview(noPreview);
    area.assignToPreview(temp);
    EXPECT_EQ(thread.queuedIds(), std::vector<Int32> {material->id});
    thread.resetQueue();
    EXPECT_EQ(thread.hasQueue(), 0);

    // 18065 redraws the graph.
    const Int32 redraws = area.HostRedrawCount();
    session->postCore(MSG_NODE_PREVIEW_DONE);
    session->runPending();
    EXPECT_GT(area.HostRedrawCount(), redraws);
}

class NodePreviewTest : public MaterialEngineTest
{
protected:
    void TearDown() override { closeNodeEditor(); }
};

// Value nodes are flat colours: a float of 0.5 is grey 127, an RGB node its colour.
TEST_F(NodePreviewTest, ValueNodesAreFlatColours)
{
    Zizuza::ApiNode* value = Zizuza::ApiNode::create(NT_TEX_FLOAT, *root, false);
    Zizuza::ApiNode* colour = Zizuza::ApiNode::create(NT_TEX_RGB, *root, false);
    ASSERT_TRUE(value && colour);
    value->set(A_VALUE, 0.5f, true);
    colour->set(A_VALUE, Zizuza::Vec3<float> {0.2f, 0.4f, 1.0f}, true);
    AutoAlloc<BaseBitmap> bmp;
    ASSERT_EQ(bmp->Init(8, 8, 24), IMAGERESULT_OK);
    PreviewJob job;
    job.hasLink = true;
    job.node = value;
    generateNodePreview(job, bmp);
    EXPECT_EQ(rgbAt(*bmp, 3, 5), (std::vector<Int32> {127, 127, 127}));
    job.node = colour;
    generateNodePreview(job, bmp);
    EXPECT_EQ(rgbAt(*bmp, 7, 0), (std::vector<Int32> {51, 102, 255}));
    // Without a material link the node counts as invalid: the picture stays as it was.
    job.hasLink = false;
    job.node = value;
    generateNodePreview(job, bmp);
    EXPECT_EQ(rgbAt(*bmp, 7, 0), (std::vector<Int32> {51, 102, 255}));
    value->destroy();
    colour->destroy();
}

// Through the editor's own thread: the material box renders a sphere at 32 samples and its
// texture box a plane at 8, as the engine renders them when asked directly; the thread posts
// 18065 when its queue runs empty.
TEST_F(NodePreviewTest, BoxesRenderThroughTheEngineOnThePreviewThread)
{
    SetActiveDocument(doc);
    // A material of its own: the fixture's material has a link without an engine node.
    BaseMaterial* material = addMaterial(ID_ZIZUZA_MATERIAL, "Previewed", [](BaseContainer& bc) { bc.SetVector(2515, Vector64(0.9, 0.35, 0.1)); });
    BaseShader* marble = addShader(material, 2517, ID_MARBLE_TEXTURE);
    MatLink* l = converted(material);
    ASSERT_NE(l, nullptr);
    ASSERT_NE(l->materialNode, nullptr);
    doc->SetActiveMaterial(material);
    Int32 finished = 0;
    RegisterMessagePlugin(1000906, String(), 0, new CoreMessageRecorder([&](Int32 id) { finished += id == MSG_NODE_PREVIEW_DONE; }));

    ASSERT_TRUE(openNodeEditor());
    NodeGraphArea& area = *nodeDlg->graphArea;
    nodeDlg->HostPaint();
    cFuncBox* materialBox = area.findBoxByBaseList(material);
    cFuncBox* marbleBox = area.findBoxByBaseList(marble);
    ASSERT_TRUE(materialBox && marbleBox);
    ASSERT_NE(materialBox->apiNode, nullptr);
    ASSERT_NE(marbleBox->apiNode, nullptr);
    // The devices run, as while the live render runs; pending material edits hold the
    // previews back, and none are pending now.
    ASSERT_TRUE(checkActivateGPUS());
    // The document's activation reaches the editor first (it drops the queue).
    session->runPending();
    matHandled.store(0);
    area.refreshPreviews();
    auto rendered = [](cFuncBox* b) {
        if (!b->claimPreview())
            return false;
        const bool sized = b->previewBitmap->GetBw() > 1;
        b->releasePreview();
        return sized;
    };
    // A host event may drop the queue meanwhile (another document, a render start): boxes not
    // rendered yet are queued again, as the editor queues boxes whose look may have changed.
    ASSERT_TRUE(waitFor([&] {
        const bool done = rendered(materialBox) && rendered(marbleBox);
        if (!done && area.preview()->hasQueue() == 0)
            area.refreshPreviews();
        return done && area.preview()->hasQueue() == 0 && finished > 0;
    }))
        << "material " << rendered(materialBox) << ", marble " << rendered(marbleBox) << ", queued " << area.preview()->hasQueue()
        << ", posted " << finished << ", pending edits " << matHandled.load() << ", loop " << area.preview()->isRunningLoop();

    struct Case
    {
        cFuncBox* box;
        bool plane;
        Int32 samples;
    } cases[] = {{materialBox, false, 32}, {marbleBox, true, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.box->name.GetStdString());
        const Int32 edge = c.box->previewBitmap->GetBw();
        EXPECT_EQ(edge, Int32(c.box->zoom * c.box->previewSize));
        AutoAlloc<BaseBitmap> direct;
        ASSERT_EQ(direct->Init(edge, edge, 24), IMAGERESULT_OK);
        ASSERT_TRUE(makeNodePreview(c.box->apiNode, direct, c.plane, c.samples));
        AutoAlloc<BaseBitmap> other;
        ASSERT_EQ(other->Init(edge, edge, 24), IMAGERESULT_OK);
        ASSERT_TRUE(makeNodePreview(c.box->apiNode, other, !c.plane, c.samples));
        const double same = meanDifference(*c.box->previewBitmap, *direct);
        EXPECT_LT(same, 6.0);
        EXPECT_LT(same, meanDifference(*c.box->previewBitmap, *other)) << "the other shape differs more";
    }
    const Filename png = session->root() + Filename("node-editor-previews.png");
    nodeDlg->HostPaint();
    ASSERT_TRUE(nodeDlg->HostSavePng(png));
    keepToLookAt(png, "plugin-node-editor-previews.png");
}

} // namespace plugintest

namespace plugintest {

// The hub opens the editor on 18027 and, when the user closes it, frees it on the 18048 the
// closing window posted; the graph area and its temporary material go first. A popup asked for
// a box that is gone shows the creation popup.
TEST_F(NodePreviewTest, TheHubOpensAndFreesTheEditor)
{
    SetActiveDocument(doc);
    doc->SetActiveMaterial(material);
    session->postCore(MSG_NODE_EDITOR_OPEN);
    ASSERT_TRUE(waitFor([] { return nodeDlg != nullptr && nodeDlg->IsOpen(); }));
    NodeEditorDlg* dlg = nodeDlg;
    EXPECT_EQ(dlg->HostOpenArgs().subId, 11998);
    ASSERT_NE(dlg->graphArea->findBoxByBaseList(material), nullptr);
    ASSERT_NE(dlg->graphArea->getTempMaterial(), nullptr);

    session->answerNextPopup(0);
    session->postCore(MSG_NODE_POPUP, 4711);
    session->runPending();
    ASSERT_FALSE(session->questions().empty());
    EXPECT_EQ(session->questions().back().first, "ShowPopupMenu");
    EXPECT_NE(session->questions().back().second.find("10158 Zizuza material"), std::string::npos);

    // A render start disables the editor until the scene is interactive again.
    RVLLIVE->interactive.store(0);
    EXPECT_FALSE(nodeEditorCoreMessage(MSG_ZIZUZA_START_RENDER)) << "the hub goes on with the start";
    EXPECT_EQ(dlg->disabled, 1);
    BaseContainer none;
    EXPECT_FALSE(dlg->CoreMessage(MSG_NODE_PREVIEW_DONE, none));
    RVLLIVE->interactive.store(1);
    EXPECT_TRUE(dlg->CoreMessage(MSG_NODE_PREVIEW_DONE, none));
    EXPECT_EQ(dlg->disabled, 0);

    EXPECT_TRUE(dlg->Close());
    EXPECT_EQ(dlg->graphArea, nullptr);
    ASSERT_TRUE(waitFor([] { return nodeDlg == nullptr; }));
    for (BaseMaterial* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext())
        EXPECT_NE(m->GetName().GetStdString(), kTempMaterialName);
}

} // namespace plugintest

namespace plugintest {

// Scripted edits on the main thread while the preview thread renders: boxes made, connected,
// redrawn, deleted and reset under it (the thread sanitizer's run watches this one).
TEST_F(NodePreviewTest, EditsWhilePreviewsRender)
{
    SetActiveDocument(doc);
    BaseMaterial* m = addMaterial(ID_ZIZUZA_MATERIAL, "Edited");
    converted(m);
    doc->SetActiveMaterial(m);
    ASSERT_TRUE(checkActivateGPUS());
    ASSERT_TRUE(openNodeEditor());
    NodeEditorDlg* dlg = nodeDlg;
    NodeGraphArea& area = *dlg->graphArea;
    matHandled.store(0);
    for (int round = 0; round < 6; ++round)
    {
        cFuncBox* root = area.findBoxByBaseList(m);
        ASSERT_NE(root, nullptr);
        cFuncBox* marble = dlg->createGuiBox(nullptr, nullptr, ID_MARBLE_TEXTURE, {0, 0}, {80, 120});
        ASSERT_NE(marble, nullptr);
        area.connectBoxes(marble->id, root->id, 0, 1);
        // The connection's host update counts as a pending material edit; the plug-in's
        // material check would have taken it up by now.
        matHandled.store(0);
        dlg->HostPaint();
        area.refreshPreviews();
        // Until the preview thread took the job: a fast build may have rendered it already.
        session->runUntil([&] { return area.preview()->isBusy() || area.preview()->hasQueue() == 0; }, 2000);
        dlg->HostPaint();
        marble->selectBox(1);
        area.deleteSelBoxes();
        if (round % 2 == 1)
            dlg->displayGraphForMaterial(m, 1, 0);
    }
    matHandled.store(0);
    ASSERT_TRUE(waitFor([&] { return area.preview()->hasQueue() == 0 && !area.preview()->isBusy(); }));
}

} // namespace plugintest
