// The inspector's value editors in a window on a virtual display, used with xdotool as a user
// would: typing, dragging, the combo and preset menus, the swatch's picker, clicks on the world
// map and on the gradient's markers, the rotation order; every edit checked in the node and in
// the undo manager's steps, and a right-click on a swatch, the map and the gradient bar opening
// the row's menu. Screenshots go to the temporary folder (inspector_editors_*.png).

#include "ui/inspector/NodeStackComponent.h"

#include "ui/ColorSwatch.h"
#include "ui/GuiDialogTestSupport.h"
#include "ui/GuiMenuTestSupport.h"
#include "ui/GuiTestSupport.h"
#include "ui/MiniIconButton.h"
#include "ui/MultiComboBox.h"
#include "ui/inspector/CompactBoolComponent.h"
#include "ui/inspector/CompactEnumComponent.h"
#include "ui/inspector/CompactFloatComponent.h"
#include "ui/inspector/CompactRgbComponent.h"
#include "ui/inspector/EnumComponent.h"
#include "ui/inspector/GradientTextureComponent.h"
#include "ui/inspector/ImageResolutionComponent.h"
#include "ui/inspector/InspectorTestSupport.h"
#include "ui/inspector/RgbTextureComponent.h"
#include "ui/inspector/StringComponent.h"
#include "ui/inspector/SunDirComponent.h"
#include "ui/inspector/TransformComponent.h"
#include "ui/inspector/TransformGroup.h"

namespace inspectorEditorsOnScreenTest
{
using namespace guiTest;
using inspectorTest::childFor;
using inspectorTest::IN_VALUE_KINDS;
using inspectorTest::undoSteps;

void screenshot(const std::string& name)
{
    const std::string path = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                 .getChildFile("inspector_editors_" + name + ".png")
                                 .getFullPathName()
                                 .toStdString();
    std::system(("import -window root '" + path + "' >/dev/null 2>&1").c_str());
}

class InspectorEditorsOnScreenTest : public GuiAppTest
{
protected:
    std::unique_ptr<NodeStackComponent> inspector;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<inspectorTest::TestUndoClock> clock;

    void SetUp() override
    {
        GuiAppTest::SetUp();
        inspectorTest::inspectorTypes();
        UndoManager::reset();
        // Edits a user makes seconds apart on a loaded display still merge as the editors mean.
        clock = std::make_unique<inspectorTest::TestUndoClock>();
        inspector = std::make_unique<NodeStackComponent>();
        window = std::make_unique<TestWindow>(*inspector, 480, 760);
    }

    void TearDown() override
    {
        window.reset();
        inspector.reset();
        clock.reset();
        GuiAppTest::TearDown();
    }

    static RootNodeGraph& scene() { return *ProjectManager::instance()->project->sceneGraph; }
    static Node* add(NodeType type, const std::string& name)
    {
        return scene().createNode(type, 0, name, false, true, {0.0f, 0.0f});
    }

    NodeStackItemComponent* root() const { return inspector->stack().rootEntry(); }

    // Selects the item as the graph editor would and waits for its entries.
    void show(NodeItem* item)
    {
        ChangeManager::instance()->setSelection({item}, {}, false, true);
        ASSERT_TRUE(pumpUntil([&] { return root() != nullptr && root()->rowData().item() == item; }));
        EXPECT_TRUE(handlePostedMessages());
    }

    // Opens the entry with a click on its triangle.
    static void open(NodeStackItemComponent& entry)
    {
        if (entry.isExpanded())
            return;
        clickAt(entry, {31, 11});
        EXPECT_TRUE(pumpUntil([&] { return entry.isExpanded(); }));
    }

    // Clicks the items of the titles in turn in the menu that the click on the component opens
    // (sub-menus first, the choice last); a menu takes no click in its first quarter second.
    static void chooseFromMenu(juce::Component& opener, const std::vector<juce::String>& titles)
    {
        for (const juce::String& title : titles)
            actWhen([title] { return shownMenuItem(title) != nullptr; }, [title] { clickMenuItem(*shownMenuItem(title)); },
                    "the menu item " + title.toStdString(), 300);
        clickAt(opener, opener.getLocalBounds().getCentre());
    }

    // Right-clicks the component and returns the titles of the menu it opens, which Escape closes.
    std::vector<std::string> rowMenuOf(juce::Component& target, juce::Point<int> at)
    {
        juce::StringArray titles;
        actWhen([&] { return shownMenu(*window) != nullptr && applicationHasKeys(); },
                [&] {
                    collectMenuTitles(*shownMenu(*window), titles);
                    xdotool("key Escape");
                },
                "the row's menu", 300);
        clickAt(target, at, 3);
        EXPECT_TRUE(pumpUntil([&] { return !titles.isEmpty() && shownMenu(*window) == nullptr; }));
        std::vector<std::string> out;
        for (const juce::String& title : titles)
            out.push_back(title.toStdString());
        return out;
    }

