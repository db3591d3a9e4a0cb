#pragma once
// The one look and feel of every window of the library: a dark theme (dark grey panels, light
// grey text, an ochre accent). The user interface start installs it as the toolkit's default
// before any window exists. Besides the toolkit's drawing overrides it offers the engine's own
// components their palette, two fonts, a contrast rule, label styling, window set-up and a few
// shared drawing routines.

#include <juce_gui_basics/juce_gui_basics.h>

class AppLookAndFeel : public juce::LookAndFeel_V2
{
public:
    // Not a toolkit id: the fill-proportion overlay of shaded label boxes.
    static constexpr int labelBoxEdgeColourId = 0x100001;

    const juce::Colour textColour{0xffe5e5e5};
    const juce::Colour brightColour{0xffffffff};
    const juce::Colour accentColour{0xff9f7f00};
    const juce::Colour outlineColour{0xff000000};
    const juce::Colour darkestColour{0xff1b1b1b};
    const juce::Colour shadowColour{0xff000000};
    const juce::Colour darkBackgroundColour{0xff252525};
    const juce::Colour panelColour{0xff454545};
    const juce::Colour midGreyColour{0xff808080};
    const juce::Colour controlColour{darkBackgroundColour};
    const juce::Font uiFont;
    const juce::Font monospacedFont;

    AppLookAndFeel();

    // The toolkit's default look and feel when it is this application's; otherwise (nothing
    // installed yet, or a foreign one) a process-wide fallback instance, so callers never draw
    // through a wrongly typed object.
    static AppLookAndFeel& get();

    juce::Font getUiFont() const { return uiFont; }
    juce::Font getUiFont(float factor) const;
    juce::Font getMonospacedFont(float factor) const;
    juce::Colour contrastingTextColour(juce::Colour colour) const;
    void styleEditableLabel(juce::Label& label) const;
    static void setUpDocumentWindow(juce::DocumentWindow& window, bool resizable);

    // fillProportion > 0 overlays the left part of an opaque label's box (numeric boxes show
    // their value's place within the slider range so).
    void drawLabel(juce::Graphics& g, juce::Label& label, float fillProportion);
    void drawShadedBox(juce::Graphics& g, bool isMouseOver, bool isButtonDown, juce::Rectangle<int> area,
                       juce::Colour base, float fillProportion, juce::Colour fillColour) const;
    static void drawTriangle(juce::Graphics& g, juce::Colour fill, juce::Colour outline, float x1, float y1, float x2,
                             float y2, float x3, float y3);
    void drawSliderMarker(juce::Graphics& g, bool pointsLeft, int x, int y, int size, bool active,
                          bool highlighted) const;
    // colour null: the accent colour.
    void drawListRowBackground(juce::Graphics& g, int width, int height, bool active, const juce::Colour* colour) const;
    void drawHighlightBox(juce::Graphics& g, juce::Rectangle<int> area, bool active, const juce::Colour* colour) const;
    juce::ColourGradient makeHeaderGradient(float y1, float y2) const;
    static juce::TextLayout layoutTooltipText(const juce::String& text, juce::Colour colour, const juce::Font& font);

    static juce::Font makeInterfaceFont();
    static juce::Font makeFontWithXHeight(const juce::String& typefaceName, float xHeight);
    static juce::Font makeMonospacedFont();
    // Height of the glyph "x" drawn in the font, in pixels.
    static float xHeightOf(const juce::Font& font);

    // Fixed results.
    bool areScrollbarButtonsVisible() override { return true; }
    juce::Font getTextButtonFont(juce::TextButton&, int) override { return uiFont; }
    juce::Font getAlertWindowMessageFont() override { return uiFont; }
    juce::Font getAlertWindowFont() override { return uiFont; }
    juce::Font getPopupMenuFont() override { return uiFont; }
    juce::Font getComboBoxFont(juce::ComboBox&) override { return uiFont; }
    juce::Font getSliderPopupFont(juce::Slider&) override { return uiFont; }
    juce::Font getMenuBarFont(juce::MenuBarComponent&, int, const juce::String&) override;
    juce::Font getLabelFont(juce::Label& label) override;
    int getTabButtonSpaceAroundImage() override { return tabSpaceAroundImage; }
    int getTabButtonOverlap(int) override { return tabOverlap; }
    int getTabButtonBestWidth(juce::TabBarButton& button, int tabDepth) override;
    juce::Rectangle<int> getTabButtonExtraComponentBounds(const juce::TabBarButton& button,
                                                          juce::Rectangle<int>& textArea,
                                                          juce::Component& extraComponent) override;
    int getCallOutBoxBorderSize(const juce::CallOutBox&) override { return 1; }
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                   int& idealWidth, int& idealHeight) override;
    juce::Rectangle<int> getTooltipBounds(const juce::String& tipText, juce::Point<int> screenPos,
                                          juce::Rectangle<int> parentArea) override;
    juce::Point<int> getTooltipSize(const juce::String& tipText);

    // Drawing overrides.
    void drawScrollbarButton(juce::Graphics&, juce::ScrollBar&, int width, int height, int buttonDirection,
                             bool isScrollbarVertical, bool isMouseOverButton, bool isButtonDown) override;
    void drawScrollbar(juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                       int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool isMouseOverButton, bool isButtonDown) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool isMouseOverButton, bool isButtonDown) override;
    void drawTickBox(juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                     bool isEnabled, bool isMouseOverButton, bool isButtonDown) override;
    void drawProgressBar(juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                         const juce::String& textToShow) override;
    void drawTreeviewPlusMinusBox(juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                                  bool isOpen, bool isMouseOver) override;
    void fillTextEditorBackground(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    void drawMenuBarBackground(juce::Graphics&, int width, int height, bool isMouseOverBar,
                               juce::MenuBarComponent&) override;
    void drawMenuBarItem(juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                         bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent&) override;
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                      int buttonH, juce::ComboBox&) override;
    void drawLabel(juce::Graphics& g, juce::Label& label) override { drawLabel(g, label, 0.0f); }
    void drawTooltip(juce::Graphics&, const juce::String& text, int width, int height) override;
    void drawDocumentWindowTitleBar(juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                    int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    void drawGroupComponentOutline(juce::Graphics&, int width, int height, const juce::String& text,
                                   const juce::Justification&, juce::GroupComponent&) override;
    void createTabButtonShape(juce::TabBarButton&, juce::Path&, bool isMouseOver, bool isMouseDown) override;
    void drawTabButton(juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabButtonText(juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void paintToolbarBackground(juce::Graphics&, int width, int height, juce::Toolbar&) override;
    void drawCallOutBoxBackground(juce::CallOutBox&, juce::Graphics&, const juce::Path& path,
                                  juce::Image& cachedImage) override;

    static juce::ColourGradient makeProgressGradient(juce::Colour foreground, float height);

private:
    static constexpr int tabSpaceAroundImage = 3;
    static constexpr int tabOverlap = 16;

    void installColours();
};
