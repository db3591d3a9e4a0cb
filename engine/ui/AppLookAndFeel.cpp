/*
 * Builds the application's JUCE look: two fonts and a palette fixed at construction, and the
 * paint, measure and layout callbacks that JUCE calls for its stock widgets. Colours reach the
 * screen by two routes. Some are registered by id in installColours and looked up while painting,
 * so a component can override them; others are read straight from the palette members and cannot
 * be overridden. Buttons, tick boxes, combo boxes, tree boxes and opaque labels share
 * drawShadedBox, while highlighted rows and menu items share drawHighlightBox. Measuring and
 * drawing callbacks come in pairs whose fonts and margins must stay equal, as with tooltips and
 * tabs.
 */
#include "ui/AppLookAndFeel.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <juce_gui_extra/juce_gui_extra.h>

#include "base/Log.h"

namespace {

using juce::Colour;

// Ids set twice would hide each other; the table reads like the list of assignments it is.
struct ColourEntry
{
    int id;
    Colour colour;
};

// The YIQ contrast rule. The toolkit's own Colour::contrasting has a wrong sign in its Q row,
// so a grey comes back tinted and darker than asked; this keeps the rule with the standard
// coefficients.
Colour contrastingOn(Colour background, Colour target, float minimumContrast)
{
    struct Yiq
    {
        float y, i, q;
        explicit Yiq(Colour c)
            : y(0.299f * c.getFloatRed() + 0.587f * c.getFloatGreen() + 0.114f * c.getFloatBlue()),
              i(0.596f * c.getFloatRed() - 0.274f * c.getFloatGreen() - 0.322f * c.getFloatBlue()),
              q(0.211f * c.getFloatRed() - 0.523f * c.getFloatGreen() + 0.312f * c.getFloatBlue())
        {
        }
    };
    const Yiq ground(background);
    Yiq text(target);
    // A target that already stands out enough is returned untouched, so the conversion to YIQ and
    // back cannot shift it by rounding.
    if (std::abs(ground.y - text.y) >= minimumContrast)
        return target;
    // The two candidates are the lightness one contrast step below and one above the ground, cut
    // off at black and white. With ground 0.3 and contrast 0.7 they are 0 and 1.0; the distances
    // are 0.3 and 0.7, so the lighter one wins.
    const float below = std::max(0.0f, ground.y - minimumContrast);
    const float above = std::min(1.0f, ground.y + minimumContrast);
    // The candidate further from the ground is taken, and a tie goes to the lighter one. On a
    // ground of 0.5 with contrast 0.7 both are 0.5 away, so the text goes to 1.0 and gets less
    // contrast than was asked for.
    text.y = std::abs(below - ground.y) > std::abs(above - ground.y) ? below : above;
    const auto unit = [](float v) { return juce::jlimit(0.0f, 1.0f, v); };
    // A strong tint combined with a new lightness can leave the 0 to 1 range, so each channel is
    // clamped before the colour is built. The alpha of the target is kept.
    return Colour::fromFloatRGBA(unit(text.y + 0.956f * text.i + 0.621f * text.q),
                                 unit(text.y - 0.272f * text.i - 0.647f * text.q),
                                 unit(text.y - 1.106f * text.i + 1.703f * text.q), target.getFloatAlpha());
}

AppLookAndFeel& fallbackInstance()
{
    // Created on the first call and kept until static destruction, so code that calls get() while
    // another look is the default doesn't pay for a new set of fonts and colours each time.
    static const std::unique_ptr<AppLookAndFeel> fallback = std::make_unique<AppLookAndFeel>();
    return *fallback;
}

juce::Path triangle(float x1, float y1, float x2, float y2, float x3, float y3)
{
    juce::Path path;
    path.addTriangle(x1, y1, x2, y2, x3, y3);
    return path;
}

// The vertical header gradient continues in its end colour below y2 by the gradient's nature.
void fillHeader(juce::Graphics& g, const AppLookAndFeel& look, int width, int height)
{
    g.setColour(look.darkBackgroundColour.brighter(0.5f));
    g.fillRect(0, 0, width, 1);
    // The ramp is at most 24 pixels long, so a tall popup menu gets the same header as a title bar
    // instead of a gradient stretched over its whole height. Row 0 is left to the highlight line
    // painted above.
    g.setGradientFill(look.makeHeaderGradient(0.0f, float(std::min(height, 24))));
    g.fillRect(0, 1, width, height - 1);
}

juce::Rectangle<int> withoutRight(juce::Rectangle<int>& r, int amount)
{
    // Shrinks the caller's rectangle in place and returns the strip that was cut off. The menu
    // item code ignores the result and relies on the shrinking alone.
    return r.removeFromRight(std::min(amount, r.getWidth()));
}

} // namespace

// The fonts are built first, in the initialiser list; the colours need the palette members, which
// are ready once the body runs.
AppLookAndFeel::AppLookAndFeel() : uiFont(makeInterfaceFont()), monospacedFont(makeMonospacedFont())
{
    installColours();
}

// Copies the palette into the colour table of the look. The copies are made once, so a palette
// member changed later shows up in code that reads the member directly but not in findColour until
// this runs again. The ids for tooltips and highlighted menu text, which the drawing code also
// looks up, are not listed here and get their values from outside this table.
void AppLookAndFeel::installColours()
{
    using namespace juce;
    const Colour transparent = Colours::transparentBlack;
    const ColourEntry table[] = {
        {ResizableWindow::backgroundColourId, panelColour},
        {ComboBox::textColourId, textColour},
        {PopupMenu::textColourId, textColour},
        {PopupMenu::headerTextColourId, brightColour},
        {PopupMenu::highlightedBackgroundColourId, accentColour},
        {PopupMenu::backgroundColourId, darkBackgroundColour},
        {ColourSelector::backgroundColourId, darkBackgroundColour},
        {ColourSelector::labelTextColourId, textColour},
        {Label::backgroundColourId, transparent},
        {Label::outlineColourId, transparent},
        {Label::textColourId, textColour},
        {labelBoxEdgeColourId, outlineColour},
        {TextEditor::textColourId, textColour},
        {TextEditor::backgroundColourId, darkBackgroundColour},
        {TextEditor::highlightColourId, accentColour},
        {TextEditor::outlineColourId, transparent},
        {TextEditor::focusedOutlineColourId, transparent},
        {CaretComponent::caretColourId, brightColour},
        {ToggleButton::textColourId, textColour},
        {Slider::textBoxOutlineColourId, textColour},
        {Slider::textBoxTextColourId, textColour},
        {Slider::textBoxBackgroundColourId, controlColour},
        {Slider::thumbColourId, brightColour},
        {Slider::trackColourId, darkBackgroundColour},
        {ScrollBar::thumbColourId, panelColour.brighter(0.2f)},
        {ScrollBar::trackColourId, brightColour},
        {ProgressBar::backgroundColourId, darkBackgroundColour},
        {ProgressBar::foregroundColourId, darkBackgroundColour.interpolatedWith(panelColour, 0.6f)},
        {TextButton::textColourOnId, textColour},
        {TextButton::textColourOffId, textColour},
        {TextButton::buttonColourId, controlColour},
        {TextButton::buttonOnColourId, controlColour},
        {AlertWindow::backgroundColourId, darkBackgroundColour},
        {AlertWindow::textColourId, textColour},
        {DocumentWindow::textColourId, textColour},
        {TreeView::dragAndDropIndicatorColourId, accentColour},
        {ListBox::backgroundColourId, darkBackgroundColour},
        {ListBox::textColourId, textColour},
        {DirectoryContentsDisplayComponent::textColourId, textColour},
        {Toolbar::buttonMouseOverBackgroundColourId, brightColour.withAlpha(uint8(5))},
        {Toolbar::buttonMouseDownBackgroundColourId, brightColour.withAlpha(uint8(9))},
        {Toolbar::backgroundColourId, darkBackgroundColour},
        {Toolbar::labelTextColourId, textColour},
        {Toolbar::separatorColourId, textColour.withAlpha(0.5f)},
        {Toolbar::editingModeOutlineColourId, textColour},
        {CodeEditorComponent::backgroundColourId, darkBackgroundColour.darker(0.4f)},
        {CodeEditorComponent::highlightColourId, accentColour},
        {CodeEditorComponent::defaultTextColourId, textColour},
        {CodeEditorComponent::lineNumberBackgroundId, darkBackgroundColour.brighter(0.05f)},
        {CodeEditorComponent::lineNumberTextId, panelColour.brighter(0.25f)},
        {FileChooserDialogBox::titleTextColourId, textColour},
    };
    // Entries are applied from top to bottom, and setColour replaces an earlier value for the same
    // id.
    for (const ColourEntry& entry : table)
        setColour(entry.id, entry.colour);
}