    // Opens the swatch's picker, drags across its colour field, and closes it with a click
    // beside it, as a user leaves a call-out.
    void dragInPicker(ColorSwatch& swatch)
    {
        ColorPicker2Component& picker = swatch.getPicker();
        clickAt(swatch, swatch.getLocalBounds().getCentre());
        ASSERT_TRUE(pumpUntil([&] { return picker.isShowing(); }));
        const int x = ColorPicker2Component::fieldX, y = ColorPicker2Component::fieldY;
        const int size = ColorPicker2Component::fieldSize;
        PointerGesture drag(picker);
        drag.move({x + size / 4, y + size / 4}).press();
        for (int step = 1; step <= 6; ++step)
            drag.move({x + size / 4 + 12 * step, y + size / 4 + 8 * step});
        drag.release();
        ASSERT_TRUE(drag.perform());
        screenshot("picker");
        // The call-out holds the input: a click outside it ends it.
        juce::Component& out = *picker.getTopLevelComponent();
        const juce::Rectangle<int> callOut = out.getScreenBounds();
        const juce::Point<int> beside = callOut.getRight() + 40 < window->getScreenBounds().getRight()
                                            ? juce::Point<int>(callOut.getRight() + 20, callOut.getBottom() - 10)
                                            : juce::Point<int>(callOut.getX() - 20, callOut.getBottom() - 10);
        xdotool("mousemove " + std::to_string(beside.x) + " " + std::to_string(beside.y) + " click 1");
        EXPECT_TRUE(pumpUntil([&] { return !picker.isShowing(); }));
        EXPECT_TRUE(handlePostedMessages());
    }
};

bool hasRowEntries(const std::vector<std::string>& titles)
{
    return std::find(titles.begin(), titles.end(), "Copy") != titles.end() &&
           std::find(titles.begin(), titles.end(), "Delete") != titles.end();
}

TEST_F(InspectorEditorsOnScreenTest, AUserEditsEveryKindOfValueByKeysPointerAndMenus)
{
    const ModalWatchdog watchdog(20 * displayWait);
    Node* kinds = add(IN_VALUE_KINDS, "Kinds");
    // Closed from the start: the window shows the rest without scrolling.
    for (const PinId closed : {P_MESH, P_SCALE})
        kinds->pin(closed).inputNode()->setCollapseState(1);
    const auto value = [kinds](PinId pin) -> AttributeValue& { return kinds->pin(pin).inputNode()->attributes().valueById(A_VALUE); };
    show(kinds);
    const auto entry = [&](PinId pin) { return childFor(*root(), &kinds->pin(pin)); };
    pump(300);
    screenshot("kinds");

    // The one-line bool: one click, one step.
    auto* enabled = dynamic_cast<CompactBoolComponent*>(entry(P_ENABLED)->compactEditorComponent());
    ASSERT_NE(enabled, nullptr);
    clickAt(enabled->toggleButton(), {8, 8});
    EXPECT_TRUE(pumpUntil([&] { return !value(P_ENABLED).getBool(); }));
    EXPECT_EQ(undoSteps(), 1u);

    // The one-line enum's menu, then the open entry's nested menu.
    auto* model = dynamic_cast<CompactEnumComponent*>(entry(P_MODEL)->compactEditorComponent());
    ASSERT_NE(model, nullptr);
    chooseFromMenu(model->comboBox(), {"One"});
    EXPECT_TRUE(pumpUntil([&] { return value(P_MODEL).getInt() == 1; }));
    open(*entry(P_MODEL));
    auto* enumEditor = dynamic_cast<EnumComponent*>(entry(P_MODEL)->editorComponent());
    ASSERT_NE(enumEditor, nullptr);
    chooseFromMenu(*enumEditor->comboBox(), {"Deep", "Deeper", "Five"});
    EXPECT_TRUE(pumpUntil([&] { return value(P_MODEL).getInt() == 5; }));
    EXPECT_EQ(undoSteps(), 3u);

    // Typed text: Return stores it and starts a new line.
    auto* details = dynamic_cast<StringComponent*>(entry(P_DETAILS)->editorComponent());
    ASSERT_NE(details, nullptr);
    clickAt(details->textEditor(), {30, 10});
    ASSERT_TRUE(pumpUntil([&] { return details->textEditor().hasKeyboardFocus(true) && applicationHasKeys(); }));
    xdotool("type --delay 10 'hello'");
    ASSERT_TRUE(pumpUntil([&] { return details->textEditor().getText() == "hello"; }));
    xdotool("key Return");
    EXPECT_TRUE(pumpUntil([&] { return juce::String(value(P_DETAILS).getString()) == "hello"; }));
    EXPECT_TRUE(pumpUntil([&] { return details->textEditor().getText() == "hello\n"; }));
    EXPECT_EQ(undoSteps(), 4u);

    // A typed number in the one-line float texture; the text field it leaves stores its line
    // break.
    auto* opacity = dynamic_cast<CompactFloatComponent*>(entry(P_OPACITY)->compactEditorComponent());
    ASSERT_NE(opacity, nullptr);
    editLabel(opacity->valueBox(), opacity->valueBox().getLocalBounds().getCentre(), "0.25");
    EXPECT_TRUE(pumpUntil([&] { return value(P_OPACITY).getFloat() == 0.25f; }));
    EXPECT_EQ(juce::String(value(P_DETAILS).getString()), "hello\n");
    EXPECT_EQ(undoSteps(), 6u);

    // The one-line swatch's picker: a drag is one step.
    auto* colour = dynamic_cast<CompactRgbComponent*>(entry(P_DIFFUSE)->compactEditorComponent());
    ASSERT_NE(colour, nullptr);
    const Zizuza::Vec3<float> before = value(P_DIFFUSE).getFloat3();
    dragInPicker(colour->colourSwatch());
    EXPECT_NE(value(P_DIFFUSE).getFloat3().x, before.x);
    EXPECT_EQ(undoSteps(), 7u);
    screenshot("typed");

    // A preset from the resolution's nested menu, then a typed height under the lock.
    open(*entry(P_RESOLUTION));
    auto* resolution = dynamic_cast<ImageResolutionComponent*>(entry(P_RESOLUTION)->editorComponent());
    ASSERT_NE(resolution, nullptr);
    chooseFromMenu(resolution->presetBox(), {"Digital broadcast", "1920 x 1080 (1080p HDTV)"});
    const auto size = [&] { return value(P_RESOLUTION).getInt2(); };
    EXPECT_TRUE(pumpUntil([&] { return size().x == 1920 && size().y == 1080; }));
    clickAt(*resolution->lockToggle(), {8, 8});
    EXPECT_TRUE(pumpUntil([&] { return resolution->lockToggle()->getToggleState(); }));
    editLabel(resolution->heightBox(), resolution->heightBox().getLocalBounds().getCentre(), "720");
    EXPECT_TRUE(pumpUntil([&] { return size().x == 1280 && size().y == 720; }));
    EXPECT_EQ(resolution->presetBox().getText(), "Custom");
    EXPECT_EQ(undoSteps(), 10u);
    screenshot("resolution");

    // The transform: another rotation order keeps the matrix; a scale drag is one step.
    auto* placement = dynamic_cast<TransformComponent*>(entry(P_ROTATION)->editorComponent());
    ASSERT_NE(placement, nullptr);
    Node* transform = kinds->pin(P_ROTATION).inputNode();
    editLabel(placement->rotationGroup().box(0), placement->rotationGroup().box(0).getLocalBounds().getCentre(), "30");
    EXPECT_TRUE(pumpUntil([&] { return transform->attributes().valueById(A_ROTATION).getFloat3().x == 30.0f; }));
    const Zizuza::Matrix<float> matrix = transform->attributes().valueById(A_TRANSFORM).getMatrix();
    chooseFromMenu(*placement->rotationOrderBox(), {"ZYX"});
    EXPECT_TRUE(pumpUntil([&] { return transform->attributes().valueById(A_ROTATION_ORDER).getInt() == 5; }));
    const Zizuza::Matrix<float> reordered = transform->attributes().valueById(A_TRANSFORM).getMatrix();
    for (unsigned row = 0; row < 3; ++row)
        for (unsigned column = 0; column < 4; ++column)
            EXPECT_NEAR(reordered.m[row][column], matrix.m[row][column], 1e-5f);
    NumericBox& scaleX = placement->scaleGroup().box(0);
    const juce::Point<int> start(scaleX.getWidth() / 3, 8);
    PointerGesture drag(scaleX);
    drag.move(start).press();
    for (int step = 1; step <= 5; ++step)
        drag.move(start + juce::Point<int>(8 * step, 0));
    drag.release();
    ASSERT_TRUE(drag.perform());
    EXPECT_TRUE(pumpUntil([&] { return transform->attributes().valueById(A_SCALE).getFloat3().x != 1.0f; }));
    EXPECT_EQ(undoSteps(), 13u);
    pump(300);
    screenshot("transform");

    // Every step undone brings the first value back.
    while (UndoManager::canUndo())
        UndoManager::undo();
    EXPECT_TRUE(value(P_ENABLED).getBool());
    EXPECT_EQ(value(P_MODEL).getInt(), 0);
}

TEST_F(InspectorEditorsOnScreenTest, TheMapTheGradientAndTheSwatchTakeClicksAndOpenTheRowMenu)
{
    const ModalWatchdog watchdog(20 * displayWait);

    // The world map: a click at its middle faces the sun south of the null meridian; a drag is
    // one step; a right-click opens the row's menu and moves nothing.
    Node* sun = add(NT_SUN_DIRECTION, "Sun");
    show(sun);
    auto* map = dynamic_cast<SunDirComponent*>(root()->editorComponent());
    ASSERT_NE(map, nullptr);
    const int middle = (map->getWidth() - 1) / 2;
    clickAt(*map, {middle, map->getHeight() / 3});
    EXPECT_TRUE(pumpUntil([&] { return std::abs(sun->pin(P_LONGITUDE).readFloat()) < 1.0f; }));
    PointerGesture drag(*map);
    drag.move({40, 40}).press();
    for (int step = 1; step <= 5; ++step)
        drag.move({40 + 30 * step, 40 + 10 * step});
    drag.release();
    ASSERT_TRUE(drag.perform());
    EXPECT_TRUE(pumpUntil([&] { return sun->pin(P_LONGITUDE).readFloat() > -180.0f + 360.0f * 150.0f / float(map->getWidth()); }));
    EXPECT_EQ(undoSteps(), 2u);
    const float longitude = sun->pin(P_LONGITUDE).readFloat();
    EXPECT_TRUE(hasRowEntries(rowMenuOf(*map, {20, 20})));
    EXPECT_EQ(sun->pin(P_LONGITUDE).readFloat(), longitude);
    pump(300);
    screenshot("map");

    // The gradient: two points added, the first picked at its marker and dragged.
    Node* gradient = add(NT_TEX_GRADIENT, "Gradient");
    show(gradient);
    auto* bar = dynamic_cast<GradientTextureComponent*>(root()->editorComponent());
    ASSERT_NE(bar, nullptr);
    clickAt(bar->addButton(), {8, 8});
    clickAt(bar->addButton(), {8, 8});
    ASSERT_TRUE(pumpUntil([&] { return gradient->dynamicPinList().size() == 4; }));
    const int marker = bar->hitX(0.3f);
    clickAt(*bar, {marker, 38});
    EXPECT_TRUE(pumpUntil([&] { return bar->selectedPoint() == 0; }));
    PointerGesture slide(*bar);
    slide.move({marker, 38}).press();
    for (int step = 1; step <= 4; ++step)
        slide.move({marker - 15 * step, 38});
    slide.release();
    ASSERT_TRUE(slide.perform());
    EXPECT_TRUE(pumpUntil([&] { return gradient->dynamicPinList()[0]->readFloat() < 0.3f; }));
    EXPECT_EQ(undoSteps(), 3u) << "adding points is not undone";
    EXPECT_TRUE(hasRowEntries(rowMenuOf(*bar, {bar->getWidth() - 20, 30})));
    EXPECT_EQ(bar->selectedPoint(), 0);
    pump(300);
    screenshot("gradient");

    // The RGB texture: a right-click on the swatch opens the row's menu, a click its picker.
    Node* rgb = add(NT_TEX_RGB, "Colour");
    show(rgb);
    auto* colour = dynamic_cast<RgbTextureComponent*>(root()->editorComponent());
    ASSERT_NE(colour, nullptr);
    EXPECT_TRUE(hasRowEntries(rowMenuOf(colour->colourSwatch(), {20, 20})));
    EXPECT_FALSE(colour->colourSwatch().getPicker().isShowing());
    const float red = rgb->attributes().valueById(A_VALUE).getFloat3().x;
    dragInPicker(colour->colourSwatch());
    EXPECT_NE(rgb->attributes().valueById(A_VALUE).getFloat3().x, red);
    EXPECT_EQ(colour->channelBox(0).getValue(), double(rgb->attributes().valueById(A_VALUE).getFloat3().x));
    EXPECT_EQ(undoSteps(), 4u);
}
} // namespace inspectorEditorsOnScreenTest
