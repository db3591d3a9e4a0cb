#include "ui/AppLookAndFeel.h"

#include <gtest/gtest.h>

#include <juce_gui_extra/juce_gui_extra.h>

#include "app/AppTestSupport.h"
#include "ui/GuiTestSupport.h"

namespace appLookAndFeelTest
{
using appTest::StartedAppTest;

// Pixels of a drawing made into a fresh transparent image.
template <typename Draw>
juce::Image drawn(int width, int height, Draw draw)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    draw(g);
    return image;
}

bool transparentEverywhere(const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() != 0)
                return false;
    return true;
}

class AppLookAndFeelTest : public StartedAppTest
{
protected:
    AppLookAndFeel& look() { return AppLookAndFeel::get(); }
};

TEST_F(AppLookAndFeelTest, TheStartInstallsTheOneInstanceAsTheToolkitDefault)
{
    ASSERT_NE(zizuzaApp().lookAndFeel(), nullptr);
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), zizuzaApp().lookAndFeel());
    EXPECT_EQ(&AppLookAndFeel::get(), zizuzaApp().lookAndFeel());
    // Every component created afterwards draws with it.
    juce::TextButton button("b");
    EXPECT_EQ(&button.getLookAndFeel(), zizuzaApp().lookAndFeel());
}

TEST(AppLookAndFeelGet, AForeignDefaultGivesTheFallbackInsteadOfAWronglyTypedObject)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    juce::LookAndFeel_V4 foreign;
    juce::LookAndFeel::setDefaultLookAndFeel(&foreign);
    AppLookAndFeel& fallback = AppLookAndFeel::get();
    EXPECT_NE(static_cast<void*>(&fallback), static_cast<void*>(&foreign));
    EXPECT_EQ(fallback.panelColour, juce::Colour(0xff454545));
    EXPECT_EQ(&AppLookAndFeel::get(), &fallback) << "one fallback per process";
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

TEST_F(AppLookAndFeelTest, ColourTableSetsTheDarkPalette)
{
    using namespace juce;
    const std::pair<int, uint32> table[] = {
        {ResizableWindow::backgroundColourId, 0xff454545},
        {PopupMenu::highlightedBackgroundColourId, 0xff9f7f00},
        {PopupMenu::headerTextColourId, 0xffffffff},
        {Label::backgroundColourId, 0x00000000},
        {AppLookAndFeel::labelBoxEdgeColourId, 0xff000000},
        {TextEditor::backgroundColourId, 0xff252525},
        {TextButton::buttonColourId, 0xff252525},
        {ScrollBar::thumbColourId, Colour(0xff454545).brighter(0.2f).getARGB()},
        {ProgressBar::foregroundColourId, Colour(0xff252525).interpolatedWith(Colour(0xff454545), 0.6f).getARGB()},
        {Toolbar::buttonMouseOverBackgroundColourId, 0x05ffffff},
        {Toolbar::separatorColourId, Colour(0xffe5e5e5).withAlpha(0.5f).getARGB()},
        {CodeEditorComponent::backgroundColourId, Colour(0xff252525).darker(0.4f).getARGB()},
        {FileChooserDialogBox::titleTextColourId, 0xffe5e5e5},
    };
    for (const auto& [id, argb] : table)
        EXPECT_EQ(look().findColour(id).getARGB(), argb) << std::hex << id;
    // Ids the table leaves alone keep the base class's defaults.
    LookAndFeel_V2 base;
    EXPECT_EQ(look().findColour(TooltipWindow::backgroundColourId), base.findColour(TooltipWindow::backgroundColourId));
}

TEST_F(AppLookAndFeelTest, FontsHaveTheirPixelSizes)
{
    EXPECT_FLOAT_EQ(look().getUiFont().getHeight(), 13.0f);
    EXPECT_FLOAT_EQ(look().getUiFont(2.0f).getHeight(), 26.0f);
    // With fonts-dejavu-core the monospaced face is DejaVu Sans Mono.
    EXPECT_NEAR(AppLookAndFeel::xHeightOf(look().getMonospacedFont(1.0f)), 6.0f, 0.05f);
    EXPECT_NEAR(AppLookAndFeel::xHeightOf(look().getMonospacedFont(2.0f)), 12.0f, 0.1f);
}

TEST_F(AppLookAndFeelTest, ContrastingTextStaysReadableOnThePanel)
{
    EXPECT_EQ(look().contrastingTextColour(juce::Colours::white), juce::Colours::white);
    // textColour's luma lies only about 0.63 above the panel's: it is moved to 0.7 above.
    // YIQ luma, the measure of the toolkit's rule.
    const auto luma = [](juce::Colour c) {
        return 0.299f * c.getFloatRed() + 0.587f * c.getFloatGreen() + 0.114f * c.getFloatBlue();
    };
    for (juce::Colour colour : {look().textColour, look().panelColour})
    {
        const juce::Colour result = look().contrastingTextColour(colour);
        EXPECT_NEAR(luma(result), luma(look().panelColour) + 0.7f, 0.01f);
        EXPECT_NEAR(luma(result), 0.97f, 0.01f);
    }
}