// Returns the default look if it is of this type, and otherwise a shared fallback that is not
// installed as the default. The answer can change when the default look is replaced, so a
// reference kept from before that may point to the fallback, with its own separate colours.
AppLookAndFeel& AppLookAndFeel::get()
{
    if (auto* own = dynamic_cast<AppLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()))
        return *own;
    return fallbackInstance();
}

// The factor is relative to the base height: with the 13 high interface font, 1.15 gives 14.95.
// The stored font isn't changed.
juce::Font AppLookAndFeel::getUiFont(float factor) const
{
    return uiFont.withHeight(uiFont.getHeight() * factor);
}

juce::Font AppLookAndFeel::getMonospacedFont(float factor) const
{
    return monospacedFont.withHeight(monospacedFont.getHeight() * factor);
}

// The contrast is measured against panelColour, so the result suits text on a panel and says
// nothing about other backgrounds.
juce::Colour AppLookAndFeel::contrastingTextColour(juce::Colour colour) const
{
    return contrastingOn(panelColour, colour, 0.7f);
}

// Stores colours in the label itself, where they win over the look. They are copies taken at the
// time of the call, so a label styled earlier doesn't follow a later change of the look's colours.
void AppLookAndFeel::styleEditableLabel(juce::Label& label) const
{
    label.setJustificationType(juce::Justification::centred);
    label.setColour(juce::Label::backgroundColourId, controlColour);
    // The TextEditor ids are set on the label because JUCE hands a label's explicitly set colours
    // to the editor it opens. The outline colour replaces the transparent one from installColours,
    // so an editor inside such a label can show a frame.
    label.setColour(juce::TextEditor::backgroundColourId, findColour(juce::TextEditor::backgroundColourId));
    label.setColour(juce::TextEditor::textColourId, findColour(juce::Label::textColourId));
    label.setColour(juce::TextEditor::focusedOutlineColourId, findColour(juce::Label::textColourId));
}

// With the native title bar the system paints the bar, so drawDocumentWindowTitleBar plays no part
// for such a window. The false leaves out JUCE's resizer in the bottom right corner.
void AppLookAndFeel::setUpDocumentWindow(juce::DocumentWindow& window, bool resizable)
{
    window.setUsingNativeTitleBar(true);
    window.setResizable(resizable, false);
}

juce::Font AppLookAndFeel::makeInterfaceFont()
{
    return juce::Font(13.0f, juce::Font::plain);
}

// Measures the outline of a laid-out letter instead of asking the font for a metric. The result is
// 0 when the typeface yields no outline for the letter, which the caller has to handle.
float AppLookAndFeel::xHeightOf(const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, "x", 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath(outline);
    return outline.getBounds().getHeight();
}

// Glyph outlines scale linearly with font height, so one measurement at height 1 is enough. If the
// letter is 0.45 high there, an x-height of 6 needs a font height of 6 / 0.45, about 13.3.
juce::Font AppLookAndFeel::makeFontWithXHeight(const juce::String& typefaceName, float xHeight)
{
    const juce::Font unit(typefaceName, 1.0f, juce::Font::plain);
    const float unitHeight = xHeightOf(unit);
    // Written as a negated comparison so that a NaN is caught along with zero, either of which
    // would spoil the division. The fallback takes the x-height as half the font height, so 6
    // gives a font height of 12.
    if (!(unitHeight > 0.0f))
        return unit.withHeight(xHeight * 2.0f);
    return unit.withHeight(xHeight / unitHeight);
}

juce::Font AppLookAndFeel::makeMonospacedFont()
{
    // Fixing the x-height instead of the font height keeps the lowercase letters equally tall
    // whichever typeface the platform supplies as its default monospaced font.
    return makeFontWithXHeight(juce::Font::getDefaultMonospacedFontName(), 6.0f);
}

// An opaque background gets the shaded box, which can also show fillProportion as a bar; any other
// background is filled flat with a plain frame, and fillProportion is then ignored.
void AppLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label, float fillProportion)
{
    // The open editor draws the text itself; painting here as well would show the old text behind
    // it.
    if (label.isBeingEdited())
        return;
    const Colour background = label.findColour(juce::Label::backgroundColourId, false);
    // Dimming for a disabled label applies to the text and the plain frame. The shaded box is
    // drawn the same in both states.
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;
    const juce::Rectangle<int> bounds = label.getLocalBounds();
    if (background.isOpaque())
    {
        drawShadedBox(g, false, false, bounds, background, fillProportion, label.findColour(labelBoxEdgeColourId));
    }
    else
    {
        g.fillAll(background);
        g.setColour(label.findColour(juce::Label::outlineColourId).withMultipliedAlpha(alpha));
        g.drawRect(bounds, 1);
    }
    g.setColour(label.findColour(juce::Label::textColourId).withMultipliedAlpha(alpha));
    const juce::Font font = getLabelFont(label);
    g.setFont(font);
    // The number of lines is what fits in the area after the border is taken off: 40 pixels with a
    // 13 high font gives 3. At least one line is allowed, so a label lower than its font still
    // shows text, squeezed if needed.
    const juce::Rectangle<int> area = label.getBorderSize().subtractedFrom(bounds);
    g.drawFittedText(label.getText(), area, label.getJustificationType(),
                     std::max(1, int(float(area.getHeight()) / font.getHeight())), label.getMinimumHorizontalScale());
}

