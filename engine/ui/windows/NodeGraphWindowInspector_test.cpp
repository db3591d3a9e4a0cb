// The node inspector in the node graph window on the virtual display, used with the pointer and
// the keyboard as a user would: inline previews rendered on a stand-in device (a material on
// its sphere, a texture on its plane), a script loaded through the file chooser and run, and a
// scatter list typed in and applied with Escape. Screenshots go to the temporary folder
// (node_graph_window_inspector_*.png).

#include "ui/windows/ApiNodeGraphView.h"

#include "render/RenderEngineTestSupport.h"

#include "base/FileName.h"
#include "nodes/ConstRefArray.h"
#include "nodes/UndoManager.h"
#include "project/ProjectTestSupport.h"
#include "ui/GuiDialogTestSupport.h"
#include "ui/MiniIconButton.h"
#include "ui/NodePreviewComponent.h"
#include "ui/inspector/GeometryScatterComponent.h"
#include "ui/inspector/NodeStackComponent.h"
#include "ui/inspector/NodeStackContainerComponent.h"
#include "ui/inspector/NodeStackData.h"
#include "ui/inspector/NodeStackItemComponent.h"
#include "ui/inspector/PreviewSettingsMap.h"
#include "ui/inspector/ScriptComponent.h"
// Xlib's macros (KeyPress, None, ...) after the toolkit's headers that use those names.
#include "support/VirtualDisplay.h"

namespace nodeGraphWindowInspectorTest
{
using namespace guiTest;

// Captures the whole display by running ImageMagick's import in a shell. Its exit status and
// output are dropped, so a machine without the tool gets no picture but the test's result stays
// the same. The path stands between single quotes in the command, so a name must not contain one.
void screenshot(const std::string& name)
{
    const std::string path = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                 .getChildFile("node_graph_window_inspector_" + name + ".png")
                                 .getFullPathName()
                                 .toStdString();
    std::system(("import -window root '" + path + "' >/dev/null 2>&1").c_str());
}

// The mean brightness of the 6 x 6 pixels from (x, y) of the image.
float brightnessAt(const juce::Image& image, int x, int y)
{
    float sum = 0;
    for (int dy = 0; dy < 6; ++dy)
        for (int dx = 0; dx < 6; ++dx)
            sum += image.getPixelAt(x + dx, y + dy).getPerceivedBrightness();
    // 36 is the 6 x 6 pixels summed above. JUCE reads a position outside the image as transparent
    // black, so a block over the edge would darken the mean without an error.
    return sum / 36;
}

class NodeGraphWindowInspectorTest : public renderEngineTest::RenderEngineTest
{
protected:
    // Built in SetUp on the fixture's scene and destroyed in TearDown before the base class takes
    // its own state down.
    std::unique_ptr<ApiNodeGraphView> window;

    NodeGraphWindowInspectorTest() : RenderEngineTest(1, false) {}

    // A fatal assertion here leaves SetUp at once. GoogleTest then skips the test body but still
    // runs TearDown, so window can be null there.
    void SetUp() override
    {
        ASSERT_TRUE(VirtualDisplay::instance().ready())
            << "no virtual display with a window manager (Xvfb, openbox and x11-utils are test packages)";
        RenderEngineTest::SetUp();
        keepToolkitAwake();
        UndoManager::reset();
        window = std::make_unique<ApiNodeGraphView>(scene(), false);
        window->setVisible(true);
        // Being visible is not enough: xdotool's keys go to whichever window has the focus, so the
        // tests start only once this one is active.
        ASSERT_TRUE(pumpUntil([&] { return window->isShowing() && windowIsActive(*window); }));
    }

    void TearDown() override
    {
        endRunningActions();
        window.reset();
        RenderEngineTest::TearDown();
    }

    // Looks the inspector and its root entry up afresh on each call, as a new selection can
    // replace them. Null means not yet: no inspector, no root entry, another item's entry, or one
    // that is not on screen.
    NodeStackItemComponent* shownEntry(NodeItem* item)
    {
        auto* inspector = findChild<NodeStackComponent>(*window);
        if (inspector == nullptr)
            return nullptr;
        NodeStackItemComponent* root = inspector->stack().rootEntry();
        return root != nullptr && root->rowData().item() == item && root->isShowing() ? root : nullptr;
    }