TEST_F(AppLookAndFeelTest, PopupItemsAskForFixedHeights)
{
    for (int standardHeight : {0, 17, 40})
    {
        int width = 0, height = 0;
        look().getIdealPopupMenuItemSize("", true, standardHeight, width, height);
        EXPECT_EQ(width, 40);
        EXPECT_EQ(height, 8);
        look().getIdealPopupMenuItemSize("Open", false, standardHeight, width, height);
        EXPECT_EQ(height, 18);
        EXPECT_EQ(width, int(std::floor(1.2f * 13.0f + look().uiFont.getStringWidthFloat("Open") + 20.0f)));
    }
}

// Rows of a vertical scroll bar whose middle pixel differs from the plain thumb fill.
int gripRows(int thumbSize)
{
    AppLookAndFeel& look = AppLookAndFeel::get();
    juce::ScrollBar bar(true);
    const juce::Image image = drawn(20, 100, [&](juce::Graphics& g) {
        look.drawScrollbar(g, bar, 0, 0, 20, 100, true, 10, thumbSize, false, false);
    });
    const juce::Colour thumb = bar.findColour(juce::ScrollBar::thumbColourId);
    int rows = 0;
    for (int y = 12; y < 10 + thumbSize - 2; ++y)
        rows += image.getPixelAt(9, y) != thumb ? 1 : 0;
    return rows;
}

TEST_F(AppLookAndFeelTest, ScrollBarThumbsOfMoreThanSixteenPixelsShowSixGripLines)
{
    EXPECT_EQ(gripRows(16), 0);
    EXPECT_EQ(gripRows(17), 6);
    EXPECT_EQ(gripRows(60), 6);
    juce::ScrollBar bar(false);
    EXPECT_TRUE(transparentEverywhere(drawn(100, 20, [&](juce::Graphics& g) {
        look().drawScrollbar(g, bar, 0, 0, 100, 20, false, 0, 0, true, true);
    }))) << "a thumb of size 0 draws not even the track";
}

TEST_F(AppLookAndFeelTest, SeparatorLinesSitBelowTheItemTop)
{
    const juce::Image image = drawn(60, 4, [&](juce::Graphics& g) {
        look().drawPopupMenuItem(g, {0, 0, 60, 4}, true, true, false, false, false, {}, {}, nullptr, nullptr);
    });
    EXPECT_EQ(image.getPixelAt(30, 0).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(30, 1).getARGB(), 0x33000000u);
    EXPECT_EQ(image.getPixelAt(30, 2).getARGB(), 0x66ffffffu);
    EXPECT_EQ(image.getPixelAt(4, 1).getAlpha(), 0) << "inset by five pixels";
}

TEST_F(AppLookAndFeelTest, LabelsDrawAShadedBoxOnlyOnAnOpaqueBackgroundAndOverlayTheirFill)
{
    juce::Label label("l", "");
    label.setSize(100, 20);
    const juce::Image transparent = drawn(100, 20, [&](juce::Graphics& g) { look().drawLabel(g, label, 0.5f); });
    EXPECT_TRUE(transparentEverywhere(transparent));

    label.setColour(juce::Label::backgroundColourId, look().controlColour);
    label.setColour(AppLookAndFeel::labelBoxEdgeColourId, juce::Colours::red);
    const juce::Image plain = drawn(100, 20, [&](juce::Graphics& g) { look().drawLabel(g, label, 0.0f); });
    const juce::Image half = drawn(100, 20, [&](juce::Graphics& g) { look().drawLabel(g, label, 0.5f); });
    EXPECT_NE(plain.getPixelAt(50, 10).getAlpha(), 0);
    for (int x : {10, 30, 48})
        EXPECT_GT(half.getPixelAt(x, 15).getRed(), plain.getPixelAt(x, 15).getRed() + 40) << x;
    for (int x : {51, 70, 90})
        EXPECT_EQ(half.getPixelAt(x, 15), plain.getPixelAt(x, 15)) << x;
}

TEST_F(AppLookAndFeelTest, ProgressOfOneAndMinusOneDrawsStripes)
{
    double progress = 0.0;
    juce::ProgressBar bar(progress);
    const auto columnsDiffer = [&](double shown) {
        const juce::Image image = drawn(200, 20, [&](juce::Graphics& g) {
            look().drawProgressBar(g, bar, 200, 20, shown, {});
        });
        int changes = 0;
        for (int x = 5; x < 195; ++x)
            changes += image.getPixelAt(x, 10) != image.getPixelAt(x + 1, 10) ? 1 : 0;
        return changes;
    };
    EXPECT_GT(columnsDiffer(1.0), 4);
    EXPECT_GT(columnsDiffer(-1.0), 4);
    EXPECT_LT(columnsDiffer(0.5), 4) << "a determinate bar is one gradient up to its end";
}