// Draws in three layers: the gradient body, an optional translucent bar over its left part, and
// the outline on top. The order matters, since the bar would otherwise tint the outline.
void AppLookAndFeel::drawShadedBox(juce::Graphics& g, bool isMouseOver, bool isButtonDown, juce::Rectangle<int> area,
                                   juce::Colour base, float fillProportion, juce::Colour fillColour) const
{
    const float halfHeight = float(area.getHeight()) * 0.5f;
    Colour top = base.brighter(0.3f), bottom = base;
    // A pressed box is brighter than a hovered one, and pressing wins when both flags are set. The
    // gradient ends after half the box height and the bottom colour continues from there.
    if (isButtonDown)
        top = base.brighter(0.5f), bottom = base.brighter(0.2f);
    else if (isMouseOver)
        top = base.brighter(0.4f), bottom = base.brighter(0.1f);
    g.setGradientFill(juce::ColourGradient::vertical(top, 0.0f, bottom, halfHeight));

    juce::Path box;
    // The half pixel offset and the size reduced by one put the centre of the 1 pixel outline in
    // the middle of the edge pixels. A box 100 wide at x 0 runs from 0.5 to 99.5, so its outline
    // covers exactly the first and last pixel columns. The size is kept from going negative for
    // empty areas.
    box.addRoundedRectangle(float(area.getX()) + 0.5f, float(area.getY()) + 0.5f,
                            float(std::max(0, area.getWidth() - 1)), float(std::max(0, area.getHeight() - 1)), 3.0f);
    g.fillPath(box);

    // The bar is the same rounded shape seen through a narrower clip, so its left corners follow
    // the box. For an area at x 0 that is 200 wide, 0.25 shows the first 50 pixels. The saved
    // state restores the clip at the end of the block, without which the outline would be cut off
    // too.
    if (fillProportion > 0.0f)
    {
        const int filled = int(std::floor(float(area.getWidth()) * fillProportion));
        juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(std::min(area.getX(), filled), area.getY(), std::max(0, filled - area.getX()),
                           area.getHeight());
        g.setColour(fillColour.withAlpha(0.4f));
        g.fillPath(box);
    }
    // The outline takes over the alpha of the base colour, so a translucent box such as the one in
    // the tree view gets an equally faint edge.
    g.setColour(outlineColour.withAlpha(base.getAlpha()));
    g.strokePath(box, juce::PathStrokeType(1.0f));
}

void AppLookAndFeel::drawTriangle(juce::Graphics& g, juce::Colour fill, juce::Colour outline, float x1, float y1,
                                  float x2, float y2, float x3, float y3)
{
    const juce::Path path = triangle(x1, y1, x2, y2, x3, y3);
    g.setColour(fill);
    g.fillPath(path);
    // Callers pass a fully transparent outline to get a plain filled triangle.
    if (outline.getAlpha() != 0)
    {
        g.setColour(outline);
        g.strokePath(path, juce::PathStrokeType(0.3f));
    }
}

void AppLookAndFeel::drawSliderMarker(juce::Graphics& g, bool pointsLeft, int x, int y, int size, bool active,
                                      bool highlighted) const
{
    // The half pixel puts the marker on the centre of pixel (x, y). When pointsLeft is false the
    // marker points up. For x 10, y 20 and size 5 the tip is at (5.5, 20.5) pointing left or at
    // (10.5, 15.5) pointing up, and the middle of the base is at (10.5, 20.5) both times.
    const float cx = float(x) + 0.5f, cy = float(y) + 0.5f, s = float(size);
    const juce::Path path = pointsLeft ? triangle(cx - s, cy, cx, cy + s, cx, cy - s)
                                       : triangle(cx, cy - s, cx - s, cy, cx + s, cy);
    // Red has a lightness of about 0.3, so it keeps its plain form only on a nearly white panel;
    // elsewhere contrastingOn makes it darker or lighter until it stands out.
    Colour fill = highlighted ? contrastingOn(panelColour, Colour(0xffff0000), 0.7f) : textColour;
    if (!active)
        fill = fill.withAlpha(0.8f);
    g.setColour(fill);
    g.fillPath(path);
    g.setColour(darkBackgroundColour.withAlpha(active ? 1.0f : 0.8f));
    g.strokePath(path, juce::PathStrokeType(highlighted ? 1.0f : 0.5f));
}

void AppLookAndFeel::drawListRowBackground(juce::Graphics& g, int width, int height, bool active,
                                           const juce::Colour* colour) const
{
    // Leaves a margin of one pixel on every side, and rows smaller than that end up with an empty
    // box instead of a negative size.
    drawHighlightBox(g, {1, 1, std::max(0, width - 2), std::max(0, height - 2)}, active, colour);
}

void AppLookAndFeel::drawHighlightBox(juce::Graphics& g, juce::Rectangle<int> area, bool active,
                                      const juce::Colour* colour) const
{
    // An explicit colour wins over the active flag. Without one, an inactive box gets a grey of
    // the same HSB brightness as the accent colour: an accent of (0.2, 0.4, 0.8) becomes grey 0.8.
    Colour c = accentColour;
    if (colour != nullptr)
        c = *colour;
    else if (!active)
        c = Colour::greyLevel(accentColour.getBrightness());
    g.setColour(c);
    // The flat fill covers the whole area first; the bright top line and the gloss are then
    // painted over parts of it, so the lower half keeps the plain colour.
    g.fillRect(area);
    juce::Rectangle<int> rest = area;
    g.setColour(c.brighter(0.6f));
    // Cuts the top row off rest, so the gloss below starts under the line. An area of height 0
    // gives a strip of height 0.
    g.fillRect(rest.removeFromTop(std::min(area.getHeight(), 1)));
    g.setGradientFill(juce::ColourGradient::vertical(c.brighter(0.321f), 0.0f, c.brighter(0.086f),
                                                     float(rest.getHeight())));
    // Only the upper half of what remains gets the gradient. In a box 21 high that is one bright
    // row, 10 rows of gloss and 10 flat rows.
    g.fillRect(rest.withHeight(int(float(rest.getHeight()) * 0.5f)));
}

juce::ColourGradient AppLookAndFeel::makeHeaderGradient(float y1, float y2) const
{
    juce::ColourGradient gradient(darkBackgroundColour.brighter(0.3f), 0.0f, y1, darkBackgroundColour, 0.0f, y2, false);
    // The two stops lie so close together that they read as an edge, not a ramp. Over 24 pixels
    // they fall at about 11.8 and 12.2, so the upper half fades and the lower half is flat.
    gradient.addColour(0.49, darkBackgroundColour.brighter(0.1f));
    gradient.addColour(0.51, darkBackgroundColour);
    return gradient;
}