    // Selects the item as the graph editor would and waits for its entry in the inspector.
    NodeStackItemComponent* show(NodeItem* item)
    {
        ChangeManager::instance()->setSelection({item}, {}, false, false);
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. After a
        // timeout the caller gets null and has to check for it.
        EXPECT_TRUE(pumpUntil([&] { return shownEntry(item) != nullptr; })) << item->name();
        return shownEntry(item);
    }

    // Opens the entry's inline preview with a click on its toggle and waits for its image.
    NodePreviewComponent* openPreview(NodeStackItemComponent& entry)
    {
        MiniIconButton* toggle = entry.previewToggleButton();
        EXPECT_NE(toggle, nullptr);
        if (toggle == nullptr)
            return nullptr;
        // The click flips the toggle, so the entry's preview must be closed beforehand; on an open
        // one it would close it and the wait below would time out.
        clickAt(*toggle, toggle->getLocalBounds().getCentre());
        EXPECT_TRUE(pumpUntil([&] {
            // Fetched again at each poll, since the component comes into being only after the
            // click. A valid image alone could be an outdated one, hence the checks for a running
            // job and the dirty mark.
            NodePreviewComponent* preview = entry.previewComponent();
            return preview != nullptr && preview->isShowing() && preview->image().isValid() &&
                   preview->currentJob() == 0 && !preview->isDirty();
        }));
        return entry.previewComponent();
    }
};

TEST_F(NodeGraphWindowInspectorTest, AMaterialPreviewsOnItsSphereAndATextureOnItsPlane)
{
    Node* material = scene().createNode(NT_MAT_DIFFUSE, 0, "ball", false, true, {0, 0});
    Node* texture = scene().createNode(NT_TEX_RGB, 0, "colour", false, true, {0, 0});

    NodeStackItemComponent* entry = show(material);
    ASSERT_NE(entry, nullptr);
    NodePreviewComponent* preview = openPreview(*entry);
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(PreviewSettingsMap::instance()->isExpanded(material));
    EXPECT_EQ(preview->getY(), NodeStackItemComponent::headerHeight);
    EXPECT_EQ(preview->currentShape(), PREVIEW_SPHERE);
    // The sphere in the middle stands out from the background in the corner.
    const juce::Image sphere = preview->image();
    const int side = sphere.getWidth();
    // Subtracting 3 centres the 6 x 6 block: with a side of 120 it covers pixels 57 to 62. The
    // absolute difference lets the sphere be brighter or darker than the background.
    EXPECT_GT(std::abs(brightnessAt(sphere, side / 2 - 3, side / 2 - 3) - brightnessAt(sphere, 0, 0)), 0.05f);
    pump(300);
    screenshot("material");

    // The texture fills the plane, which fills the image.
    entry = show(texture);
    // The entry and preview pointers now belong to the texture; the material's earlier ones must
    // not be used after the selection has changed.
    ASSERT_NE(entry, nullptr);
    preview = openPreview(*entry);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->currentShape(), PREVIEW_PLANE);
    const juce::Image plane = preview->image();
    EXPECT_NEAR(brightnessAt(plane, 0, 0), brightnessAt(plane, plane.getWidth() / 2 - 3, plane.getHeight() / 2 - 3),
                0.08f);
    pump(300);
    screenshot("texture");

    // Closing the preview with its toggle removes it and remembers that for the item.
    clickAt(*entry->previewToggleButton(), entry->previewToggleButton()->getLocalBounds().getCentre());
    ASSERT_TRUE(pumpUntil([&] { return entry->previewComponent() == nullptr; }));
    EXPECT_FALSE(PreviewSettingsMap::instance()->isExpanded(texture));
    // The expanded state is kept per item, so closing the texture's preview leaves the material's
    // as it was.
    EXPECT_TRUE(PreviewSettingsMap::instance()->isExpanded(material));

    // The material's entry, built again, opens its preview by itself, above its editor.
    entry = show(material);
    ASSERT_NE(entry, nullptr);
    // Checked without openPreview, whose click would close the preview that the entry has opened
    // itself.
    ASSERT_NE(entry->previewComponent(), nullptr);
    EXPECT_TRUE(entry->previewToggleButton()->getToggleState());
    const juce::Rectangle<int> shown = entry->previewComponent()->getBounds();
    EXPECT_EQ(shown.getX(), 12);
    // 17 is the 12 pixels on the left plus 5 on the right: an entry 300 wide has a preview 283
    // wide, from x = 12 to 295.
    EXPECT_EQ(shown.getWidth(), entry->getWidth() - 17);
    ASSERT_NE(entry->childEntries().size(), 0u);
    EXPECT_EQ(entry->childEntries().front()->getY(), shown.getBottom() + 4 + 4);
}

