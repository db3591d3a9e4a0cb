// The node preview component and the preview settings map behind it, on a stand-in device:
// jobs filed, raised and cancelled, images delivered back, settings kept per item and the
// shader systems shared and released as the items' components come and go.

#include "ui/NodePreviewComponent.h"

#include "render/RenderEngineTestSupport.h"

#include <atomic>
#include <memory>
#include <thread>

#include "base/TestPatience.h"
#include "nodes/ApplicationSettings.h"
#include "nodes/ChangeManager.h"
#include "render/PreviewJobManager.h"
#include "ui/MiniIconButton.h"
#include "ui/inspector/NodeStackResizerBar.h"
#include "ui/inspector/PreviewSettingsMap.h"

namespace nodePreviewComponentTest
{
using renderEngineTest::pumpUntil;

class NodePreviewTest : public renderEngineTest::RenderEngineTest
{
protected:
    NodePreviewTest() : RenderEngineTest(1, false) {}

    static PreviewSettingsMap& map() { return *PreviewSettingsMap::instance(); }
    static PreviewJobManager& jobs() { return *PreviewJobManager::instance(); }
    Node* node(NodeType type) { return scene().createNode(type, 0, "", false, true, {0, 0}); }

    static void setPreference(AttributeId id, int value)
    {
        Node* local = localPreferencesNode();
        local->attributes().valueById(id).setInt(value);
        local->attributes().noteWrite(local->attributes().valueById(id));
        local->evaluate(true);
    }

    // Waits until the component holds a delivered image and no job.
    static bool delivered(NodePreviewComponent& preview)
    {
        return pumpUntil([&] { return preview.currentJob() == 0 && preview.image().isValid() && !preview.isDirty(); });
    }

    // Every message posted so far has been handled.
    static void handlePosted()
    {
        auto handled = std::make_shared<std::atomic<bool>>(false);
        juce::MessageManager::callAsync([handled] { *handled = true; });
        ASSERT_TRUE(pumpUntil([&] { return handled->load(); }));
    }