// Shared by the measuring and the drawing of tooltips, so both break the text at the same places.
// Lines are at most 400 wide, and balancing them avoids a long line followed by a single word.
juce::TextLayout AppLookAndFeel::layoutTooltipText(const juce::String& text, juce::Colour colour,
                                                   const juce::Font& font)
{
    juce::AttributedString attributed;
    attributed.setJustification(juce::Justification::left);
    attributed.append(text, font, colour);
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths(attributed, 400.0f);
    return layout;
}

juce::Font AppLookAndFeel::getMenuBarFont(juce::MenuBarComponent&, int, const juce::String&)
{
    return getUiFont(1.15f);
}

juce::Font AppLookAndFeel::getLabelFont(juce::Label& label)
{
    // Only the style, such as bold or italic, is taken from the label's own font. Its typeface and
    // height are ignored, so setting a larger font on a label has no effect here.
    return uiFont.withStyle(label.getFont().getStyleFlags());
}

int AppLookAndFeel::getTabButtonBestWidth(juce::TabBarButton& button, int)
{
    // Must use the same font factor and trimming as drawTabButtonText, or the text would be
    // measured differently from how it is drawn. The extra width makes room for the slanted edge
    // and the inset of createTabButtonShape on both sides.
    const juce::Font font = getUiFont(1.05f);
    return int(font.getStringWidthFloat(button.getButtonText().trim()) + 0.4f * font.getHeight() +
               float(2 * tabOverlap + 2 * tabSpaceAroundImage));
}

juce::Rectangle<int> AppLookAndFeel::getTabButtonExtraComponentBounds(const juce::TabBarButton& button,
                                                                      juce::Rectangle<int>&, juce::Component&)
{
    // A square that starts 3 pixels in and ends at the bottom edge: a button 24 high gives 21 by
    // 21. The text area passed by reference is left as it is, so the text doesn't move aside for
    // the extra component.
    const int h = button.getHeight();
    return {3, 3, h - 3, h - 3};
}

void AppLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int, int& idealWidth,
                                               int& idealHeight)
{
    // The suggested standard item height is ignored in both cases; separators are 8 high and items
    // 18.
    if (isSeparator)
    {
        idealWidth = 40;
        idealHeight = 8;
        return;
    }
    const juce::Font font = getPopupMenuFont();
    // Uses the font that drawPopupMenuItem starts from. A font height of 10 and a text 50 wide
    // give 12 + 50 + 20 = 82.
    idealWidth = int(std::floor(1.2f * font.getHeight() + font.getStringWidthFloat(text) + 20.0f));
    idealHeight = 18;
}

juce::Point<int> AppLookAndFeel::getTooltipSize(const juce::String& tipText)
{
    // Colour doesn't influence the layout, so any will do here. The added 14 and 6 are twice the
    // margins of 7 and 3 that drawTooltip leaves; change them together or the text will not fit
    // its window.
    const juce::TextLayout layout = layoutTooltipText(tipText, juce::Colours::black, uiFont);
    return {int(layout.getWidth() + 14.0f), int(layout.getHeight() + 6.0f)};
}

juce::Rectangle<int> AppLookAndFeel::getTooltipBounds(const juce::String& tipText, juce::Point<int> screenPos,
                                                      juce::Rectangle<int> parentArea)
{
    const juce::Point<int> size = getTooltipSize(tipText);
    // The tip opens towards the centre of the parent area. With an area from 0 to 1000, a pointer
    // at 800 and a tip 200 wide, x is 588 and the tip ends 12 short of the pointer; in the left
    // half it starts 24 to the right of it. The vertical axis works the same way with a gap of 6.
    const int x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (size.x + 12) : screenPos.x + 24;
    const int y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (size.y + 6) : screenPos.y + 6;
    // A tip that still sticks out is moved back into the parent area.
    return juce::Rectangle<int>(x, y, size.x, size.y).constrainedWithin(parentArea);
}

void AppLookAndFeel::drawScrollbarButton(juce::Graphics& g, juce::ScrollBar&, int width, int height,
                                         int buttonDirection, bool isScrollbarVertical, bool isMouseOverButton,
                                         bool isButtonDown)
{
    // One triangle per direction, tip first, in fractions of the button size. The rows point up,
    // right, down and left, in the order of buttonDirection.
    static const float corners[4][6] = {{0.5f, 0.2f, 0.1f, 0.7f, 0.9f, 0.7f},
                                        {0.8f, 0.5f, 0.3f, 0.1f, 0.3f, 0.9f},
                                        {0.5f, 0.8f, 0.1f, 0.3f, 0.9f, 0.3f},
                                        {0.2f, 0.5f, 0.7f, 0.1f, 0.7f, 0.9f}};
    // The axis across the bar is 2 pixels shorter, the same allowance drawScrollbar makes, so
    // arrows and track line up.
    const float w = float(isScrollbarVertical ? width - 2 : width);
    const float h = float(isScrollbarVertical ? height : height - 2);
    // An unexpected direction is clamped to a valid row, which keeps the table access in range.
    const float* c = corners[juce::jlimit(0, 3, buttonDirection)];
    const juce::Path arrow = triangle(c[0] * w, c[1] * h, c[2] * w, c[3] * h, c[4] * w, c[5] * h);
    g.setColour(brightColour.withAlpha(isButtonDown ? 0.5f : isMouseOverButton ? 0.8f : 1.0f));
    g.fillPath(arrow);
    g.setColour(darkBackgroundColour.withAlpha(0.5f));
    g.strokePath(arrow, juce::PathStrokeType(0.5f));
}

void AppLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                   bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                                   bool isMouseDown)
{
    // A thumb size of zero leaves the whole bar empty, track included.
    if (thumbSize == 0)
        return;
    const Colour thumbColour = bar.findColour(juce::ScrollBar::thumbColourId);
    const Colour trackColour = bar.findColour(juce::ScrollBar::trackColourId);
    const bool active = isMouseOver || isMouseDown;

    juce::Rectangle<int> track, thumb;
    if (isScrollbarVertical)
    {
        // The track is a thin groove behind a wider thumb. For a width of 16 the inset is round(14
        // * 0.35) = 5, which leaves a groove 4 wide at x + 5, while the thumb is 12 wide at x + 1.
        const int inset = juce::roundToInt(float(width - 2) * 0.35f);
        track = {x + inset, y, std::max(0, width - 2 - 2 * inset), std::max(0, height)};
        thumb = {x + 1, thumbStartPosition, width - 4, thumbSize};
    }
    else
    {
        const int inset = juce::roundToInt(float(height - 2) * 0.35f);
        track = {x, y + inset, std::max(0, width), std::max(0, height - 2 - 2 * inset)};
        thumb = {thumbStartPosition, y + 1, thumbSize, height - 4};
    }
    // The track colour is bright but used at a very low alpha, so it tints whatever lies behind
    // the bar. Hovering or dragging raises the alpha.
    g.setColour(trackColour.withAlpha(active ? 0.15f : 0.07f));
    g.fillRect(track);

    g.setColour(thumbColour);
    // The fill is inset by half a pixel and so covers the edge pixels only partly; the translucent
    // frame drawn next goes over them.
    g.fillRect(juce::Rectangle<float>(float(thumb.getX()) + 0.5f, float(thumb.getY()) + 0.5f,
                                      float(std::max(0, thumb.getWidth() - 1)),
                                      float(std::max(0, thumb.getHeight() - 1))));
    g.setColour(outlineColour.withAlpha(active ? 0.4f : 0.25f));
    g.drawRect(thumb, 1);

    // The grip lines need about 10 pixels along the thumb, so short thumbs go without them.
    if (thumbSize <= 16)
        return;
    const int centre = thumbStartPosition + thumbSize / 2;
    const float across = float(isScrollbarVertical ? width - 2 : height - 2);
    const float origin = float(isScrollbarVertical ? x : y);
    // Three grooves spaced 4 pixels apart, each a dark line with a light one directly before it.
    // With the centre at 100 they fall on 104 and 103, 100 and 99, and 96 and 95. Each line covers
    // the middle 60 percent of the thickness.
    for (int n = 1; n >= -1; --n)
        for (const auto& [offset, colour] : {std::pair<int, Colour>{0, thumbColour.darker(0.1f)},
                                             std::pair<int, Colour>{-1, thumbColour.brighter(0.1f)}})
        {
            const float at = float(centre + 4 * n + offset);
            g.setColour(colour);
            if (isScrollbarVertical)
                g.fillRect(juce::Rectangle<float>(origin + 0.2f * across, at, 0.6f * across, 1.0f));
            else
                g.fillRect(juce::Rectangle<float>(at, origin + 0.2f * across, 1.0f, 0.6f * across));
        }
}

void AppLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                          const juce::Colour& backgroundColour, bool isMouseOverButton,
                                          bool isButtonDown)
{
    // With a fill proportion of 0 the last colour isn't used.
    drawShadedBox(g, isMouseOverButton || button.isMouseOver(), isButtonDown, button.getLocalBounds(),
                  backgroundColour, 0.0f, juce::Colours::transparentBlack);
}

void AppLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                 bool ticked, bool isEnabled, bool isMouseOverButton, bool isButtonDown)
{
    // The box grows to whole pixels so that the outline of drawShadedBox stays sharp; the tick
    // below is placed with the original float coordinates.
    const juce::Rectangle<int> box = juce::Rectangle<float>(x, y, w, h).getSmallestIntegerContainer();
    drawShadedBox(g, isMouseOverButton || component.isMouseOver(), isButtonDown, box, controlColour, 0.0f,
                  juce::Colours::transparentBlack);
    if (!ticked)
        return;
    juce::Path tick = getTickShape(h - 2.0f);
    const juce::Rectangle<float> area(x + 1.0f, y + 1.0f, std::max(0.0f, w - 2.0f), std::max(0.0f, h - 2.0f));
    g.setColour(brightColour.withAlpha(isEnabled ? 1.0f : 0.5f));
    // The transform fits the tick into the area and keeps its proportions, so the size requested
    // from getTickShape doesn't decide the size on screen.
    g.fillPath(tick, tick.getTransformToScaleToFit(area, true));
    // Puts the fill back to full opacity, so the half alpha of a disabled tick doesn't carry over
    // to what the caller draws next with the same context.
    g.setOpacity(1.0f);
}

void AppLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool isMouseOverButton,
                                      bool isButtonDown)
{
    const int height = button.getHeight();
    // The box is at most 18 high and is centred vertically: a button 24 high gets it at y 3. The
    // text starts 5 pixels after the box and stops 2 pixels before the right edge.
    const int tick = std::min(height, 18);
    drawTickBox(g, button, 0.0f, float((height - tick) / 2), float(tick), float(tick), button.getToggleState(),
                button.isEnabled(), isMouseOverButton, isButtonDown);
    g.setColour(button.findColour(juce::ToggleButton::textColourId));
    g.setFont(uiFont);
    // Has to come after setColour, which would reset the opacity.
    if (!button.isEnabled())
        g.setOpacity(0.5f);
    g.drawFittedText(button.getButtonText(), tick + 5, 0, button.getWidth() - tick - 7, height,
                     juce::Justification::centredLeft, 1, 0.7f);
}

// Fades from slightly brighter to slightly darker with an almost flat middle between 0.3 and 0.7.
// Both the normal bar and the striped one use it, so they match.
juce::ColourGradient AppLookAndFeel::makeProgressGradient(juce::Colour foreground, float height)
{
    juce::ColourGradient gradient(foreground.brighter(0.1f), 0.0f, 0.0f, foreground.darker(0.1f), 0.0f, height, false);
    gradient.addColour(0.3, foreground.brighter(0.03f));
    gradient.addColour(0.7, foreground.darker(0.03f));
    return gradient;
}