TEST_F(AppLookAndFeelTest, TabsOnlyHaveTheirShapeAtTheTopAndReportEveryOtherPlace)
{
    juce::TabbedComponent tabs(juce::TabbedButtonBar::TabsAtLeft);
    tabs.addTab("One", look().panelColour, nullptr, false);
    tabs.setSize(300, 200);
    juce::TabBarButton* button = tabs.getTabbedButtonBar().getTabButton(0);
    ASSERT_NE(button, nullptr);
    appTest::logLines().clear();
    for (int request = 0; request < 2; ++request)
    {
        juce::Path shape;
        look().createTabButtonShape(*button, shape, false, false);
        EXPECT_EQ(shape.getBounds(), button->getLocalBounds().toFloat());
    }
    EXPECT_EQ(appTest::countLinesContaining("TODO: implementation missing (virtual void "
                                            "AppLookAndFeel::createTabButtonShape(juce::TabBarButton &, "
                                            "juce::Path &, bool, bool))"),
              2);

    tabs.setOrientation(juce::TabbedButtonBar::TabsAtTop);
    button = tabs.getTabbedButtonBar().getTabButton(0);
    juce::Path shape;
    look().createTabButtonShape(*button, shape, false, false);
    EXPECT_NEAR(shape.getBounds().getY(), 3.0f, 0.01f);
    EXPECT_EQ(appTest::countLinesContaining("TODO: implementation missing"), 2);
}

TEST_F(AppLookAndFeelTest, FixedSizesOfTabsCallOutsAndTooltips)
{
    EXPECT_EQ(look().getTabButtonOverlap(5), 16);
    EXPECT_EQ(look().getTabButtonOverlap(50), 16);
    EXPECT_EQ(look().getTabButtonSpaceAroundImage(), 3);
    juce::TabbedComponent tabs(juce::TabbedButtonBar::TabsAtTop);
    tabs.addTab("Render", look().panelColour, nullptr, false);
    juce::TabBarButton& button = *tabs.getTabbedButtonBar().getTabButton(0);
    const juce::Font font = look().getUiFont(1.05f);
    EXPECT_EQ(look().getTabButtonBestWidth(button, 24),
              int(font.getStringWidthFloat("Render") + 0.4f * font.getHeight() + 38.0f));
    const juce::TextLayout layout = AppLookAndFeel::layoutTooltipText("A tip", juce::Colours::black, look().uiFont);
    EXPECT_EQ(look().getTooltipSize("A tip"),
              juce::Point<int>(int(layout.getWidth() + 14.0f), int(layout.getHeight() + 6.0f)));
    const juce::String longTip = juce::String::repeatedString("word ", 200);
    EXPECT_LE(look().getTooltipSize(longTip).x, 414) << "tips wrap at 400 pixels";
}
// Every control the look and feel draws, in one window on the virtual display. With
// ZIZUZA_SCREENSHOT_DIR set, the whole display is saved there as "gallery.png" to look at.
class Gallery : public juce::Component
{
public:
    juce::TextButton button{"Render"};
    juce::ToggleButton toggle{"Use native dialogs"};
    juce::ComboBox combo{"combo"};
    juce::Label label{"label", "A label"};
    juce::TextEditor editor{"editor"};
    juce::ScrollBar vertical{true};
    juce::ScrollBar horizontal{false};
    juce::TabbedComponent tabs{juce::TabbedButtonBar::TabsAtTop};
    juce::GroupComponent group{"group", "Group"};
    double full = 1.0, endless = -1.0;
    juce::ProgressBar fullBar{full};
    juce::ProgressBar endlessBar{endless};

    Gallery()
    {
        for (juce::Component* c : std::initializer_list<juce::Component*>{
                 &button, &toggle, &combo, &label, &editor, &vertical, &horizontal, &tabs, &group, &fullBar, &endlessBar})
            addAndMakeVisible(c);
        toggle.setToggleState(true, juce::dontSendNotification);
        combo.addItem("Path tracing", 1);
        combo.addItem("Direct lighting", 2);
        combo.setSelectedId(1);
        editor.setText("Editable text");
        for (juce::ScrollBar* bar : {&vertical, &horizontal})
        {
            bar->setRangeLimits(0, 100);
            bar->setCurrentRange(20, 30);
        }
        tabs.addTab("Application", AppLookAndFeel::get().panelColour, nullptr, false);
        tabs.addTab("Devices", AppLookAndFeel::get().panelColour, nullptr, false);
        button.setBounds(10, 10, 100, 24);
        toggle.setBounds(120, 10, 180, 24);
        combo.setBounds(10, 44, 150, 24);
        label.setBounds(170, 44, 100, 24);
        editor.setBounds(10, 78, 260, 24);
        vertical.setBounds(380, 10, 18, 200);
        horizontal.setBounds(10, 220, 360, 18);
        tabs.setBounds(10, 250, 360, 80);
        group.setBounds(10, 340, 200, 80);
        fullBar.setBounds(10, 112, 260, 20);
        endlessBar.setBounds(10, 142, 260, 20);
    }
};