    bool anyThreadPreviewing()
    {
        for (RenderThread* thread : renderThreads())
            if (thread->hasPreviewJob())
                return true;
        return false;
    }
};

TEST_F(NodePreviewTest, TheScaleIsLabelledInTheUnitThatFitsTheImage)
{
    struct Case
    {
        int pixels;
        float density;
        const char* unit;
        float unitsPerMetre;
    };
    for (const Case c : {Case{120, 3779.528f, "mm", 1000.0f}, Case{120, 20.0f, "m", 1.0f},
                         Case{120, 1000.0f, "cm", 100.0f}, Case{120, 61.0f, "m", 1.0f}})
    {
        float units = 0;
        EXPECT_STREQ(NodePreviewComponent::scaleUnit(c.pixels, c.density, units), c.unit) << c.density;
        EXPECT_EQ(units, c.unitsPerMetre);
    }
}

TEST_F(NodePreviewTest, AMaterialRendersItsImageAndTheLayoutFollowsTheWidth)
{
    Node* material = node(NT_MAT_DIFFUSE);
    NodePreviewComponent preview(material, true);
    EXPECT_EQ(preview.getHeight(), 128) << "the preferences' 120 pixels";
    EXPECT_EQ(preview.getWidth(), 147);
    EXPECT_EQ(preview.currentShape(), PREVIEW_SPHERE);
    EXPECT_TRUE(preview.sphereButton().getToggleState());
    EXPECT_FALSE(preview.customResolutionToggle().getToggleState());
    EXPECT_FALSE(preview.resolutionBox().isEnabled());
    EXPECT_NEAR(preview.resolutionBox().getValue(), 96.0, 1e-3);
    EXPECT_EQ(preview.samplesBox().getValue(), 64.0);
    ASSERT_NE(preview.currentJob(), 0u) << "the first layout starts a job";
    ASSERT_TRUE(delivered(preview));
    EXPECT_EQ(preview.image().getWidth(), 120);
    EXPECT_EQ(preview.image().getHeight(), 120);
    EXPECT_EQ(preview.renderedSamples(), 64);

    // The panel shows beside the scale from height + 220 pixels on; narrower, the button does.
    struct Case
    {
        int width;
        bool panel;
    };
    for (const Case c : {Case{347, false}, Case{348, true}, Case{200, false}, Case{500, true}})
    {
        preview.setSize(c.width, 128);
        EXPECT_EQ(preview.settingsPanel().getParentComponent() == &preview, c.panel) << c.width;
        EXPECT_EQ(preview.settingsButton().isVisible(), !c.panel) << c.width;
    }
    EXPECT_EQ(preview.settingsPanel().getBounds(), juce::Rectangle<int>(174, 4, 322, 120));
    EXPECT_EQ(preview.samplesBox().getBounds(), juce::Rectangle<int>(0, 57, 322, 16));
    ASSERT_NE(preview.resizerBar(), nullptr);
    EXPECT_EQ(preview.resizerBar()->getRight(), 500);
    EXPECT_EQ(preview.resizerBar()->getBottom(), 128);
    EXPECT_EQ(preview.currentJob(), 0u) << "a wider component at the same height renders nothing again";

    // A taller one renders at its new size.
    preview.setSize(500, 68);
    ASSERT_TRUE(delivered(preview));
    EXPECT_EQ(preview.image().getWidth(), 60);

    // Without a custom resolution it follows the preference.
    Node* local = localPreferencesNode();
    local->attributes().valueById(A_MAT_PREVIEW_DPI).setFloat(1000.0f);
    local->attributes().noteWrite(local->attributes().valueById(A_MAT_PREVIEW_DPI));
    local->evaluate(true);
    ASSERT_TRUE(pumpUntil([&] { return preview.pixelsPerMetre() == 1000.0f; }));
    EXPECT_NEAR(preview.resolutionBox().getValue(), 25.4, 1e-4);
    ASSERT_TRUE(delivered(preview));
}

TEST_F(NodePreviewTest, FewerSamplesStartNothingAndMoreStartOrRaiseAJob)
{
    Node* texture = node(NT_TEX_RGB);
    NodePreviewComponent preview(texture, false);
    EXPECT_EQ(preview.currentShape(), PREVIEW_PLANE) << "textures show on the plane";
    ASSERT_TRUE(delivered(preview));
    preview.samplesBox().setValue(40, true);
    EXPECT_EQ(preview.currentJob(), 0u);
    EXPECT_EQ(preview.renderedSamples(), 64);
    preview.samplesBox().setValue(96, true);
    const std::uint32_t job = preview.currentJob();
    ASSERT_NE(job, 0u);
    // While that job waits or renders, more samples raise it instead of filing another.
    preview.samplesBox().setValue(128, true);
    EXPECT_EQ(preview.currentJob(), job);
    EXPECT_EQ(preview.renderedSamples(), 128);
    ASSERT_TRUE(delivered(preview));
    EXPECT_EQ(jobs().pendingJobCount(), 0u);
}

TEST_F(NodePreviewTest, WithoutAnItemTheFrameStaysEmptyAndNoJobStarts)
{
    NodePreviewComponent preview(nullptr, false);
    preview.setSize(300, 100);
    preview.samplesBox().setValue(500, true);
    EXPECT_EQ(preview.currentJob(), 0u);
    EXPECT_EQ(jobs().pendingJobCount(), 0u);
    const juce::Image drawn = preview.createComponentSnapshot(preview.getLocalBounds());
    EXPECT_EQ(drawn.getPixelAt(23, 50).getARGB(), 0xffacacacu) << "the frame";
    EXPECT_EQ(drawn.getPixelAt(50, 50).getARGB(), 0xff202020u) << "the empty image";
}

TEST_F(NodePreviewTest, DeletingAComponentWhileItsJobRendersGivesNoCallbackAndTheDeviceMovesOn)
{
    setPreference(A_MAT_PREVIEW_IMG_SIZE, 24);
    Node* material = node(NT_MAT_DIFFUSE);
    auto doomed = std::make_unique<NodePreviewComponent>(material, false);
    doomed->samplesBox().setValue(5000, true);
    ASSERT_TRUE(pumpUntil([&] { return anyThreadPreviewing(); }));
    doomed.reset();
    EXPECT_EQ(jobs().pendingJobCount(), 0u);
    // The next component's job is rendered and delivered; whatever the first posted finds no one.
    NodePreviewComponent next(material, false);
    ASSERT_TRUE(delivered(next));
}

TEST_F(NodePreviewTest, DeletingTheMaterialItShowsAndThenTheComponentLogsNoError)
{
    Node* material = node(NT_MAT_DIFFUSE);
    const size_t entries = map().entryCount();
    auto preview = std::make_unique<NodePreviewComponent>(material, false);
    ASSERT_TRUE(delivered(*preview));
    EXPECT_EQ(map().entryCount(), entries + 1);
    renderEngineTest::LineLog::instance().clear();
    material->owner()->destroyItem(material, true);
    EXPECT_EQ(preview->item(), nullptr);
    EXPECT_EQ(map().entryCount(), entries);
    preview.reset();
    EXPECT_EQ(renderEngineTest::LineLog::instance().count("can't remove component from preview settings map"), 0);
    EXPECT_EQ(map().entryCount(), entries) << "the gone component left no entry behind";
}

TEST_F(NodePreviewTest, AFlushOnAnotherThreadRendersAgainOnTheMessageThread)
{
    Node* material = node(NT_MAT_DIFFUSE);
    NodePreviewComponent preview(material, false);
    ASSERT_TRUE(delivered(preview));
    material->pin(P_DIFFUSE).writeFloat3({0.1f, 0.8f, 0.1f}, 2);
    std::thread flush([] { ChangeManager::update(); });
    flush.join();
    // The component hears of it through a message: nothing of it changed on the other thread,
    // and it renders once the loop runs.
    EXPECT_EQ(preview.currentJob(), 0u);
    EXPECT_FALSE(preview.isDirty());
    ASSERT_TRUE(pumpUntil([&] { return preview.currentJob() != 0 || preview.isDirty(); }));
    ASSERT_TRUE(delivered(preview));
}

TEST_F(NodePreviewTest, EntriesShareAShaderSystemUntilTheFlushAfterTheLastComponent)
{
    Node* material = node(NT_MAT_DIFFUSE);
    std::weak_ptr<ShaderSystem> first;
    {
        NodePreviewComponent a(material, false);
        std::uint16_t root = 0;
        first = map().getShaderSystem(material, root);
        {
            NodePreviewComponent b(material, false);
            EXPECT_EQ(map().getShaderSystem(material, root), first.lock()) << "one system for both";
        }
        ChangeManager::update();
        EXPECT_FALSE(first.expired()) << "a remains";
        ASSERT_TRUE(delivered(a));
    }
    EXPECT_EQ(map().releasedCount(), 1u);
    EXPECT_FALSE(first.expired()) << "until the next flush";
    // A new component before the flush compiles a system of its own.
    {
        NodePreviewComponent again(material, false);
        std::uint16_t root = 0;
        EXPECT_NE(map().getShaderSystem(material, root), first.lock());
    }
    ChangeManager::update();
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(map().releasedCount(), 0u);
}

TEST_F(NodePreviewTest, SettingsLastPerItemUntilItGoesAndOnlyRealChangesRenderAgain)
{
    setPreference(A_MAT_PREVIEW_SHAPE, 1);
    setPreference(A_TEX_PREVIEW_SHAPE, 2);
    Node* material = node(NT_MAT_DIFFUSE);
    Node* texture = node(NT_TEX_RGB);
    NodeGraph* empty = scene().createGraph(GT_STANDARD, 0, "empty", false, {0, 0});
    EXPECT_EQ(map().getSettings(material).shape, 1);
    EXPECT_EQ(map().getSettings(texture).shape, 2);
    EXPECT_EQ(map().getSettings(empty).shape, 2);
    EXPECT_EQ(map().getSettings(material).samplesPerPixel, 64);
    EXPECT_FALSE(map().isExpanded(material));

    {
        NodePreviewComponent preview(material, false);
        EXPECT_TRUE(map().isExpanded(material));
        ASSERT_TRUE(delivered(preview));
        // A flush that changes nothing of the material renders nothing.
        ChangeManager::update();
        handlePosted();
        EXPECT_EQ(preview.currentJob(), 0u);
        EXPECT_FALSE(preview.isDirty());
        // A changed colour recompiles it: the component renders again, from the message loop.
        material->pin(P_DIFFUSE).writeFloat3({0.9f, 0.1f, 0.1f}, 2);
        ChangeManager::update();
        EXPECT_EQ(preview.currentJob(), 0u);
        handlePosted();
        EXPECT_TRUE(preview.currentJob() != 0u || preview.isDirty());
        ASSERT_TRUE(delivered(preview));
        preview.setPreviewSize(80);
        preview.planeButton().triggerClick();
        ASSERT_TRUE(pumpUntil([&] { return preview.currentShape() == PREVIEW_PLANE; }));
        ASSERT_TRUE(delivered(preview));
    }
    const NodePreviewSettings kept = map().getSettings(material);
    EXPECT_EQ(kept.shape, PREVIEW_PLANE);
    EXPECT_EQ(kept.imageSize, 80);
    EXPECT_EQ(kept.resolution, 0.0f);
    EXPECT_TRUE(map().isExpanded(material));

    // Deleting the item forgets its entry, also one that only settings made.
    NodePreviewSettings custom;
    custom.shape = 1;
    custom.imageSize = 50;
    map().setSettings(texture, custom);
    const size_t entries = map().entryCount();
    material->owner()->destroyItem(material, true);
    texture->owner()->destroyItem(texture, true);
    EXPECT_EQ(map().entryCount(), entries - 2);
    EXPECT_FALSE(map().isExpanded(material));
    renderEngineTest::LineLog::instance().clear();
    std::uint16_t root = 7;
    EXPECT_EQ(map().getShaderSystem(material, root), nullptr);
    EXPECT_EQ(root, 7);
    EXPECT_EQ(renderEngineTest::LineLog::instance().count("tried to fetch shader system for item that is not acrtive"), 1);
}
} // namespace nodePreviewComponentTest