void AppLookAndFeel::drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                     double progress, const juce::String& textToShow)
{
    juce::Path outline;
    outline.addRoundedRectangle(0.5f, 0.5f, float(width - 1), float(height - 1), 3.0f);
    g.setColour(bar.findColour(juce::ProgressBar::backgroundColourId));
    g.fillPath(outline);
    const Colour foreground = bar.findColour(juce::ProgressBar::foregroundColourId);

    // Values from 0 up to but not including 1 draw a bar. Everything else, such as a negative
    // value, 1.0 itself or a NaN, falls through to the moving stripes.
    if (progress >= 0.0 && progress < 1.0)
    {
        juce::Graphics::ScopedSaveState saved(g);
        // Clips inside the 1 pixel edge and fills the full outline, so the bar follows the rounded
        // corners. A width of 202 at 0.5 shows 100 pixels.
        g.reduceClipRegion(1, 1, int(double(width - 2) * progress), height - 2);
        g.setGradientFill(makeProgressGradient(foreground, float(height)));
        g.fillPath(outline);
    }
    else
    {
        // One period of the pattern, at least 1 so that the remainder below never divides by zero.
        // A bar 20 high has a period of 38.
        const int stripe = std::max(1, 2 * height - 2);
        // The clock moves the pattern one pixel to the left every 25 ms, so a period of 38 repeats
        // after 950 ms. The position comes from the time and not from a counter, so the speed
        // doesn't depend on how often the bar is repainted.
        const int start = -int((juce::Time::getMillisecondCounter() / 25) % juce::uint32(stripe));
        juce::Path stripes;
        // Each band leans to the right and is half a period wide. Starting at or before 0 and
        // running past the tile's right edge fills both ends; since the tile is exactly one period
        // wide, copies of it join without a seam.
        for (int x = start; x < 2 * stripe; x += stripe)
            stripes.addQuadrilateral(float(x), 1.0f, float(x) + float(stripe) * 0.5f, 0.0f, float(x),
                                     float(height - 1), float(x) - float(stripe) * 0.5f, float(height));
        juce::Image tile(juce::Image::ARGB, stripe, std::max(1, height), true);
        {
            // The inner block ends the life of this context, so drawing into the tile is finished
            // before the tile is used as a fill.
            juce::Graphics tileGraphics(tile);
            tileGraphics.setGradientFill(makeProgressGradient(foreground, float(height)));
            tileGraphics.fillPath(stripes);
        }
        g.setTiledImageFill(tile, 0, 0, 0.85f);
        g.fillPath(outline);
    }

    if (textToShow.isNotEmpty())
    {
        // The text colour is looked up under the Label id, so changing that id for the bar or the
        // look recolours this text as well.
        g.setColour(bar.findColour(juce::Label::textColourId).withAlpha(0.9f));
        g.setFont(uiFont);
        g.drawText(textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
    g.setColour(outlineColour);
    g.strokePath(outline, juce::PathStrokeType(1.0f));
}

void AppLookAndFeel::drawTreeviewPlusMinusBox(juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour,
                                              bool isOpen, bool isMouseOver)
{
    const int d = int(std::floor(std::min(area.getWidth(), area.getHeight()) * 0.65f)) | 1;
    const int x = int(area.getX() + (area.getWidth() - float(d)) / 2.0f);
    const int y = int(area.getY() + (area.getHeight() - float(d)) / 2.0f);
    drawShadedBox(g, isMouseOver, false, {x, y, d, d}, controlColour.withAlpha(0.4f), 0.0f,
                  juce::Colours::transparentBlack);
    const int bar = d / 2;
    g.setColour(textColour.withAlpha(0.7f));
    g.fillRect(x + (d - bar) / 2, y + d / 2, bar, 1);
    // The horizontal line alone is a minus for an open node; a closed one gets the vertical line
    // too and becomes a plus.
    if (!isOpen)
        g.fillRect(x + d / 2, y + (d - bar) / 2, 1, bar);
}

void AppLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int, int, juce::TextEditor& editor)
{
    g.fillAll(editor.findColour(juce::TextEditor::backgroundColourId));
}

void AppLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // installColours makes both outline colours transparent, so a frame shows only where a
    // component or its owner sets its own, as styleEditableLabel does.
    g.setColour(editor.findColour(editor.isMouseOver() ? juce::TextEditor::focusedOutlineColourId
                                                       : juce::TextEditor::outlineColourId));
    g.drawRect(0, 0, width, height, 1);
}

void AppLookAndFeel::drawComboBox(juce::Graphics& g, int, int, bool isButtonDown, int buttonX, int buttonY,
                                  int buttonW, int buttonH, juce::ComboBox& box)
{
    // The body comes from controlColour directly, so a background colour set on the combo box has
    // no effect here.
    drawShadedBox(g, box.isMouseOver(), isButtonDown, box.getLocalBounds(), controlColour, 0.0f,
                  juce::Colours::transparentBlack);
    if (!box.isEnabled())
        return;
    const float bx = float(buttonX), by = float(buttonY), bw = float(buttonW), bh = float(buttonH);
    // A triangle pointing down in the lower part of the button area. In a button of 20 by 20 the
    // tip is at (10, 17) and the base runs from x 4 to 16 at y 11.
    drawTriangle(g, brightColour.withAlpha(isButtonDown ? 1.0f : 0.7f), juce::Colours::transparentBlack,
                 bx + 0.5f * bw, by + 0.85f * bh, bx + 0.8f * bw, by + 0.55f * bh, bx + 0.2f * bw, by + 0.55f * bh);
}

void AppLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    fillHeader(g, *this, width, height);
}