class GalleryOnScreenTest : public guiTest::GuiAppTest
{
};

TEST_F(GalleryOnScreenTest, EveryControlIsDrawnInTheDarkLook)
{
    using namespace guiTest;
    Gallery gallery;
    gallery.setSize(420, 440);
    juce::DocumentWindow window("Gallery", AppLookAndFeel::get().panelColour, juce::DocumentWindow::allButtons, true);
    window.setUsingNativeTitleBar(false);
    window.setContentNonOwned(&gallery, true);
    window.setTopLeftPosition(60, 60);
    window.setVisible(true);
    juce::TooltipWindow tooltips(nullptr, 100);
    // A pop-up opened before the window manager has shown the window and given it the keys goes
    // away when it does.
    ASSERT_TRUE(pumpUntil([&] { return window.isShowing() && windowIsActive(window); }))
        << "the window manager never made the window the active one";

    juce::PopupMenu menu;
    menu.addItem(1, "Open", true, false);
    menu.addSeparator();
    menu.addItem(2, "Save", true, true);
    menu.addSectionHeader("Recent");
    menu.addItem(3, "scene.rvs", false, false);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&gallery.combo));
    // Shown by the test rather than launched: a launched box closes itself whenever the toolkit
    // takes the application for an inactive one, as it can for a moment while the focus moves
    // between the windows; it is the box's look that counts here.
    juce::Label callOutContent("callout", "A call-out box");
    callOutContent.setSize(140, 30);
    juce::CallOutBox callOut(callOutContent, gallery.group.getScreenBounds(), nullptr);
    callOut.setVisible(true);
    tooltips.displayTip(gallery.button.getScreenBounds().getBottomRight(), "A tooltip over the render button");
    EXPECT_TRUE(pumpUntil([] {
        auto* box = findOnDesktop<juce::CallOutBox>();
        return box != nullptr && box->isShowing();
    }));
    // For the screenshot: the display paints what was just shown.
    pump(600);

    if (const char* folder = std::getenv("ZIZUZA_SCREENSHOT_DIR"))
        std::system(("import -window root '" + std::string(folder) + "/gallery.png'").c_str());

    const AppLookAndFeel& look = AppLookAndFeel::get();
    // Pixels of the window as drawn, addressed in the gallery's coordinates.
    const juce::Image frame = window.createComponentSnapshot(window.getLocalBounds(), true, 1.0f);
    const auto at = [&](int x, int y) {
        const juce::Point<int> p = window.getLocalPoint(&gallery, juce::Point<int>(x, y));
        return frame.getPixelAt(p.x, p.y);
    };
    EXPECT_EQ(at(300, 150), look.panelColour) << "the window background";
    float arrow = 0.0f;
    for (int y = 57; y < 64; ++y)
        for (int x = 134; x < 147; ++x)
            arrow = std::max(arrow, at(x, y).getBrightness());
    EXPECT_GT(arrow, 0.6f) << "the combo box arrow";
    EXPECT_LT(at(100, 60).getBrightness(), 0.3f) << "the combo box itself";
    EXPECT_EQ(at(15, 30).getRed(), at(15, 30).getGreen()) << "buttons are grey shaded boxes";
    const juce::Colour buttonTop = at(15, 12), buttonMiddle = at(15, 22);
    EXPECT_GT(buttonTop.getBrightness(), buttonMiddle.getBrightness()) << "lit from above";
    // Both progress bars draw moving stripes.
    for (int y : {122, 152})
    {
        int changes = 0;
        for (int x = 15; x < 265; ++x)
            changes += at(x, y) != at(x + 1, y) ? 1 : 0;
        EXPECT_GT(changes, 4) << y;
    }
    // The title bar is painted like a popup menu's background.
    EXPECT_EQ(frame.getPixelAt(window.getWidth() / 2, window.getTitleBarArea().getY()),
              look.darkBackgroundColour.brighter(0.5f));
    EXPECT_NE(findOnDesktop<juce::CallOutBox>(), nullptr);
    juce::PopupMenu::dismissAllActiveMenus();
}
} // namespace appLookAndFeelTest