TEST_F(NodeGraphWindowInspectorTest, AScriptIsLoadedAndRunAndAScatterListTypedIn)
{
    projectTest::TemporaryFolder temp;
    // The first evaluation only sets self.ran and later ones raise the error. The log line
    // therefore shows that the button evaluated a script that had already run once and kept its
    // state.
    const FileName script = temp.write("shown.lua", "-- @script-id test.window.runs\n"
                                                    "local script = {}\n"
                                                    "function script:onEvaluate(graph)\n"
                                                    "    if self.ran then error('run from the inspector') end\n"
                                                    "    self.ran = true\n"
                                                    "    return true\n"
                                                    "end\n"
                                                    "return script\n");
    NodeGraph* scripted = scene().createGraph(GT_SCRIPTED, 0, "scripted", false, {0, 0});
    NodeStackItemComponent* entry = show(scripted);
    ASSERT_NE(entry, nullptr);
    auto* editor = dynamic_cast<ScriptComponent*>(entry->editorComponent());
    ASSERT_NE(editor, nullptr);
    // Set up before the click, because the dialog that it acts on opens only as a result of that
    // click.
    actOnDialog<juce::FileChooserDialogBox>([script](juce::FileChooserDialogBox& dialog) {
        typePathIntoChooser(dialog, juce::File(script.toString()),
                            [](juce::FileChooserDialogBox& shown) { clickDialogButton(shown, "Open"); });
    });
    clickPart(editor->loadButton());
    ASSERT_TRUE(pumpUntil([&] {
        return std::string(scripted->attributes().valueById(A_FILENAME).getString()) == script.toString();
    }));
    EXPECT_EQ(editor->fileLabel().getText(), juce::String(script.toString()));
    ASSERT_NE(editor->runButton(), nullptr);
    clickAt(*editor->runButton(), editor->runButton()->getLocalBounds().getCentre());
    ASSERT_TRUE(pumpUntil([&] { return renderEngineTest::LineLog::instance().count("run from the inspector") == 1; }));
    pump(300);
    screenshot("script");

    Node* scatter = scene().createNode(NT_GEO_SCATTER, 0, "scatter", false, true, {0, 0});
    entry = show(scatter);
    ASSERT_NE(entry, nullptr);
    auto* list = dynamic_cast<GeometryScatterComponent*>(entry->editorComponent());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->listEditor().isShowing()) << "a node without a file shows its list";
    clickAt(list->listEditor(), {20, 10});
    // Two focus checks: the list must hold the toolkit's focus, and the application must receive
    // the display's keys, or the typed text would go elsewhere.
    ASSERT_TRUE(pumpUntil([&] { return list->listEditor().hasKeyboardFocus(false) && applicationHasKeys(); }));
    xdotool("type --delay 10 '1 0 0 4 0 1 0 0 0 0 1 0'");
    xdotool("key Return");
    // Commas here and spaces in the first line, so that both separators are tried.
    xdotool("type --delay 10 '2,0,0,0,0,2,0,0,0,0,2,0'");
    ASSERT_TRUE(pumpUntil([&] { return list->listEditor().getText().endsWith("2,0"); }));
    pump(300);
    screenshot("scatter_typed");
    xdotool("key Escape");
    ASSERT_TRUE(pumpUntil(
        [&] { return scatter->attributes().valueById(A_TRANSFORMS).getMatrixArray()->size() == 2; }));
    const auto transforms = scatter->attributes().valueById(A_TRANSFORMS).getMatrixArray();
    // Twelve numbers fill three rows of four. The fourth, 4, lands in row 0 as w; in the second
    // line the sixth, 2, lands in row 1 as y.
    EXPECT_EQ((*transforms)[0].m[0].w, 4.0f);
    EXPECT_EQ((*transforms)[1].m[1].y, 2.0f);
    EXPECT_EQ(list->countLabel().getText(), "2 transforms");
    // Applying rewrites the text in one form: the commas have become spaces and the last line ends
    // with a newline too.
    EXPECT_EQ(list->listEditor().getText(), "1 0 0 4 0 1 0 0 0 0 1 0\n2 0 0 0 0 2 0 0 0 0 2 0\n");
    pump(300);
    screenshot("scatter_applied");
}
} // namespace nodeGraphWindowInspectorTest