// Works by cutting pieces off r: the icon column on the left, then the arrow and a margin on the
// right. The text and the shortcut share what remains, so the cuts must come before them.
void AppLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                       bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                       const juce::String& text, const juce::String& shortcutKeyText,
                                       const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        // The line is inset by 5 on each side, and an item too narrow for that gets a width of 0.
        const juce::Rectangle<int> r(area.getX() + 5, area.getY(), area.getWidth() >= 11 ? area.getWidth() - 10 : 0,
                                     area.getHeight());
        // A dark row with a light row below it looks engraved. In a separator 8 high they are at
        // offsets 3 and 4.
        const int lineY = r.getY() + std::min(r.getHeight(), r.getHeight() / 2 - 1);
        g.setColour(Colour(0x33000000));
        g.fillRect(r.getX(), lineY, r.getWidth(), 1);
        g.setColour(Colour(0x66ffffff));
        g.fillRect(r.getX(), lineY + 1, r.getWidth(), 1);
        return;
    }

    juce::Rectangle<int> r = area.reduced(1);
    Colour colour = textColourToUse != nullptr ? *textColourToUse : findColour(juce::PopupMenu::textColourId);
    // Highlighting replaces the text colour, even one passed in by the caller, since that colour
    // was not chosen for the highlight background.
    if (isHighlighted)
    {
        const Colour highlight = findColour(juce::PopupMenu::highlightedBackgroundColourId);
        drawHighlightBox(g, r, true, &highlight);
        colour = findColour(juce::PopupMenu::highlightedTextColourId);
    }
    g.setColour(colour);
    // Must follow setColour, which sets the opacity anew. Text, tick and arrow all use this fill
    // and fade together.
    if (!isActive)
        g.setOpacity(0.3f);

    juce::Font font = getPopupMenuFont();
    // The font may take up at most 1 / 1.3 of the item height: 18 pixels allow about 13.8. Smaller
    // fonts are kept as they are.
    const float maxFontHeight = float(area.getHeight()) / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight(maxFontHeight);
    g.setFont(font);

    // The column is reserved even without an icon or tick, so the texts of all items of equal
    // height line up. The mask makes the width even: an item 18 high leaves r 16 high, and 16 * 5
    // / 4 is 20.
    const int iconWidth = std::min((r.getHeight() * 5 / 4) & ~1, r.getWidth());
    const juce::Rectangle<float> iconArea = r.removeFromLeft(iconWidth).toFloat();
    if (icon != nullptr)
    {
        icon->drawWithin(g, iconArea,
                         juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const juce::Path tick = getTickShape(1.0f);
        g.fillPath(tick, tick.getTransformToScaleToFit(iconArea, true));
    }

    if (hasSubMenu)
    {
        const float arrow = font.getAscent() * 0.6f;
        // Cutting the strip off first makes r.getRight() the left edge of the arrow. With an
        // ascent of 10 the strip is 6 wide and the arrow 3.6 wide and 6 high, so it fits.
        withoutRight(r, int(arrow));
        const float x = float(r.getRight());
        const float cy = float(r.getY()) + float(r.getHeight()) / 2.0f;
        g.fillPath(triangle(x, cy - 0.5f * arrow, x, cy + 0.5f * arrow, x + 0.6f * arrow, cy));
    }

    withoutRight(r, 3);
    g.drawFittedText(text, r, juce::Justification::centredLeft, 1, 0.7f);
    if (shortcutKeyText.isNotEmpty())
    {
        // The shortcut is smaller and slightly narrower than the text and sits at the right end of
        // the same rectangle.
        juce::Font shortcutFont = font.withHeight(font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale(0.95f);
        g.setFont(shortcutFont);
        g.drawText(shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void AppLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int, int height, bool, juce::MenuBarComponent&)
{
    juce::ColourGradient gradient(shadowColour.brighter(0.5f), 0.0f, 0.0f, shadowColour.brighter(0.07f), 0.0f,
                                  float(height) / 2.0f, false);
    // The gradient spans the upper half. Just before its end it is still at 0.15 and then drops to
    // 0.07, which shows as an edge in the middle; the lower half stays at the end colour.
    gradient.addColour(0.99, shadowColour.brighter(0.15f));
    g.setGradientFill(gradient);
    g.fillAll();
}

void AppLookAndFeel::drawMenuBarItem(juce::Graphics& g, int width, int height, int itemIndex,
                                     const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen, bool,
                                     juce::MenuBarComponent& bar)
{
    Colour colour = bar.findColour(juce::PopupMenu::textColourId);
    // A disabled bar is tested first, so its items don't light up under the pointer.
    if (!bar.isEnabled())
    {
        colour = colour.withMultipliedAlpha(0.5f);
    }
    else if (isMenuOpen || isMouseOverItem)
    {
        const Colour highlight = bar.findColour(juce::PopupMenu::highlightedBackgroundColourId);
        drawHighlightBox(g, {1, 1, std::max(0, width - 2), std::max(0, height - 2)}, true, &highlight);
        colour = bar.findColour(juce::PopupMenu::highlightedTextColourId);
    }
    g.setColour(colour);
    g.setFont(getMenuBarFont(bar, itemIndex, itemText));
    g.drawFittedText(itemText, 0, 0, width, height, juce::Justification::centred, 1, 0.7f);
}

void AppLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll(findColour(juce::TooltipWindow::backgroundColourId));
    // The 14 and 6 taken off here are those added by getTooltipSize, and the font is the same, so
    // the text wraps as it was measured.
    layoutTooltipText(text, findColour(juce::TooltipWindow::textColourId), uiFont)
        .draw(g, juce::Rectangle<float>(7.0f, 3.0f, float(width - 14), float(height - 6)));
}

void AppLookAndFeel::drawCallOutBoxBackground(juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                              juce::Image& cachedImage)
{
    // The shadow is rendered once into an image that belongs to the caller and is reused on later
    // paints. It keeps the shape of the path it was made from until the caller resets the image to
    // null.
    if (cachedImage.isNull())
    {
        cachedImage = juce::Image(juce::Image::ARGB, std::max(1, box.getWidth()), std::max(1, box.getHeight()), true);
        juce::Graphics shadowGraphics(cachedImage);
        juce::DropShadow(juce::Colours::black.withAlpha(0.7f), 8, {0, 2}).drawForPath(shadowGraphics, path);
    }
    // Drawing an image uses the opacity of the current fill, so an opaque colour is set first to
    // show the shadow at full strength.
    g.setColour(juce::Colours::black);
    g.drawImageAt(cachedImage, 0, 0);
    g.setColour(panelColour);
    g.fillPath(path);
    g.setColour(brightColour.withAlpha(0.2f));
    g.strokePath(path, juce::PathStrokeType(1.0f));
}

void AppLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                                bool drawTitleTextOnLeft)
{
    fillHeader(g, *this, w, h);
    juce::Rectangle<int> titleArea(titleSpaceX, 0, titleSpaceW, h);
    if (icon != nullptr)
    {
        // The icon gets a square as wide as the bar is high, limited to the title space, and the
        // title then uses only what is left beside it.
        const int size = std::min(h, titleSpaceW);
        g.drawImageWithin(*icon, titleSpaceX, 0, size, h,
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, false);
        titleArea.removeFromLeft(size);
    }
    g.setColour(findColour(juce::DocumentWindow::textColourId));
    g.setFont(getUiFont(1.15f));
    g.drawText(window.getName(), titleArea,
               drawTitleTextOnLeft ? juce::Justification::centredLeft : juce::Justification::centred, true);
}

void AppLookAndFeel::drawGroupComponentOutline(juce::Graphics& g, int width, int height, const juce::String& text,
                                               const juce::Justification&, juce::GroupComponent&)
{
    const juce::Font font = getUiFont(1.05f);
    // Limited to the component's width so that a long title is squeezed by drawFittedText instead
    // of running out of the frame.
    const float textWidth = text.isEmpty() ? 0.0f : std::min(font.getStringWidthFloat(text) + 1.0f, float(width - 2));
    // The top line runs 3 pixels above the baseline, at the level of the letters, so the title
    // sits within the line. The other values place the frame 3 pixels inside the component with
    // corners 10 in diameter.
    const float top = float(int(font.getAscent() - 3.0f));
    const float right = float(width - 13), bottom = float(height - 13), left = 3.0f, d = 10.0f;
    const float pi = juce::MathConstants<float>::pi;

    juce::Path outline;
    if (text.isEmpty())
    {
        // Without a title the frame is a closed shape; the open path below would leave a gap at
        // the top left.
        outline.addRoundedRectangle(left, top, right + d - left, bottom + d - top, d / 2.0f);
    }
    else
    {
        // The path starts right of the title, runs clockwise round the four corners and ends left
        // of the title. With a title 40 wide the gap reaches from x 11 to 54. addArc joins each
        // corner to the previous point with a straight line, and its angles count clockwise from
        // the top.
        outline.startNewSubPath(14.0f + textWidth, top);
        outline.addArc(right, top, d, d, 0.0f, pi / 2.0f);
        outline.addArc(right, bottom, d, d, pi / 2.0f, pi);
        outline.addArc(left, bottom, d, d, pi, 1.5f * pi);
        outline.addArc(left, top, d, d, 1.5f * pi, 2.0f * pi);
        outline.lineTo(11.0f, top);
    }
    g.setColour(textColour.withAlpha(0.6f));
    g.strokePath(outline, juce::PathStrokeType(1.0f));

    g.setColour(textColour.withAlpha(0.85f));
    g.setFont(font);
    g.drawFittedText(text, 11, 0, int(std::ceil(textWidth + 11.0f)) - 11, int(std::ceil(font.getAscent())),
                     juce::Justification::centred, 1, 0.7f);
}

void AppLookAndFeel::createTabButtonShape(juce::TabBarButton& button, juce::Path& path, bool, bool)
{
    const float w = float(button.getWidth()), h = float(button.getHeight());
    if (button.getTabbedButtonBar().getOrientation() != juce::TabbedButtonBar::TabsAtTop)
    {
        path.addRectangle(button.getLocalBounds().toFloat());
        reportError("TODO: implementation missing (%s)",
                    "virtual void AppLookAndFeel::createTabButtonShape(juce::TabBarButton &, juce::Path &, bool, bool)");
        return;
    }
    const float inset = float(tabSpaceAroundImage), overlap = float(tabOverlap);
    juce::Path shape;
    // The left edge is upright and the right one slants outwards by tabOverlap on its way down.
    // The base goes one pixel beyond the button on both sides and below, so its stroke falls
    // outside the visible area and the tab looks open towards its content.
    shape.startNewSubPath(inset, h);
    shape.lineTo(inset, inset);
    shape.lineTo(w - overlap - inset, inset);
    shape.lineTo(w - inset, h);
    shape.lineTo(w + 1.0f, h + 1.0f);
    shape.lineTo(-1.0f, h + 1.0f);
    shape.closeSubPath();
    // Assigns to the path, replacing anything the caller had in it.
    path = shape.createPathWithRoundedCorners(3.0f);
}

void AppLookAndFeel::drawTabButton(juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    juce::Path shape;
    createTabButtonShape(button, shape, isMouseOver, isMouseDown);
    const Colour background = button.getTabBackgroundColour();
    // The front tab keeps its own colour and the others are made brighter, which sets them apart.
    g.setColour(button.isFrontTab() ? background : background.brighter(0.3f));
    g.fillPath(shape);
    g.setColour(outlineColour.withAlpha(0.5f));
    g.strokePath(shape, juce::PathStrokeType(1.0f));
    drawTabButtonText(button, g, isMouseOver, isMouseDown);
}

void AppLookAndFeel::drawTabButtonText(juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver,
                                       bool isMouseDown)
{
    const juce::Rectangle<float> area = button.getTextArea().toFloat();
    // Length runs along the text and depth across its lines. For tabs at the side they are
    // swapped, because the text is turned by 90 degrees.
    float length = area.getWidth(), depth = area.getHeight();
    const float pi = juce::MathConstants<float>::pi;
    juce::AffineTransform transform;
    switch (button.getTabbedButtonBar().getOrientation())
    {
    case juce::TabbedButtonBar::TabsAtLeft:
        std::swap(length, depth);
        // Text starts at the bottom left corner and reads upwards. For an area at (2, 10) that is
        // 20 wide and 80 high, it starts at (2, 90) and a length of 80 ends at (2, 10).
        transform = juce::AffineTransform::rotation(-pi / 2.0f).translated(area.getX(), area.getBottom());
        break;
    case juce::TabbedButtonBar::TabsAtRight:
        std::swap(length, depth);
        // The opposite turn: text starts at the top right corner and reads downwards.
        transform = juce::AffineTransform::rotation(pi / 2.0f).translated(area.getRight(), area.getY());
        break;
    default:
        transform = juce::AffineTransform::translation(area.getX(), area.getY());
        break;
    }
    // The later tests win: hovering makes the text fully opaque, and a disabled button is faint
    // whatever the pointer does.
    float alpha = isMouseDown ? 1.0f : 0.8f;
    if (isMouseOver)
        alpha = 1.0f;
    if (!button.isEnabled())
        alpha = 0.3f;
    g.setColour((button.isFrontTab() ? textColour : outlineColour).withMultipliedAlpha(alpha));
    g.setFont(getUiFont(1.05f));
    // The transform stays in force for the context afterwards, so anything drawn after this call
    // would be turned as well; drawTabButton therefore draws the text last.
    g.addTransform(transform);
    g.drawFittedText(button.getButtonText().trim(), 0, 0, int(length), int(depth), juce::Justification::centred,
                     std::max(1, int(depth / 12.0f)), 0.7f);
}

// Chooses the docked side from the toolbar's orientation and its position in its parent, where up
// to 9 pixels from the top or left counts as being at that edge. The two corners on that side are
// rounded and the opposite side stays square.
void AppLookAndFeel::paintToolbarBackground(juce::Graphics& g, int w, int h, juce::Toolbar& toolbar)
{
    const float fw = float(w), fh = float(h);
    // The corner diameter is 12, or the size of the toolbar if that is smaller, so the arcs can't
    // stick out of a very thin bar.
    const float cw = std::min(fw, 12.0f), ch = std::min(fh, 12.0f);
    const float pi = juce::MathConstants<float>::pi;
    juce::Path outline;
    juce::ColourGradient fill;
    if (!toolbar.isVertical())
    {
        if (toolbar.getY() <= 9)
        {
            // Goes along the square bottom edge, then clockwise over the two round corners at the
            // top; closeSubPath adds the last side. The other three cases follow the same pattern
            // turned to their side.
            outline.startNewSubPath(fw, fh);
            outline.lineTo(0.0f, fh);
            outline.addArc(0.0f, 0.0f, cw, ch, 1.5f * pi, 2.0f * pi);
            outline.addArc(fw - cw, 0.0f, cw, ch, 0.0f, 0.5f * pi);
            fill = makeHeaderGradient(0.0f, fh);
        }
        else
        {
            outline.startNewSubPath(0.0f, 0.0f);
            outline.lineTo(fw, 0.0f);
            outline.addArc(fw - cw, fh - ch, cw, ch, 0.5f * pi, pi);
            outline.addArc(0.0f, fh - ch, cw, ch, pi, 1.5f * pi);
            fill = juce::ColourGradient(darkBackgroundColour, 0.0f, 0.0f, shadowColour.brighter(0.05f), 0.0f, fh, false);
            fill.addColour(0.49, darkBackgroundColour);
            fill.addColour(0.51, darkBackgroundColour.darker(0.1f));
        }
    }
    else if (toolbar.getX() <= 9)
    {
        outline.startNewSubPath(fw, 0.0f);
        outline.lineTo(fw, fh);
        outline.addArc(0.0f, fh - ch, cw, ch, pi, 1.5f * pi);
        outline.addArc(0.0f, 0.0f, cw, ch, 1.5f * pi, 2.0f * pi);
        // For vertical bars the gradient runs across the width: darker at the rounded outer edge
        // and plain from the middle on. The case for the right side mirrors this.
        fill = juce::ColourGradient(darkBackgroundColour.darker(0.15f), 0.0f, 0.0f, darkBackgroundColour, fw, 0.0f,
                                    false);
        fill.addColour(0.5, darkBackgroundColour);
    }
    else
    {
        outline.startNewSubPath(0.0f, fh);
        outline.lineTo(0.0f, 0.0f);
        outline.addArc(fw - cw, 0.0f, cw, ch, 0.0f, 0.5f * pi);
        outline.addArc(fw - cw, fh - ch, cw, ch, 0.5f * pi, pi);
        fill = juce::ColourGradient(darkBackgroundColour, 0.0f, 0.0f, darkBackgroundColour.darker(0.15f), fw, 0.0f,
                                    false);
        fill.addColour(0.5, darkBackgroundColour);
    }
    outline.closeSubPath();
    g.setGradientFill(fill);
    g.fillPath(outline);
}
