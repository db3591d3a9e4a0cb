// Assembles the resource data file "zizuza.dat": draws the interface images, the splash image
// and the material preview textures, builds the material ball mesh and takes the texts and
// scripts from the resources folder, then writes every slot's record in slot order.
#include "base/ResourceData.h"
#include "cuda/standin/ModuleDescriptor.h"

#include <juce_graphics/juce_graphics.h>
#include <tclap/CmdLine.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

// --------------------------------------------------------------------------------------------
// Interface images

enum class Glyph
{
    // A value takes effect through two tables: iconRows gives it a slot and colour, glyphRows
    // gives it a painter. A value with no entry in glyphRows compiles, but drawGlyph then paints
    // nothing and the icon stays fully transparent.
    Generic, Gear, Note, Picture, Camera, LinkIn, LinkOut, Sphere, HalfSphere, HollowSphere, Minus,
    Plus, Copy, NodeBox, Wave, Rays, Environment, Graph, Aperture, BadgeIn, BadgeOut, Sliders, Cube,
    Lock, Unlock, Frame, Magnifier, Eye, Restart, Maximise, Restore, Mesh, Cubes, ArrowUp, ArrowDown,
    Folder, Link, Unlink, Dropper, Keyframe, Cross, Expand, Crosshair, Lines, Tree, Pause, Play, Stop,
    Region, Target, Portal, Glow, Bars, Script, Chip, Layers, Passes, Export, Grid, Save, Dots, Lobe,
    NewPage, Info, Stereo, Checker, Gradient, Curve, PolygonSide, Swatch, Axes, Checkbox, Number,
    List, Text, SaveAs, Book,
};

struct IconRow
{
    // Index into the vector built by assembleSlots, which is not range checked there, so it has to
    // lie between 0 and resourceSlotCount - 1. Two rows with the same slot would compile too, and
    // the later row would replace the picture of the earlier one.
    int slot;
    Glyph glyph;
    // ARGB with alpha in the top byte: 0xff3d7cc9 is opaque, while a value written without the
    // leading ff would be fully transparent.
    juce::uint32 colour;
    // Only the Bars and Grid painters read this. Bars compares it with the bar numbers 0 to 2, so
    // 1 to 3 are the useful values; Grid divides by it and needs at least 1 to show a cell.
    int detail; // bar or grid count, or 0
};

// The shared palette, all opaque ARGB. Some painters take a colour from here directly whatever
// their row says, such as the green plus in newPage, so changing a value can alter icons whose
// rows do not name it.
constexpr juce::uint32 actionBlue = 0xff3d7cc9;
constexpr juce::uint32 renderGreen = 0xff3aa55d;
constexpr juce::uint32 stopRed = 0xffd04a3f;
constexpr juce::uint32 materialOrange = 0xffe08a2e;
constexpr juce::uint32 texturePurple = 0xff8e5cc2;
constexpr juce::uint32 geometryTeal = 0xff2a9d9a;
constexpr juce::uint32 sceneGold = 0xffd9a92b;
constexpr juce::uint32 valueGrey = 0xff6f7a86;
constexpr juce::uint32 scriptBrown = 0xff9a6b3f;
constexpr juce::uint32 emissionYellow = 0xfff2c230;
constexpr juce::uint32 mediumBlue = 0xff5a9fd6;

// Every interface image slot with the picture it shows.
const IconRow iconRows[] = {
    {0, Glyph::Dots, mediumBlue, 0},           {1, Glyph::Crosshair, sceneGold, 0},
    {2, Glyph::Note, sceneGold, 0},            {3, Glyph::Picture, actionBlue, 0},
    {4, Glyph::Camera, sceneGold, 0},          {5, Glyph::Camera, actionBlue, 0},
    {6, Glyph::LinkIn, valueGrey, 0},          {7, Glyph::LinkOut, valueGrey, 0},
    {8, Glyph::LinkIn, geometryTeal, 0},       {9, Glyph::LinkOut, geometryTeal, 0},
    {10, Glyph::Sphere, 0xffc9a27a, 0},        {11, Glyph::Sphere, materialOrange, 0},
    {12, Glyph::Sphere, 0xffb8b8b8, 0},        {13, Glyph::Minus, actionBlue, 0},
    {14, Glyph::Copy, actionBlue, 0},          {15, Glyph::Gear, valueGrey, 0},
    {16, Glyph::NodeBox, actionBlue, 0},       {17, Glyph::Wave, geometryTeal, 0},
    {18, Glyph::Rays, emissionYellow, 0},      {19, Glyph::Rays, 0xfff29a30, 0},
    {20, Glyph::Rays, texturePurple, 0},       {21, Glyph::Environment, sceneGold, 0},
    {22, Glyph::Graph, actionBlue, 0},         {23, Glyph::Aperture, sceneGold, 0},
    {24, Glyph::BadgeOut, stopRed, 0},         {25, Glyph::Sliders, valueGrey, 0},
    {26, Glyph::Cube, geometryTeal, 0},        {27, Glyph::Lock, stopRed, 0},
    {28, Glyph::Frame, actionBlue, 0},         {29, Glyph::Folder, valueGrey, 0},
    {30, Glyph::BadgeIn, renderGreen, 0},      {31, Glyph::Magnifier, valueGrey, 0},
    {32, Glyph::Eye, actionBlue, 0},           {33, Glyph::Restart, actionBlue, 0},
    {34, Glyph::Sphere, materialOrange, 0},    {35, Glyph::Sphere, 0xffe0b04e, 0},
    {36, Glyph::HalfSphere, materialOrange, 0}, {37, Glyph::Sphere, actionBlue, 0},
    {38, Glyph::HollowSphere, materialOrange, 0}, {39, Glyph::Maximise, actionBlue, 0},
    {40, Glyph::Mesh, geometryTeal, 0},        {41, Glyph::Cubes, geometryTeal, 0},
    {42, Glyph::Mesh, actionBlue, 0},          {43, Glyph::Plus, valueGrey, 0},
    {44, Glyph::Minus, valueGrey, 0},          {45, Glyph::ArrowUp, valueGrey, 0},
    {46, Glyph::ArrowDown, valueGrey, 0},      {47, Glyph::Folder, valueGrey, 0},
    {48, Glyph::Restart, valueGrey, 0},        {49, Glyph::Link, valueGrey, 0},
    {50, Glyph::Unlink, valueGrey, 0},         {52, Glyph::Dropper, valueGrey, 0},
    {53, Glyph::Keyframe, sceneGold, 0},       {54, Glyph::Cross, stopRed, 0},
    {55, Glyph::NodeBox, valueGrey, 0},        {56, Glyph::Expand, valueGrey, 0},
    {57, Glyph::Restore, actionBlue, 0},       {58, Glyph::Crosshair, materialOrange, 0},
    {59, Glyph::Crosshair, sceneGold, 0},      {60, Glyph::Crosshair, stopRed, 0},
    {61, Glyph::Crosshair, 0xffffffff, 0},     {62, Glyph::Crosshair, geometryTeal, 0},
    {63, Glyph::Crosshair, actionBlue, 0},     {64, Glyph::Generic, valueGrey, 0},
    {65, Glyph::Lines, actionBlue, 0},         {66, Glyph::Layers, geometryTeal, 0},
    {67, Glyph::Frame, valueGrey, 0},          {68, Glyph::Checker, valueGrey, 0},
    {71, Glyph::Tree, actionBlue, 0},          {72, Glyph::Pause, actionBlue, 0},
    {73, Glyph::Crosshair, sceneGold, 0},      {74, Glyph::Dropper, materialOrange, 0},
    {75, Glyph::Dropper, geometryTeal, 0},     {76, Glyph::Region, actionBlue, 0},
    {77, Glyph::Target, stopRed, 0},           {78, Glyph::Dropper, 0xffdddddd, 0},
    {79, Glyph::Play, renderGreen, 0},         {80, Glyph::Portal, sceneGold, 0},
    {81, Glyph::Glow, sceneGold, 0},           {82, Glyph::Bars, stopRed, 3},
    {83, Glyph::Bars, renderGreen, 1},         {84, Glyph::Bars, sceneGold, 2},
    {85, Glyph::Target, actionBlue, 0},        {86, Glyph::Script, scriptBrown, 0},
    {87, Glyph::NodeBox, valueGrey, 0},        {88, Glyph::Chip, sceneGold, 0},
    {89, Glyph::Target, sceneGold, 0},         {90, Glyph::Target, actionBlue, 0},
    {91, Glyph::Layers, sceneGold, 0},         {92, Glyph::Passes, sceneGold, 0},
    {93, Glyph::Export, actionBlue, 0},        {94, Glyph::Restart, renderGreen, 0},
    {95, Glyph::Sphere, valueGrey, 0},         {96, Glyph::Grid, actionBlue, 1},
    {97, Glyph::Grid, actionBlue, 2},          {98, Glyph::Grid, actionBlue, 4},
    {99, Glyph::Save, actionBlue, 0},          {102, Glyph::Dots, 0xff8fb8de, 0},
    {103, Glyph::Lobe, mediumBlue, 0},
    // The script editor's toolbar: browse the API, inspect scripts, new, open, save, save as, copy.
    {104, Glyph::Book, scriptBrown, 0},        {105, Glyph::Magnifier, scriptBrown, 0},
    {106, Glyph::NewPage, scriptBrown, 0},     {107, Glyph::Folder, scriptBrown, 0},
    {108, Glyph::Save, scriptBrown, 0},        {109, Glyph::SaveAs, scriptBrown, 0},
    {110, Glyph::Copy, scriptBrown, 0},
    {111, Glyph::Script, scriptBrown, 0},      {112, Glyph::Camera, renderGreen, 0},
    {116, Glyph::Stereo, stopRed, 0},          {117, Glyph::Stop, stopRed, 0},
    {118, Glyph::Picture, 0xffaaaaaa, 0},      {119, Glyph::Picture, valueGrey, 0},
    {120, Glyph::Picture, texturePurple, 0},   {121, Glyph::Gradient, texturePurple, 0},
    {122, Glyph::Checker, texturePurple, 0},   {123, Glyph::Checker, actionBlue, 0},
    {124, Glyph::Curve, texturePurple, 0},     {125, Glyph::PolygonSide, texturePurple, 0},
    {126, Glyph::Swatch, valueGrey, 0},        {127, Glyph::Checker, texturePurple, 0},
    {128, Glyph::Axes, geometryTeal, 0},       {129, Glyph::Plus, actionBlue, 0},
    {130, Glyph::Graph, renderGreen, 0},       {131, Glyph::Graph, sceneGold, 0},
    {132, Glyph::Unlock, valueGrey, 0},        {133, Glyph::Checkbox, valueGrey, 0},
    {134, Glyph::Number, valueGrey, 0},        {135, Glyph::List, valueGrey, 0},
    {136, Glyph::Generic, texturePurple, 0},   {137, Glyph::Gear, valueGrey, 0},
    {138, Glyph::Text, valueGrey, 0},
};

// Edge length in pixels. Most painters use literal coordinates laid out for a 24 by 24 canvas, so
// changing this alone resizes the image and the area r but does not scale the drawings.
constexpr int iconSize = 24;

// Gives a closed circle to be stroked. The stroke is centred on the radius, so radius 9 with a
// stroke of 2 covers the band from 8 to 10 pixels.
juce::Path ringPath(juce::Point<float> centre, float radius)
{
    juce::Path path;
    path.addEllipse(centre.x - radius, centre.y - radius, 2 * radius, 2 * radius);
    return path;
}

// Leaves the gradient set as the current fill, so a caller that goes on drawing has to set a
// colour first. A translucent colour stays translucent, because brighter and darker keep the
// alpha; hollowSphere relies on this.
void drawShadedSphere(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    // The radial gradient starts up and to the left of the middle, which gives the lit spot. For
    // the area from 3 to 21 used by most icons the highlight is at (9.3, 8.4). The dark end lies
    // at the corner of the bounding box, outside the disc, so the rim does not quite reach the
    // darkest shade.
    const juce::Point<float> highlight = area.getRelativePoint(0.35f, 0.3f);
    g.setGradientFill(juce::ColourGradient(colour.brighter(0.9f), highlight, colour.darker(0.8f),
                                           area.getBottomRight(), true));
    g.fillEllipse(area);
}

// Draws in the current colour. The head grows with the line: a thickness of 2 gives a head 6
// pixels wide and 6 long.
void drawArrow(juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float thickness)
{
    g.drawArrow(juce::Line<float>(from, to), thickness, thickness * 3.0f, thickness * 3.0f);
}

// Ends with the darker border shade as the current colour, not the one passed in. Painters that
// draw more after a box therefore set their colour again, or, like camera, take the border shade
// for the next part.
void drawBox(juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour)
{
    g.setColour(colour);
    g.fillRoundedRectangle(box, 1.5f);
    g.setColour(colour.darker(0.6f));
    g.drawRoundedRectangle(box, 1.5f, 1.0f);
}

// What every glyph is drawn from: the row, its colour and a darker shade, the icon's area inside
// a 2-pixel margin and its centre. Each member draws one glyph or one family of alike glyphs.
struct GlyphPainter
{
    // A reference, as is the row below, so a painter may only live as long as the graphics context
    // and the table row it was made from. drawGlyph keeps it on the stack for one call.
    juce::Graphics& g;
    const IconRow& row;
    juce::Colour colour;
    // Not the same shade as the border of drawBox: this is darkened by 0.7, the border by 0.6.
    juce::Colour dark;
    // Spans 2 to 22 in both directions for the 24-pixel icon, so r.reduced(1) spans 3 to 21.
    juce::Rectangle<float> r;
    juce::Point<float> c;

    // The painters share one contract: g arrives with its colour set to the row's colour, so a
    // plain shape can be filled at once. They may leave any colour or gradient behind, because the
    // context is dropped after one glyph.
    void generic() const;
    void gear() const;
    void note() const;
    void picture() const;
    void camera() const;
    void linkArrow() const;
    void sphere() const;
    void halfSphere() const;
    void hollowSphere() const;
    void minus() const;
    void plus() const;
    void copy() const;
    void nodeBox() const;
    void wave() const;
    void rays() const;
    void environment() const;
    void graph() const;
    void aperture() const;
    void badge() const;
    void sliders() const;
    void cubes() const;
    void lock() const;
    void cornerArrows() const;
    void magnifier() const;
    void eye() const;
    void restart() const;
    void mesh() const;
    void arrowUp() const;
    void arrowDown() const;
    void folder() const;
    void link() const;
    void dropper() const;
    void keyframe() const;
    void cross() const;
    void triangle() const;
    void crosshair() const;
    void textLines() const;
    void tree() const;
    void pause() const;
    void stop() const;
    void region() const;
    void target() const;
    void portal() const;
    void glow() const;
    void bars() const;
    void script() const;
    void chip() const;
    void layers() const;
    void passes() const;
    void exportArrow() const;
    void grid() const;
    void disk() const;
    void book() const;
    void dots() const;
    void lobe() const;
    void newPage() const;
    void info() const;
    void stereo() const;
    void checker() const;
    void gradient() const;
    void curve() const;
    void polygonSide() const;
    void swatch() const;
    void axes() const;
    void checkbox() const;
    void number() const;
};

void GlyphPainter::generic() const
{
    drawBox(g, r.reduced(2), colour);
}

void GlyphPainter::gear() const
{
    // Eight teeth, 45 degrees apart, are drawn as spokes from the centre out to radius 9. The disc
    // of radius 6.5 then covers their inner part, so 2.5 pixels of each stick out. The white hole
    // has to come last.
    for (int tooth = 0; tooth < 8; ++tooth)
    {
        const float angle = tooth * juce::MathConstants<float>::pi / 4.0f;
        g.drawLine(juce::Line<float>(c, c.getPointOnCircumference(9.0f, angle)), 3.5f);
    }
    g.fillEllipse(r.reduced(3.5f));
    g.setColour(juce::Colours::white);
    g.fillEllipse(r.reduced(7.5f));
}

void GlyphPainter::note() const
{
    drawBox(g, r.reduced(2, 1), colour.brighter(0.5f));
    g.setColour(dark);
    // Gives four ruled lines, at y 7, 10.5, 14 and 17.5; the next step, 21, fails the test.
    for (float y = 7.0f; y < 19.0f; y += 3.5f)
        g.drawLine(6.0f, y, 18.0f, y, 1.0f);
}

void GlyphPainter::picture() const
{
    drawBox(g, r.reduced(0, 2), juce::Colours::white);
    juce::Path hills;
    hills.addTriangle(4.0f, 18.0f, 10.0f, 9.0f, 16.0f, 18.0f);
    hills.addTriangle(11.0f, 18.0f, 15.5f, 12.0f, 20.0f, 18.0f);
    g.setColour(colour);
    g.fillPath(hills);
    g.setColour(juce::Colours::orange);
    g.fillEllipse(15.0f, 6.0f, 4.0f, 4.0f);
}

void GlyphPainter::camera() const
{
    drawBox(g, {3.0f, 8.0f, 18.0f, 11.0f}, colour);
    // The hump on top of the body is filled with the border shade that drawBox left behind.
    g.fillRect(6.0f, 5.0f, 6.0f, 4.0f);
    g.setColour(dark);
    g.fillEllipse(8.5f, 9.5f, 8.0f, 8.0f);
    g.setColour(juce::Colours::lightblue);
    g.fillEllipse(10.5f, 11.5f, 4.0f, 4.0f);
}

void GlyphPainter::linkArrow() const
{
    // One painter serves both directions. For LinkIn the arrow runs from 3 to 13 and ends at a dot
    // on the right; for LinkOut the dot is on the left and the arrow leaves it, from 10 to 21.
    const bool in = row.glyph == Glyph::LinkIn;
    g.fillEllipse(in ? 14.0f : 3.0f, 8.0f, 7.0f, 7.0f);
    drawArrow(g, {in ? 3.0f : 10.0f, 11.5f}, {in ? 13.0f : 21.0f, 11.5f}, 2.0f);
}

void GlyphPainter::sphere() const
{
    drawShadedSphere(g, r.reduced(1), colour);
}

void GlyphPainter::halfSphere() const
{
    drawShadedSphere(g, r.reduced(1), colour);
    // The second ball uses the same area as the first, so the halves share one outline, and the
    // clip lets only the half from x 12 rightwards through. Restoring the state lifts the clip
    // again for anything drawn later.
    g.saveState();
    g.reduceClipRegion(juce::Rectangle<int>(12, 0, 12, iconSize));
    drawShadedSphere(g, r.reduced(1), juce::Colours::steelblue);
    g.restoreState();
}

void GlyphPainter::hollowSphere() const
{
    drawShadedSphere(g, r.reduced(1), colour.withAlpha(0.35f));
    // Needed because the sphere leaves its gradient as the fill; without it the ring would be
    // stroked with the gradient.
    g.setColour(colour);
    g.strokePath(ringPath(c, 9.0f), juce::PathStrokeType(1.5f));
    g.setColour(juce::Colours::white);
    g.fillEllipse(7.0f, 6.0f, 4.0f, 3.0f);
}

void GlyphPainter::minus() const
{
    g.fillRoundedRectangle(4.0f, 10.0f, 16.0f, 4.0f, 1.0f);
}

void GlyphPainter::plus() const
{
    g.fillRoundedRectangle(4.0f, 10.0f, 16.0f, 4.0f, 1.0f);
    g.fillRoundedRectangle(10.0f, 4.0f, 4.0f, 16.0f, 1.0f);
}

void GlyphPainter::copy() const
{
    // The rear sheet is drawn first, so that the front one overlaps its lower right part.
    drawBox(g, {3.0f, 3.0f, 11.0f, 14.0f}, colour.brighter(0.6f));
    drawBox(g, {9.0f, 7.0f, 11.0f, 14.0f}, colour);
}

void GlyphPainter::nodeBox() const
{
    drawBox(g, {5.0f, 5.0f, 14.0f, 14.0f}, colour);
    g.setColour(juce::Colours::white);
    g.fillEllipse(2.5f, 9.5f, 5.0f, 5.0f);
    g.fillEllipse(16.5f, 9.5f, 5.0f, 5.0f);
}

void GlyphPainter::wave() const
{
    juce::Path wave;
    wave.startNewSubPath(2.0f, 14.0f);
    // The upper edge is sampled once per pixel and swings 4 pixels about y 14, thus between 10 and
    // 18. The step of 1.0 is exact in float, so the last sample lands on x 22, right above the
    // corner added next.
    for (float x = 2.0f; x <= 22.0f; x += 1.0f)
        wave.lineTo(x, 14.0f - 4.0f * std::sin((x - 2.0f) * 0.6f));
    wave.lineTo(22.0f, 21.0f);
    wave.lineTo(2.0f, 21.0f);
    wave.closeSubPath();
    g.fillPath(wave);
}

void GlyphPainter::rays() const
{
    // Twelve rays, 30 degrees apart, from radius 5 to 10. The disc has radius 4.5, which leaves a
    // gap of half a pixel before the rays begin.
    for (int ray = 0; ray < 12; ++ray)
    {
        const float angle = ray * juce::MathConstants<float>::pi / 6.0f;
        g.drawLine(juce::Line<float>(c.getPointOnCircumference(5.0f, angle), c.getPointOnCircumference(10.0f, angle)), 1.5f);
    }
    g.fillEllipse(r.reduced(5.5f));
}

void GlyphPainter::environment() const
{
    // Sky and ground have fixed colours; the row's colour only tints the sun.
    g.setColour(juce::Colour(0xff87b8e8));
    g.fillRect(2.0f, 2.0f, 20.0f, 13.0f);
    g.setColour(juce::Colour(0xff6a9a4a));
    g.fillRect(2.0f, 15.0f, 20.0f, 7.0f);
    g.setColour(colour);
    g.fillEllipse(12.0f, 5.0f, 7.0f, 7.0f);
}

void GlyphPainter::graph() const
{
    drawBox(g, {2.0f, 3.0f, 8.0f, 7.0f}, colour);
    drawBox(g, {2.0f, 14.0f, 8.0f, 7.0f}, colour);
    drawBox(g, {14.0f, 8.5f, 8.0f, 7.0f}, colour);
    g.setColour(dark);
    g.drawLine(10.0f, 6.5f, 14.0f, 12.0f, 1.2f);
    g.drawLine(10.0f, 17.5f, 14.0f, 12.0f, 1.2f);
}

void GlyphPainter::aperture() const
{
    g.strokePath(ringPath(c, 9.0f), juce::PathStrokeType(2.0f));
    // The outer end of each blade is turned 0.9 radians further than its inner end. That slant
    // makes the six lines read as an iris, where equal angles would give plain spokes.
    for (int blade = 0; blade < 6; ++blade)
    {
        const float angle = blade * juce::MathConstants<float>::pi / 3.0f;
        g.drawLine(juce::Line<float>(c.getPointOnCircumference(3.5f, angle),
                                     c.getPointOnCircumference(9.0f, angle + 0.9f)), 1.5f);
    }
}

void GlyphPainter::badge() const
{
    // Drawn over another icon's top-left corner; the rest stays transparent.
    juce::Path mark;
    // BadgeIn fills the corner itself with a right triangle; otherwise the triangle points to the
    // right.
    if (row.glyph == Glyph::BadgeIn)
        mark.addTriangle(0.0f, 0.0f, 9.0f, 0.0f, 0.0f, 9.0f);
    else
        mark.addTriangle(0.0f, 0.0f, 9.0f, 4.5f, 0.0f, 9.0f);
    g.fillPath(mark);
    g.setColour(juce::Colours::white);
    g.strokePath(mark, juce::PathStrokeType(1.0f));
}

void GlyphPainter::sliders() const
{
    for (int i = 0; i < 3; ++i)
    {
        // The tracks lie at y 6, 12 and 18 and the knobs start at x 5, 10 and 15, so the knobs
        // step down a diagonal. The colour is switched twice in each round because track and knob
        // differ.
        const float y = 6.0f + 6.0f * i;
        g.setColour(dark);
        g.drawLine(3.0f, y, 21.0f, y, 1.5f);
        g.setColour(colour);
        g.fillRect(5.0f + 5.0f * i, y - 2.5f, 4.0f, 5.0f);
    }
}

void GlyphPainter::cubes() const
{
    // Draws a box seen from above with its corner at x, y and width s. It is 1.3 times as high as
    // wide: the single cube of width 16 at (4, 3) covers x 4 to 20 and y 3 to 23.8, just inside
    // the canvas. The top face is painted last, over the upper edges of the two sides.
    auto cube = [&](float x, float y, float s) {
        juce::Path top, side;
        top.addQuadrilateral(x, y + s * 0.3f, x + s * 0.5f, y, x + s, y + s * 0.3f, x + s * 0.5f, y + s * 0.6f);
        side.addQuadrilateral(x + s * 0.5f, y + s * 0.6f, x + s, y + s * 0.3f, x + s, y + s, x + s * 0.5f, y + s * 1.3f);
        g.setColour(colour);
        g.fillRect(juce::Rectangle<float>(x, y + s * 0.3f, s * 0.5f, s * 0.7f));
        g.fillPath(juce::Path(side));
        juce::Path front;
        front.addQuadrilateral(x, y + s * 0.3f, x + s * 0.5f, y + s * 0.6f, x + s * 0.5f, y + s * 1.3f, x, y + s);
        g.setColour(colour.darker(0.3f));
        g.fillPath(front);
        g.setColour(colour.brighter(0.5f));
        g.fillPath(top);
    };
    if (row.glyph == Glyph::Cube)
        cube(4.0f, 3.0f, 16.0f);
    else
    {
        // Painted from back to front; the third cube sits lowest and overlaps the other two.
        cube(2.0f, 2.0f, 10.0f);
        cube(12.0f, 4.0f, 10.0f);
        cube(7.0f, 10.0f, 10.0f);
    }
}

void GlyphPainter::lock() const
{
    juce::Path shackle;
    // Raising the shackle by 3 pixels puts its ends at y 7, clear of the body, whose top is at y
    // 10. For Lock the ends sit right on the body.
    const float lift = row.glyph == Glyph::Unlock ? -3.0f : 0.0f;
    // Arc angles run clockwise from the top, so minus to plus a quarter turn is the upper half
    // circle.
    shackle.addCentredArc(12.0f, 10.0f + lift, 5.0f, 5.0f, 0.0f, -juce::MathConstants<float>::halfPi,
                          juce::MathConstants<float>::halfPi, true);
    g.setColour(dark);
    g.strokePath(shackle, juce::PathStrokeType(2.0f));
    drawBox(g, {5.0f, 10.0f, 14.0f, 11.0f}, colour);
}

void GlyphPainter::cornerArrows() const
{
    g.drawRect(r.reduced(1), 1.5f);
    const bool outward = row.glyph != Glyph::Restore;
    const juce::Point<float> corners[] = {{5, 5}, {19, 5}, {5, 19}, {19, 19}};
    // With outward set, an arrow runs from the centre to each corner. For Restore it runs inwards
    // and stops at 0.3 of the way from the centre to the corner: from (5, 5) to (9.9, 9.9), so the
    // four heads do not meet in the middle.
    for (const auto& corner : corners)
        drawArrow(g, outward ? c : corner, outward ? corner : c + (corner - c) * 0.3f, 1.2f);
}

void GlyphPainter::magnifier() const
{
    g.strokePath(ringPath({10.0f, 10.0f}, 6.0f), juce::PathStrokeType(2.5f));
    g.drawLine(14.5f, 14.5f, 21.0f, 21.0f, 3.5f);
}

void GlyphPainter::eye() const
{
    juce::Path eye;
    eye.startNewSubPath(2.0f, 12.0f);
    // A quadratic curve reaches only half way towards its control point here: the control at y 2
    // gives a lid whose top is at y 7, and the one at y 22 a lower lid at y 17. The iris from 8 to
    // 16 thus just fits between them.
    eye.quadraticTo(12.0f, 2.0f, 22.0f, 12.0f);
    eye.quadraticTo(12.0f, 22.0f, 2.0f, 12.0f);
    eye.closeSubPath();
    g.setColour(juce::Colours::white);
    g.fillPath(eye);
    g.setColour(colour);
    g.strokePath(eye, juce::PathStrokeType(1.5f));
    g.fillEllipse(8.0f, 8.0f, 8.0f, 8.0f);
}

void GlyphPainter::restart() const
{
    juce::Path arc;
    // Runs clockwise from 0.6 to 5.6 radians measured from the top, which leaves a gap of about
    // 1.3 radians around the top for the arrowhead.
    arc.addCentredArc(12.0f, 12.0f, 7.5f, 7.5f, 0.0f, 0.6f, 5.6f, true);
    g.strokePath(arc, juce::PathStrokeType(2.5f));
    // Uses the same radius and end angle as the arc, with angles counted in the same way, so the
    // head sits on the arc's end at about (7.3, 6.2). A change to the arc has to be repeated here.
    const juce::Point<float> end = c.getPointOnCircumference(7.5f, 5.6f);
    juce::Path head;
    head.addTriangle(end.x - 4.0f, end.y - 3.0f, end.x + 3.0f, end.y - 4.0f, end.x + 1.0f, end.y + 3.0f);
    g.fillPath(head);
}

void GlyphPainter::mesh() const
{
    const juce::Point<float> p[] = {{3, 19}, {12, 19}, {21, 19}, {7, 11}, {17, 11}, {12, 3}};
    // Each pair indexes the points above. The hull uses the points 0, 2 and 5, the outer corners,
    // so reordering the points breaks both.
    const int edges[][2] = {{0, 1}, {1, 2}, {0, 3}, {1, 3}, {1, 4}, {2, 4}, {3, 4}, {3, 5}, {4, 5}};
    g.setColour(colour.withAlpha(0.35f));
    juce::Path hull;
    hull.addTriangle(p[0], p[2], p[5]);
    g.fillPath(hull);
    g.setColour(colour);
    for (const auto& edge : edges)
        g.drawLine(juce::Line<float>(p[edge[0]], p[edge[1]]), 1.3f);
}

void GlyphPainter::arrowUp() const
{
    drawArrow(g, {12.0f, 20.0f}, {12.0f, 4.0f}, 3.0f);
}

void GlyphPainter::arrowDown() const
{
    drawArrow(g, {12.0f, 4.0f}, {12.0f, 20.0f}, 3.0f);
}

void GlyphPainter::folder() const
{
    // The tab spans y 5 to 9 and the body starts at y 7, so the body has to be drawn second to
    // cover the lower part of the tab.
    g.fillRoundedRectangle(3.0f, 5.0f, 8.0f, 4.0f, 1.0f);
    drawBox(g, {3.0f, 7.0f, 18.0f, 12.0f}, colour.brighter(0.3f));
}

void GlyphPainter::link() const
{
    // Pushes the two links apart. Joined, they span 3 to 13 and 11 to 21 and overlap by 2 pixels;
    // unlinked, they span 1 to 11 and 13 to 23 with a gap of 2. The same value then decides
    // whether the red stroke is drawn.
    const float gap = row.glyph == Glyph::Unlink ? 2.0f : 0.0f;
    g.drawRoundedRectangle(3.0f - gap, 8.0f, 10.0f, 7.0f, 3.5f, 2.0f);
    g.drawRoundedRectangle(11.0f + gap, 8.0f, 10.0f, 7.0f, 3.5f, 2.0f);
    if (gap > 0.0f)
    {
        g.setColour(juce::Colour(stopRed));
        g.drawLine(9.0f, 4.0f, 15.0f, 20.0f, 1.5f);
    }
}

void GlyphPainter::dropper() const
{
    g.drawLine(5.0f, 19.0f, 15.0f, 9.0f, 3.0f);
    g.setColour(dark);
    g.fillEllipse(13.0f, 3.0f, 8.0f, 8.0f);
    g.setColour(colour);
    g.fillEllipse(3.0f, 17.0f, 4.0f, 4.0f);
}

void GlyphPainter::keyframe() const
{
    juce::Path diamond;
    diamond.addQuadrilateral(12.0f, 3.0f, 21.0f, 12.0f, 12.0f, 21.0f, 3.0f, 12.0f);
    g.fillPath(diamond);
}

void GlyphPainter::cross() const
{
    g.drawLine(5.0f, 5.0f, 19.0f, 19.0f, 3.5f);
    g.drawLine(19.0f, 5.0f, 5.0f, 19.0f, 3.5f);
}

// Serves Play and Expand alike without looking at the glyph; the two differ only in the colour of
// their rows.
void GlyphPainter::triangle() const
{
    juce::Path triangle;
    triangle.addTriangle(6.0f, 4.0f, 20.0f, 12.0f, 6.0f, 20.0f);
    g.fillPath(triangle);
}

void GlyphPainter::crosshair() const
{
    // A black cross, wider and longer than the coloured one, goes underneath and shows as an
    // outline on both sides of it. This keeps the arms visible on light backgrounds, even for the
    // white variant in slot 61.
    g.setColour(juce::Colours::black);
    g.drawLine(12.0f, 1.0f, 12.0f, 23.0f, 3.0f);
    g.drawLine(1.0f, 12.0f, 23.0f, 12.0f, 3.0f);
    g.setColour(colour);
    g.drawLine(12.0f, 2.0f, 12.0f, 22.0f, 1.2f);
    g.drawLine(2.0f, 12.0f, 22.0f, 12.0f, 1.2f);
    g.strokePath(ringPath(c, 6.0f), juce::PathStrokeType(1.5f));
}

void GlyphPainter::textLines() const
{
    drawBox(g, r.reduced(1), juce::Colours::white);
    g.setColour(colour);
    for (int i = 0; i < 4; ++i)
    {
        const float y = 6.5f + 3.8f * i;
        // List moves its lines from x 6 to 9 to make room for the bullets. Text instead ends its
        // fourth line at 13 rather than 18, like the last line of a paragraph; Lines has neither.
        const float start = row.glyph == Glyph::List ? 9.0f : 6.0f;
        if (row.glyph == Glyph::List)
            g.fillRect(5.0f, y - 1.0f, 2.0f, 2.0f);
        g.drawLine(start, y, row.glyph == Glyph::Text && i == 3 ? 13.0f : 18.0f, y, 1.4f);
    }
}

void GlyphPainter::tree() const
{
    g.drawLine(6.0f, 5.0f, 6.0f, 19.0f, 1.2f);
    for (float y : {5.0f, 12.0f, 19.0f})
    {
        g.drawLine(6.0f, y, 11.0f, y, 1.2f);
        drawBox(g, {11.0f, y - 2.5f, 10.0f, 5.0f}, colour);
        // drawBox has left its border shade behind; without this the second and third branch would
        // be drawn in that shade.
        g.setColour(colour);
    }
}

void GlyphPainter::pause() const
{
    g.fillRoundedRectangle(6.0f, 4.0f, 4.5f, 16.0f, 1.0f);
    g.fillRoundedRectangle(13.5f, 4.0f, 4.5f, 16.0f, 1.0f);
}

void GlyphPainter::stop() const
{
    g.fillRoundedRectangle(r.reduced(3), 2.0f);
}

void GlyphPainter::region() const
{
    juce::Path box;
    box.addRectangle(r.reduced(2));
    juce::Path dashed;
    const float dashes[] = {3.0f, 2.0f};
    // The array holds one dash of 3 pixels and one gap of 2, and its length is passed separately.
    // The result is already the outline of the dashes, which is why it is filled and not stroked.
    juce::PathStrokeType(1.5f).createDashedStroke(dashed, box, dashes, 2);
    g.fillPath(dashed);
}

void GlyphPainter::target() const
{
    // The two rings have radii 9 and 5 and a stroke of 2, so they cover 8 to 10 and 4 to 6 and
    // leave a clear band of 2 pixels between them.
    g.strokePath(ringPath(c, 9.0f), juce::PathStrokeType(2.0f));
    g.strokePath(ringPath(c, 5.0f), juce::PathStrokeType(2.0f));
    g.fillEllipse(c.x - 1.5f, c.y - 1.5f, 3.0f, 3.0f);
}

void GlyphPainter::portal() const
{
    g.drawRect(r.reduced(2), 2.0f);
    g.drawLine(12.0f, 4.0f, 12.0f, 20.0f, 1.2f);
    g.drawLine(4.0f, 12.0f, 20.0f, 12.0f, 1.2f);
    // The pane is tinted last, so the translucent colour also lies over the window bars.
    g.setColour(colour.withAlpha(0.3f));
    g.fillRect(r.reduced(3));
}

void GlyphPainter::glow() const
{
    // The gradient becomes fully transparent at 10 pixels from the centre, which is also the
    // radius of the disc filled with it, so the glow fades out with no visible edge.
    g.setGradientFill(juce::ColourGradient(juce::Colours::white, c, colour.withAlpha(0.0f), {c.x + 10.0f, c.y}, true));
    g.fillEllipse(r);
    g.setColour(colour);
    for (int ray = 0; ray < 4; ++ray)
    {
        // The offset of 0.785, an eighth of a turn, puts the four rays on the diagonals.
        const float angle = ray * juce::MathConstants<float>::halfPi + 0.785f;
        g.drawLine(juce::Line<float>(c.getPointOnCircumference(4.0f, angle), c.getPointOnCircumference(10.0f, angle)), 1.2f);
    }
}

void GlyphPainter::bars() const
{
    for (int i = 0; i < 3; ++i)
    {
        // The first row.detail bars, counted from the left, take the colour and the rest turn
        // grey: with 2 the short and the middle bar are lit.
        g.setColour(i < row.detail ? colour : juce::Colours::lightgrey);
        // Bar tops are at y 16, 11 and 6 and the heights are 5, 10 and 15, so all three stand on y
        // 21.
        g.fillRect(4.0f + 6.0f * i, 16.0f - 5.0f * i, 4.0f, 5.0f + 5.0f * i);
    }
}

void GlyphPainter::script() const
{
    juce::Path braces;
    braces.startNewSubPath(9.0f, 3.0f);
    braces.quadraticTo(5.0f, 3.0f, 6.0f, 8.0f);
    braces.quadraticTo(6.0f, 12.0f, 3.0f, 12.0f);
    braces.quadraticTo(6.0f, 12.0f, 6.0f, 16.0f);
    braces.quadraticTo(5.0f, 21.0f, 9.0f, 21.0f);
    juce::Path mirrored(braces);
    // Mirrors the left brace about x 12, mapping x to 24 - x: its tip at 3 moves to 21. The
    // scaling has to come before the shift; the other way round the brace would land off the
    // canvas.
    mirrored.applyTransform(juce::AffineTransform::scale(-1.0f, 1.0f).translated(24.0f, 0.0f));
    g.strokePath(braces, juce::PathStrokeType(2.0f));
    g.strokePath(mirrored, juce::PathStrokeType(2.0f));
    g.fillEllipse(10.5f, 10.5f, 3.0f, 3.0f);
}

void GlyphPainter::chip() const
{
    drawBox(g, r.reduced(4), colour);
    g.setColour(dark);
    // The pins sit at 7, 12 and 17 on each of the four sides. They reach from the canvas margin to
    // the edge of the box, which spans 6 to 18.
    for (float t = 7.0f; t <= 17.0f; t += 5.0f)
    {
        g.drawLine(t, 2.0f, t, 6.0f, 1.5f);
        g.drawLine(t, 18.0f, t, 22.0f, 1.5f);
        g.drawLine(2.0f, t, 6.0f, t, 1.5f);
        g.drawLine(18.0f, t, 22.0f, t, 1.5f);
    }
}

void GlyphPainter::layers() const
{
    // Goes from the lowest sheet up, so that each one partly covers the sheet below it. The
    // darkening falls from 0.5 to 0, leaving the top sheet in the plain colour.
    for (int i = 2; i >= 0; --i)
    {
        juce::Path sheet;
        const float y = 5.0f + 5.0f * i;
        sheet.addQuadrilateral(12.0f, y - 3.0f, 21.0f, y + 1.5f, 12.0f, y + 6.0f, 3.0f, y + 1.5f);
        g.setColour(colour.darker(0.25f * i));
        g.fillPath(sheet);
        g.setColour(juce::Colours::white);
        g.strokePath(sheet, juce::PathStrokeType(0.8f));
    }
}

void GlyphPainter::passes() const
{
    // The sheet at the lower right is painted first and in the plain colour; the one at the upper
    // left comes last, lies on top and is the darkest, by 0.4.
    for (int i = 2; i >= 0; --i)
        drawBox(g, {3.0f + 3.0f * i, 3.0f + 3.0f * i, 12.0f, 12.0f}, colour.darker(0.2f * (2 - i)));
}

void GlyphPainter::exportArrow() const
{
    drawBox(g, {3.0f, 8.0f, 12.0f, 13.0f}, juce::Colours::white);
    g.setColour(colour);
    drawArrow(g, {9.0f, 14.0f}, {21.0f, 3.0f}, 2.0f);
}

void GlyphPainter::grid() const
{
    // The square of 18 pixels is kept and only the division changes: 1, 2 or 4 cells a side are
    // 18, 9 or 4.5 pixels wide. The division is done in float, so the half pixels are not lost.
    const float cell = 18.0f / row.detail;
    for (int y = 0; y < row.detail; ++y)
        for (int x = 0; x < row.detail; ++x)
        {
            g.setColour(((x + y) % 2 == 0) ? colour : colour.brighter(0.8f));
            g.fillRect(3.0f + cell * x, 3.0f + cell * y, cell, cell);
        }
}

void GlyphPainter::disk() const
{
    drawBox(g, r.reduced(1), colour);
    g.setColour(juce::Colours::white);
    // The two white fields, label above and shutter below, are shared by Save and SaveAs.
    g.fillRect(7.0f, 4.0f, 10.0f, 6.0f);
    g.fillRect(6.0f, 13.0f, 12.0f, 7.0f);
    if (row.glyph == Glyph::SaveAs)
    {
        // A pen across the corner: the same save, under a name the user picks.
        g.setColour(juce::Colour(sceneGold));
        g.drawLine(12.0f, 21.0f, 21.0f, 12.0f, 3.0f);
        g.setColour(dark);
        g.fillEllipse(10.5f, 19.5f, 3.0f, 3.0f);
    }
}

void GlyphPainter::book() const
{
    drawBox(g, {3.0f, 3.0f, 8.5f, 17.0f}, juce::Colours::white);
    drawBox(g, {12.5f, 3.0f, 8.5f, 17.0f}, juce::Colours::white);
    g.setColour(colour);
    // Ruled lines on both pages at the same heights, 7, 11 and 15; the spine follows after the
    // loop, between the two boxes.
    for (int i = 0; i < 3; ++i)
    {
        const float y = 7.0f + 4.0f * i;
        g.drawLine(5.0f, y, 10.0f, y, 1.2f);
        g.drawLine(14.5f, y, 19.5f, y, 1.2f);
    }
    g.drawLine(12.0f, 3.0f, 12.0f, 20.0f, 1.5f);
}

void GlyphPainter::dots() const
{
    // Three rows of three, with i % 3 as the column and i / 3 as the row. The middle row is
    // shifted right by 2 pixels: dot 4 goes to x 12, y 10, while dot 1 above it is at x 10.
    for (int i = 0; i < 9; ++i)
        g.fillEllipse(4.0f + 6.0f * (i % 3) + (i / 3 == 1 ? 2.0f : 0.0f), 4.0f + 6.0f * (i / 3), 4.0f, 4.0f);
}

void GlyphPainter::lobe() const
{
    // A scattering lobe leaning forward from the point where light arrives.
    juce::Path lobe;
    // Built around the origin on purpose: the rotation turns about the origin, so the ellipse has
    // to be tilted there first and moved to (13, 10) afterwards.
    lobe.addEllipse(-3.0f, -9.0f, 6.0f, 18.0f);
    lobe.applyTransform(juce::AffineTransform::rotation(0.8f).translated(13.0f, 10.0f));
    g.fillPath(lobe);
    g.setColour(dark);
    g.drawLine(2.0f, 20.0f, 22.0f, 20.0f, 1.5f);
    drawArrow(g, {3.0f, 5.0f}, {8.0f, 15.0f}, 1.5f);
}

void GlyphPainter::newPage() const
{
    drawBox(g, {4.0f, 2.0f, 13.0f, 18.0f}, juce::Colours::white);
    g.setColour(juce::Colour(renderGreen));
    // The two bars of a plus that sticks out past the right edge of the page, which ends at x 17.
    g.fillRect(14.0f, 15.0f, 8.0f, 3.0f);
    g.fillRect(16.5f, 12.5f, 3.0f, 8.0f);
}

void GlyphPainter::info() const
{
    g.fillEllipse(r);
    g.setColour(juce::Colours::white);
    g.fillEllipse(10.5f, 5.0f, 3.0f, 3.0f);
    g.fillRect(10.5f, 10.0f, 3.0f, 9.0f);
}

void GlyphPainter::stereo() const
{
    // Fixed colours, so the row's colour has no effect. The discs meet at x 12 without
    // overlapping.
    g.setColour(juce::Colours::red);
    g.fillEllipse(2.0f, 7.0f, 10.0f, 10.0f);
    g.setColour(juce::Colours::cyan.withAlpha(0.8f));
    g.fillEllipse(12.0f, 7.0f, 10.0f, 10.0f);
}

void GlyphPainter::checker() const
{
    // Sixteen cells of 4 pixels cover 4 to 20; the cell at the top left takes the row's colour.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            g.setColour(((x + y) % 2 == 0) ? colour : juce::Colours::white);
            g.fillRect(4.0f + 4.0f * x, 4.0f + 4.0f * y, 4.0f, 4.0f);
        }
}

void GlyphPainter::gradient() const
{
    // A linear gradient from white at the left edge to the row's colour at the right; the equal y
    // values make it run exactly sideways.
    g.setGradientFill(juce::ColourGradient(juce::Colours::white, 3.0f, 0.0f, colour, 21.0f, 0.0f, false));
    g.fillRect(r.reduced(1, 4));
}

void GlyphPainter::curve() const
{
    juce::Path curve;
    curve.startNewSubPath(3.0f, 20.0f);
    curve.cubicTo(12.0f, 20.0f, 10.0f, 4.0f, 21.0f, 4.0f);
    g.setColour(dark);
    g.drawRect(r.reduced(1), 1.0f);
    g.setColour(colour);
    g.strokePath(curve, juce::PathStrokeType(2.0f));
}

void GlyphPainter::polygonSide() const
{
    juce::Path front, back;
    // Two mirrored halves of one triangle, split at x 12. The right half is brightened so that the
    // two sides can be told apart.
    front.addTriangle(3.0f, 20.0f, 12.0f, 4.0f, 12.0f, 20.0f);
    back.addTriangle(12.0f, 4.0f, 21.0f, 20.0f, 12.0f, 20.0f);
    g.fillPath(front);
    g.setColour(colour.brighter(0.8f));
    g.fillPath(back);
}

void GlyphPainter::swatch() const
{
    drawBox(g, r.reduced(2), colour.brighter(0.4f));
}

void GlyphPainter::axes() const
{
    // Red, green and blue mark the three axes whatever the row's colour is; all three arrows start
    // at (6, 18).
    g.setColour(juce::Colours::red);
    drawArrow(g, {6.0f, 18.0f}, {21.0f, 18.0f}, 1.5f);
    g.setColour(juce::Colours::green);
    drawArrow(g, {6.0f, 18.0f}, {6.0f, 3.0f}, 1.5f);
    g.setColour(juce::Colours::blue);
    drawArrow(g, {6.0f, 18.0f}, {15.0f, 9.0f}, 1.5f);
}

void GlyphPainter::checkbox() const
{
    drawBox(g, r.reduced(2), juce::Colours::white);
    g.setColour(juce::Colour(renderGreen));
    g.drawLine(7.0f, 12.0f, 11.0f, 17.0f, 2.5f);
    g.drawLine(11.0f, 17.0f, 18.0f, 6.0f, 2.5f);
}

void GlyphPainter::number() const
{
    drawBox(g, {2.0f, 7.0f, 20.0f, 10.0f}, juce::Colours::white);
    g.setColour(colour);
    // A filled block takes the place of digits. None of the glyph painters draws text, so the
    // icons do not depend on the fonts of the machine that runs this tool.
    g.fillRect(4.0f, 9.0f, 10.0f, 6.0f);
}

// Links a glyph to the member that draws it. Several glyphs may name the same member, which then
// looks at row.glyph where they differ.
struct GlyphRow
{
    Glyph glyph;
    // A pointer to a const member, so a painter function has to be const and take no arguments to
    // fit into the table.
    void (GlyphPainter::*draw)() const;
};

// The painter of every glyph; families share one.
constexpr GlyphRow glyphRows[] = {
    {Glyph::Generic, &GlyphPainter::generic},
    {Glyph::Gear, &GlyphPainter::gear},
    {Glyph::Note, &GlyphPainter::note},
    {Glyph::Picture, &GlyphPainter::picture},
    {Glyph::Camera, &GlyphPainter::camera},
    {Glyph::LinkIn, &GlyphPainter::linkArrow},
    {Glyph::LinkOut, &GlyphPainter::linkArrow},
    {Glyph::Sphere, &GlyphPainter::sphere},
    {Glyph::HalfSphere, &GlyphPainter::halfSphere},
    {Glyph::HollowSphere, &GlyphPainter::hollowSphere},
    {Glyph::Minus, &GlyphPainter::minus},
    {Glyph::Plus, &GlyphPainter::plus},
    {Glyph::Copy, &GlyphPainter::copy},
    {Glyph::NodeBox, &GlyphPainter::nodeBox},
    {Glyph::Wave, &GlyphPainter::wave},
    {Glyph::Rays, &GlyphPainter::rays},
    {Glyph::Environment, &GlyphPainter::environment},
    {Glyph::Graph, &GlyphPainter::graph},
    {Glyph::Aperture, &GlyphPainter::aperture},
    {Glyph::BadgeIn, &GlyphPainter::badge},
    {Glyph::BadgeOut, &GlyphPainter::badge},
    {Glyph::Sliders, &GlyphPainter::sliders},
    {Glyph::Cube, &GlyphPainter::cubes},
    {Glyph::Cubes, &GlyphPainter::cubes},
    {Glyph::Lock, &GlyphPainter::lock},
    {Glyph::Unlock, &GlyphPainter::lock},
    {Glyph::Frame, &GlyphPainter::cornerArrows},
    {Glyph::Maximise, &GlyphPainter::cornerArrows},
    {Glyph::Restore, &GlyphPainter::cornerArrows},
    {Glyph::Magnifier, &GlyphPainter::magnifier},
    {Glyph::Eye, &GlyphPainter::eye},
    {Glyph::Restart, &GlyphPainter::restart},
    {Glyph::Mesh, &GlyphPainter::mesh},
    {Glyph::ArrowUp, &GlyphPainter::arrowUp},
    {Glyph::ArrowDown, &GlyphPainter::arrowDown},
    {Glyph::Folder, &GlyphPainter::folder},
    {Glyph::Link, &GlyphPainter::link},
    {Glyph::Unlink, &GlyphPainter::link},
    {Glyph::Dropper, &GlyphPainter::dropper},
    {Glyph::Keyframe, &GlyphPainter::keyframe},
    {Glyph::Cross, &GlyphPainter::cross},
    {Glyph::Expand, &GlyphPainter::triangle},
    {Glyph::Play, &GlyphPainter::triangle},
    {Glyph::Crosshair, &GlyphPainter::crosshair},
    {Glyph::Lines, &GlyphPainter::textLines},
    {Glyph::List, &GlyphPainter::textLines},
    {Glyph::Text, &GlyphPainter::textLines},
    {Glyph::Tree, &GlyphPainter::tree},
    {Glyph::Pause, &GlyphPainter::pause},
    {Glyph::Stop, &GlyphPainter::stop},
    {Glyph::Region, &GlyphPainter::region},
    {Glyph::Target, &GlyphPainter::target},
    {Glyph::Portal, &GlyphPainter::portal},
    {Glyph::Glow, &GlyphPainter::glow},
    {Glyph::Bars, &GlyphPainter::bars},
    {Glyph::Script, &GlyphPainter::script},
    {Glyph::Chip, &GlyphPainter::chip},
    {Glyph::Layers, &GlyphPainter::layers},
    {Glyph::Passes, &GlyphPainter::passes},
    {Glyph::Export, &GlyphPainter::exportArrow},
    {Glyph::Grid, &GlyphPainter::grid},
    {Glyph::Save, &GlyphPainter::disk},
    {Glyph::SaveAs, &GlyphPainter::disk},
    {Glyph::Book, &GlyphPainter::book},
    {Glyph::Dots, &GlyphPainter::dots},
    {Glyph::Lobe, &GlyphPainter::lobe},
    {Glyph::NewPage, &GlyphPainter::newPage},
    {Glyph::Info, &GlyphPainter::info},
    {Glyph::Stereo, &GlyphPainter::stereo},
    {Glyph::Checker, &GlyphPainter::checker},
    {Glyph::Gradient, &GlyphPainter::gradient},
    {Glyph::Curve, &GlyphPainter::curve},
    {Glyph::PolygonSide, &GlyphPainter::polygonSide},
    {Glyph::Swatch, &GlyphPainter::swatch},
    {Glyph::Axes, &GlyphPainter::axes},
    {Glyph::Checkbox, &GlyphPainter::checkbox},
    {Glyph::Number, &GlyphPainter::number},
};

// Sets up the shared drawing state and then hands over to the one painter found for the glyph. The
// lookup goes by value and not by position, so the order of glyphRows does not have to follow the
// enum.
void drawGlyph(juce::Graphics& g, const IconRow& row)
{
    const juce::Colour colour(row.colour);
    const juce::Rectangle<float> r(2.0f, 2.0f, iconSize - 4.0f, iconSize - 4.0f);
    // Filled by position, so the order here has to match the order of the members in GlyphPainter.
    const GlyphPainter painter{g, row, colour, colour.darker(0.7f), r, r.getCentre()};
    // Part of the contract with the painters: minus, cross, stop and others fill straight away
    // without setting a colour.
    g.setColour(colour);
    const auto found = std::find_if(std::begin(glyphRows), std::end(glyphRows),
                                    [&](const GlyphRow& candidate) { return candidate.glyph == row.glyph; });
    if (found != std::end(glyphRows))
        (painter.*(found->draw))();
}

juce::Image drawIcon(const IconRow& row)
{
    // The last argument clears the image, so every pixel a painter leaves alone stays transparent.
    juce::Image image(juce::Image::ARGB, iconSize, iconSize, true);
    juce::Graphics g(image);
    drawGlyph(g, row);
    return image;
}

// --------------------------------------------------------------------------------------------
// Larger pictures: splash screen and the two material preview textures

bool fontsAvailable()
{
    // Guards the text in the splash and logo pictures. On a machine with no typefaces the pictures
    // are still drawn, only without their lettering, so the output can differ between machines.
    return !juce::Font::findAllTypefaceNames().isEmpty();
}

juce::Image drawSplashImage()
{
    juce::Image image(juce::Image::ARGB, 480, 270, true);
    juce::Graphics g(image);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff1d2733), 0.0f, 0.0f, juce::Colour(0xff3b5670), 480.0f, 270.0f, false));
    g.fillAll();
    g.setColour(juce::Colour(0xff2a3644));
    g.fillRect(0, 200, 480, 70);
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    // The shadow is laid down before the ball. It starts at y 188 and the ball ends at y 190, so
    // the ball covers a little of it and seems to rest there.
    g.fillEllipse(300.0f, 188.0f, 130.0f, 24.0f);
    drawShadedSphere(g, {305.0f, 70.0f, 120.0f, 120.0f}, juce::Colour(materialOrange));
    // The coloured background and the ball above do not need a font; only the three lines of
    // lettering are left out.
    if (fontsAvailable())
    {
        g.setColour(juce::Colours::white);
        g.setFont(juce::Font(56.0f, juce::Font::bold));
        g.drawText("zizuza", 36, 80, 260, 70, juce::Justification::centredLeft);
        g.setFont(juce::Font(16.0f));
        g.setColour(juce::Colours::white.withAlpha(0.75f));
        g.drawText("physically based rendering", 40, 140, 260, 24, juce::Justification::centredLeft);
        g.drawText("version 2.25", 40, 220, 200, 24, juce::Justification::centredLeft);
    }
    return image;
}

juce::Image drawFloorTexture()
{
    constexpr int size = 256;
    // Should divide the size evenly, because the tile positions use integer division. With 8 each
    // tile is 32 pixels; with 7 the tiles would be 36 wide, the third would start at 73 where the
    // second ends at 72, and black lines would show through.
    constexpr int tiles = 8;
    juce::Image image(juce::Image::RGB, size, size, true);
    juce::Graphics g(image);
    for (int y = 0; y < tiles; ++y)
        for (int x = 0; x < tiles; ++x)
        {
            g.setColour((x + y) % 2 == 0 ? juce::Colour(0xff9a9a9a) : juce::Colour(0xff5c5c5c));
            g.fillRect(x * size / tiles, y * size / tiles, size / tiles, size / tiles);
        }
    return image;
}

juce::Image drawLogoTexture()
{
    // Twice as wide as high, the same ratio as the logo plate of 0.1 by 0.05 in buildMaterialBall,
    // so the picture is not stretched on it.
    juce::Image image(juce::Image::RGB, 256, 128, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colour(0xfff2efe8));
    g.setColour(juce::Colour(actionBlue));
    g.drawRoundedRectangle(6.0f, 6.0f, 244.0f, 116.0f, 10.0f, 4.0f);
    drawShadedSphere(g, {20.0f, 24.0f, 80.0f, 80.0f}, juce::Colour(materialOrange));
    if (fontsAvailable())
    {
        g.setColour(juce::Colour(0xff1d2733));
        g.setFont(juce::Font(40.0f, juce::Font::bold));
        g.drawText("zizuza", 108, 24, 140, 80, juce::Justification::centred);
    }
    return image;
}

// The sun direction editor's world map: the continents of our own coarse outlines (degrees of
// longitude and latitude) on an equirectangular grid, twice as wide as high, with the meridians
// and parallels every 30 degrees.
struct MapOutline
{
    // Longitude first, then latitude, in degrees, east and north positive. The last point need not
    // repeat the first, since the drawing code closes the shape.
    std::vector<float> lonLat; // pairs
    // Water is painted in the ocean colour over what is already there, so such an outline has to
    // come after the land it cuts into.
    bool water;                // drawn over land: inland seas
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<MapOutline>& worldOutlines()
{
    // Order matters: the Black Sea and the Caspian come after the Europe and Asia outline that
    // would otherwise cover them. An outline cannot run across the 180 degree meridian, so land
    // beyond it is a shape of its own: the small one from -180 to -170 continues the eastern tip
    // of Asia at the left edge of the map.
    static const std::vector<MapOutline> outlines = {
        // North and Central America
        {{-168, 66, -162, 70, -156, 71, -140, 70, -128, 70, -115, 68, -95, 72, -85, 70, -80, 64, -95, 60, -92, 57,
          -82, 55, -79, 52, -78, 60, -70, 60, -64, 58, -60, 55, -56, 52, -60, 47, -66, 44, -70, 42, -74, 40, -76, 35,
          -81, 31, -80, 25, -82, 27, -84, 30, -90, 29, -97, 27, -97, 22, -95, 18, -90, 21, -87, 21, -88, 16, -84, 15,
          -83, 10, -79, 9, -77, 8, -80, 7, -85, 10, -88, 13, -92, 15, -96, 16, -105, 20, -106, 23, -110, 24, -112, 29,
          -115, 30, -117, 33, -121, 35, -124, 40, -124, 47, -127, 51, -133, 56, -138, 59, -146, 61, -152, 59, -158, 57,
          -164, 55, -160, 59, -165, 62},
         false},
        // Arctic islands of the north
        {{-120, 72, -100, 74, -80, 73, -70, 77, -80, 81, -100, 79, -120, 76}, false},
        {{-80, 63, -62, 66, -68, 70, -78, 72, -88, 70}, false},
        // Greenland and Iceland
        {{-73, 78, -60, 82, -30, 83, -20, 80, -20, 72, -25, 70, -32, 68, -40, 65, -44, 60, -50, 62, -54, 67, -58, 75},
         false},
        {{-24, 64, -22, 66, -15, 66.5f, -13, 65, -18, 63.5f}, false},
        // South America
        {{-80, 9, -75, 11, -70, 12, -62, 11, -58, 7, -52, 5, -50, 0, -44, -2, -38, -4, -35, -8, -37, -13, -39, -18,
          -41, -22, -45, -24, -48, -27, -53, -34, -58, -38, -62, -39, -65, -42, -66, -47, -69, -51, -68, -55, -72, -54,
          -75, -50, -74, -42, -73, -37, -71, -30, -70, -20, -76, -14, -80, -6, -81, -2, -80, 1, -78, 3, -77, 7},
         false},
        // Africa and Madagascar
        {{-17, 21, -13, 28, -9, 32, -6, 36, 0, 36, 10, 37, 11, 33, 20, 31, 25, 32, 32, 31, 34, 28, 38, 20, 43, 12,
          51, 12, 48, 5, 41, -2, 40, -10, 40, -16, 35, -24, 32, -29, 28, -33, 20, -35, 18, -32, 15, -27, 12, -18,
          13, -10, 9, -2, 9, 4, 5, 6, -4, 5, -8, 4, -13, 8, -17, 14},
         false},
        {{44, -25, 47, -25, 50, -15, 49, -12, 44, -16}, false},
        // Europe and Asia
        {{-9, 38, -9, 43, -2, 44, -1, 46, -4, 48, 2, 51, 5, 53, 8, 54, 8, 57, 11, 56, 13, 55, 20, 55, 22, 58, 24, 60,
          22, 64, 25, 66, 21, 69, 16, 68, 12, 65, 5, 62, 6, 58, 11, 59, 15, 66, 20, 70, 28, 71, 40, 68, 44, 66, 55, 69,
          68, 69, 73, 73, 80, 73, 87, 75, 100, 78, 113, 74, 130, 71, 142, 73, 160, 70, 170, 70, 180, 68, 180, 65,
          178, 64, 173, 61, 163, 60, 160, 54, 156, 51, 156, 57, 162, 62, 155, 60, 143, 59, 136, 54, 141, 52, 140, 48,
          135, 43, 130, 42, 129, 35, 126, 35, 126, 38, 121, 40, 118, 39, 122, 37, 120, 32, 122, 30, 119, 25, 111, 21,
          108, 22, 106, 19, 109, 12, 105, 9, 103, 11, 100, 13, 100, 7, 103, 2, 101, 3, 98, 8, 98, 15, 94, 17, 92, 22,
          88, 22, 82, 16, 80, 11, 77, 8, 73, 16, 72, 21, 67, 25, 62, 25, 57, 26, 56, 24, 59, 22, 55, 17, 52, 16, 45, 13,
          43, 14, 39, 21, 35, 28, 34, 30, 35, 34, 36, 36, 30, 36, 27, 37, 26, 40, 23, 38, 22, 37, 19, 40, 16, 38, 16, 41,
          12, 44, 14, 45, 12, 45, 9, 44, 5, 43, 3, 42, 0, 39, -2, 37, -6, 36},
         false},
        {{-180, 68, -170, 66, -180, 64}, false},
        // Black Sea and Caspian Sea
        {{28, 41, 28, 46, 33, 46, 37, 47, 41, 42, 35, 42}, true},
        {{47, 45, 50, 47, 53, 45, 54, 38, 50, 37, 49, 40}, true},
        // British Isles
        {{-5, 50, 1, 51, 2, 53, -1, 55, -2, 57, -3, 59, -6, 58, -5, 55, -3, 54, -5, 52}, false},
        {{-10, 52, -6, 52, -6, 55, -8, 55, -10, 54}, false},
        // Japan
        {{130, 31, 132, 34, 135, 34, 140, 35, 141, 38, 142, 41, 140, 41, 139, 38, 136, 36, 133, 35, 130, 33}, false},
        {{140, 42, 145, 43, 142, 45}, false},
        // The islands of south-east Asia
        {{95, 5, 98, 4, 104, -2, 106, -6, 102, -4, 96, 2}, false},
        {{105, -6, 114, -7, 114, -8.5f, 106, -7}, false},
        {{109, 2, 112, 3, 117, 7, 119, 5, 117, 1, 116, -4, 110, -3}, false},
        {{120, 18, 122, 18, 124, 12, 126, 7, 122, 7, 121, 13}, false},
        {{131, -1, 138, -2, 145, -5, 150, -10, 144, -9, 141, -9, 138, -8, 132, -4}, false},
        // Australia, Tasmania and New Zealand
        {{114, -22, 114, -26, 115, -34, 118, -35, 124, -34, 131, -31, 135, -35, 138, -35, 140, -38, 146, -39, 150, -37,
          153, -32, 153, -25, 150, -22, 146, -19, 145, -15, 142, -11, 141, -13, 141, -17, 136, -16, 136, -12, 131, -11,
          127, -14, 122, -17, 118, -20},
         false},
        {{145, -41, 148, -41, 147, -43.5f}, false},
        {{173, -35, 176, -37, 178, -38, 175, -41, 174, -39}, false},
        {{172, -41, 174, -41, 171, -44, 167, -46, 169, -44}, false},
        // Antarctica
        {{-180, -90, -180, -78, -160, -77, -150, -76, -100, -73, -75, -72, -60, -64, -57, -64, -65, -70, -60, -75,
          -40, -78, -20, -72, 0, -70, 30, -69, 60, -67, 90, -66, 120, -66, 150, -68, 165, -72, 170, -78, 180, -78,
          180, -90},
         false},
    };
    return outlines;
}

// Paints ocean, then the outlines in table order, then the lines of the grid, so that the grid
// stays visible over land and sea.
juce::Image drawWorldMap()
{
    // Gives 2 pixels per degree in both directions, as 720 covers 360 degrees and 360 covers 180.
    constexpr int width = 720, height = 360;
    juce::Image image(juce::Image::RGB, width, height, true);
    juce::Graphics g(image);
    const juce::Colour ocean(0xff24425f), land(0xff6b8a55);
    g.fillAll(ocean);
    const auto toPixel = [&](float lon, float lat) {
        // Longitude -180 is the left edge and latitude 90 the top, so the latitude is turned
        // round. Longitude 30, latitude 60 becomes x 420, y 60.
        return juce::Point<float>((lon + 180.0f) / 360.0f * float(width), (90.0f - lat) / 180.0f * float(height));
    };
    for (const MapOutline& outline : worldOutlines())
    {
        juce::Path shape;
        // Testing i + 1 keeps an incomplete pair at the end from being read and lets an empty
        // outline pass without a step.
        for (size_t i = 0; i + 1 < outline.lonLat.size(); i += 2)
        {
            const juce::Point<float> at = toPixel(outline.lonLat[i], outline.lonLat[i + 1]);
            if (i == 0)
                shape.startNewSubPath(at);
            else
                shape.lineTo(at);
        }
        shape.closeSubPath();
        g.setColour(outline.water ? ocean : land);
        g.fillPath(shape);
    }
    // Starts at -150 and stops at 150, because the meridian of 180 degrees is the border of the
    // picture. The zero meridian, at x 360, is drawn more strongly.
    for (int degrees = -150; degrees < 180; degrees += 30)
    {
        g.setColour(juce::Colours::white.withAlpha(degrees == 0 ? 0.35f : 0.15f));
        g.drawVerticalLine(juce::roundToInt(toPixel(float(degrees), 0).x), 0.0f, float(height));
    }
    // The poles are the upper and lower border and are left out as well; the equator at y 180 is
    // the stronger line.
    for (int degrees = -60; degrees <= 60; degrees += 30)
    {
        g.setColour(juce::Colours::white.withAlpha(degrees == 0 ? 0.35f : 0.15f));
        g.drawHorizontalLine(juce::roundToInt(toPixel(0, float(degrees)).y), 0.0f, float(width));
    }
    return image;
}

std::string encodePng(const juce::Image& image)
{
    juce::MemoryOutputStream png;
    if (!juce::PNGImageFormat().writeImageToStream(image, png))
        throw std::runtime_error("could not encode an image as PNG");
    // The length is given explicitly because PNG data contains zero bytes, at which a string made
    // from the pointer alone would end.
    return std::string(static_cast<const char*>(png.getData()), png.getDataSize());
}

// --------------------------------------------------------------------------------------------
// The material ball: a shell with a wedge cut out over an inner core, a floor, a light panel
// and a logo plate, with the five material names in order floor, light, material, inner, logo.

enum PreviewMaterial : std::int32_t
{
    floorMaterial = 0,
    lightMaterial = 1,
    previewedMaterial = 2,
    innerMaterial = 3,
    logoMaterial = 4,
};

struct Vec3
{
    float x, y, z;
};

float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Right-handed: x cross y gives z, and x cross z gives minus y. The winding test in addPolygon
// rests on this.
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Collects corners in three parallel arrays and polygons in a running list: polygon n takes the
// next verticesPerPoly[n] entries of cornerIndices and has the material materialIndices[n].
// Corners have to be added before a polygon can refer to them.
class PreviewMesh
{
public:
    // One corner index serves the position, normal and UVW arrays alike.
    int addCorner(Vec3 position, Vec3 normal, Vec3 uvw)
    {
        // The three arrays grow only here and together, so they keep the same length and one index
        // is valid in all of them.
        positions.push_back(position);
        normals.push_back(normal);
        uvws.push_back(uvw);
        return static_cast<int>(positions.size()) - 1;
    }

    // Stores the polygon counter-clockwise around its corners' normals.
    void addPolygon(std::vector<int> corners, PreviewMaterial material)
    {
        // Sums the cross products of neighbouring corners, which gives a vector twice as long as
        // the polygon's area and pointing to the side from which the corners run
        // counter-clockwise. The corner normals are summed to get the side it should face.
        Vec3 area{0, 0, 0}, facing{0, 0, 0};
        for (std::size_t i = 0; i < corners.size(); ++i)
        {
            const Vec3 a = positions[static_cast<std::size_t>(corners[i])];
            // The remainder wraps the last edge back to the first corner. Without that closing
            // edge the sum would depend on where the polygon lies relative to the origin.
            const Vec3 b = positions[static_cast<std::size_t>(corners[(i + 1) % corners.size()])];
            const Vec3 edgeCross = cross(a, b);
            area = {area.x + edgeCross.x, area.y + edgeCross.y, area.z + edgeCross.z};
            const Vec3 n = normals[static_cast<std::size_t>(corners[i])];
            facing = {facing.x + n.x, facing.y + n.y, facing.z + n.z};
        }
        // A negative product means the corners run clockwise as seen from the normals' side. The
        // floor shows it: edges along x and z give the area (0, -2.88, 0), the normals sum to (0,
        // 4, 0), the product is -11.52 and the corners are reversed. The light panel faces down
        // and keeps its order.
        if (dot(area, facing) < 0.0f)
            std::reverse(corners.begin(), corners.end());
        verticesPerPoly.push_back(static_cast<std::int32_t>(corners.size()));
        materialIndices.push_back(material);
        // The indices are stored without a separator; only the count pushed above tells a reader
        // where this polygon ends.
        for (int corner : corners)
            cornerIndices.push_back(corner);
    }

    void addQuad(Vec3 origin, Vec3 edgeU, Vec3 edgeV, Vec3 normal, float uvScale, PreviewMaterial material)
    {
        std::vector<int> corners;
        // Walks round the edge of the quad. Listing the corners row by row instead would make the
        // polygon cross itself. The winding that results may be either way, as addPolygon corrects
        // it.
        const float params[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& p : params)
        {
            const Vec3 position{origin.x + edgeU.x * p[0] + edgeV.x * p[1], origin.y + edgeU.y * p[0] + edgeV.y * p[1],
                                origin.z + edgeU.z * p[0] + edgeV.z * p[1]};
            // Each quad gets four corners of its own, since the corners carry its normal and UVs.
            // The UVs run from 0 to uvScale, so the floor with 6 spans six texture units in each
            // direction.
            corners.push_back(addCorner(position, normal, {p[0] * uvScale, p[1] * uvScale, 0.0f}));
        }
        addPolygon(corners, material);
    }

    // A latitude-longitude sphere; skipQuad leaves out the patches of a cut.
    template <typename Skip>
    void addSphere(Vec3 centre, float radius, int segments, int rings, PreviewMaterial material, Skip skipQuad)
    {
        // First creates the full grid of corners, then joins them to polygons. Patches for which
        // skipQuad returns true are left out, but their corners stay in the arrays unused, which
        // keeps the index calculation simple.
        const float pi = juce::MathConstants<float>::pi;
        std::vector<int> grid;
        for (int ring = 0; ring <= rings; ++ring)
            for (int segment = 0; segment <= segments; ++segment)
            {
                const float u = float(segment) / float(segments), v = float(ring) / float(rings);
                const float phi = 2.0f * pi * u, theta = pi * v;
                // The unit direction from the centre, which serves as the normal too. y is up,
                // ring 0 is the top pole, and a quarter turn of phi points along +z.
                const Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
                grid.push_back(addCorner({centre.x + radius * n.x, centre.y + radius * n.y, centre.z + radius * n.z}, n,
                                         {u, 1.0f - v, 0.0f}));
            }
        // The grid is stored ring by ring, and the row length is segments + 1 because of the
        // doubled column.
        auto corner = [&](int segment, int ring) { return grid[static_cast<std::size_t>(ring * (segments + 1) + segment)]; };
        for (int ring = 0; ring < rings; ++ring)
            for (int segment = 0; segment < segments; ++segment)
            {
                if (skipQuad(segment, ring))
                    continue;
                const int a = corner(segment, ring), b = corner(segment + 1, ring);
                const int c = corner(segment + 1, ring + 1), d = corner(segment, ring + 1);
                // At the top pole a and b are the same point and at the bottom pole c and d are,
                // so one of each pair is dropped and the patch becomes a triangle. A quad there
                // would have an edge of no length.
                if (ring == 0)
                    addPolygon({a, c, d}, material);
                else if (ring == rings - 1)
                    addPolygon({a, b, c}, material);
                else
                    addPolygon({a, b, c, d}, material);
            }
    }

    // Flattens to x, y, z in turn, which makes 12 bytes for each corner.
    std::string floatTriples(const std::vector<Vec3>& values) const
    {
        std::vector<float> flat;
        for (const Vec3& v : values)
            flat.insert(flat.end(), {v.x, v.y, v.z});
        return littleEndianBytes(flat);
    }

    template <typename T>
    static std::string littleEndianBytes(const std::vector<T>& values)
    {
        // The loop below writes exactly four bytes for each value, so any other element size is
        // rejected when compiling.
        static_assert(sizeof(T) == 4, "slots hold 32-bit elements");
        std::string bytes;
        for (const T& value : values)
        {
            std::uint32_t bits;
            // Copies the bit pattern, so floats and integers take the same path and nothing is
            // converted.
            std::memcpy(&bits, &value, sizeof(bits));
            // Lowest byte first by shifting, which gives the same file whatever the byte order of
            // the machine. The float 1.0 has the bits 0x3F800000 and is stored as 00 00 80 3F.
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(static_cast<char>((bits >> shift) & 0xFFu));
        }
        return bytes;
    }

    // Indexed by corner and equally long; the lists in the next line are indexed by polygon,
    // except cornerIndices, which holds the corners of all polygons in a row.
    std::vector<Vec3> positions, normals, uvws;
    std::vector<std::int32_t> verticesPerPoly, materialIndices, cornerIndices;
};

PreviewMesh buildMaterialBall()
{
    PreviewMesh mesh;
    const Vec3 up{0, 1, 0};
    // The floor is 1.2 wide and lies at y 0. The logo plate added below floats 0.0005 above it, so
    // that the two do not lie in the same plane.
    mesh.addQuad({-0.6f, 0.0f, -0.6f}, {1.2f, 0, 0}, {0, 0, 1.2f}, up, 6.0f, floorMaterial);
    // The panel hangs at y 0.45 and its normal points down to the ball, which also settles its
    // winding.
    mesh.addQuad({-0.15f, 0.45f, -0.05f}, {0.3f, 0, 0}, {0, 0, 0.3f}, {0, -1, 0}, 1.0f, lightMaterial);
    // The logo's v runs away from the camera so that it reads upright in the preview.
    mesh.addQuad({-0.05f, 0.0005f, 0.125f}, {0.1f, 0, 0}, {0, 0, -0.05f}, up, 1.0f, logoMaterial);

    // Each segment spans 7.5 degrees, so the wedge over the segments 8 to 15 opens from 60 to 120
    // degrees, centred on +z, and only in the upper 12 rings. The limits are plain segment
    // numbers: changing the segment count moves and resizes the opening.
    constexpr int segments = 48, rings = 24;
    // The height equals the outer radius, so the ball just touches the floor at y 0.
    const Vec3 centre{0.0f, 0.05f, 0.0f};
    // The wedge of the upper shell that faces the camera is open, showing the core.
    auto wedgeFacingCamera = [](int segment, int ring) { return ring < rings / 2 && segment >= 8 && segment < 16; };
    mesh.addSphere(centre, 0.05f, segments, rings, previewedMaterial, wedgeFacingCamera);
    // The core shares the centre and is 0.008 smaller in radius, which leaves a gap between it and
    // the shell. Nothing is skipped, so it is a closed sphere seen through the wedge.
    mesh.addSphere(centre, 0.042f, segments, rings, innerMaterial, [](int, int) { return false; });
    return mesh;
}

// --------------------------------------------------------------------------------------------
// The slots

std::string readSourceFile(const juce::File& folder, const char* relativePath)
{
    const juce::File file = folder.getChildFile(relativePath);
    juce::MemoryBlock contents;
    // A missing or unreadable text stops the whole run, so no data file is written with that slot
    // silently empty.
    if (!file.loadFileAsData(contents))
        throw std::runtime_error("could not read " + file.getFullPathName().toStdString());
    // An empty file is accepted and gives an empty slot. It is handled apart because a block
    // without bytes may have no data pointer to build a string from.
    if (contents.getSize() == 0)
        return {};
    return std::string(static_cast<const char*>(contents.getData()), contents.getSize());
}

// Texts and scripts of the resources folder, by slot.
const std::map<int, const char*> sourceFileSlots = {
    {ResourceSlot::viewerText, "texts/licence.txt"},
    {ResourceSlot::batchRenderingScript, "scripts/batch_rendering.lua"},
    {ResourceSlot::commonExtensionScript, "scripts/common_extension.lua"},
    {ResourceSlot::daylightAnimationScript, "scripts/daylight_animation.lua"},
    {ResourceSlot::scriptGraphHelp, "scripts/scriptgraph_example.lua"},
    {ResourceSlot::benchmarkScript, "scripts/benchmark.lua"},
    {ResourceSlot::turntableAnimationScript, "scripts/turntable_animation.lua"},
    {ResourceSlot::uiExtensionScript, "scripts/ui_extension.lua"},
};

// Slots left empty: images no consumer reads, and the certificate bundle and the login server's
// TLS files (supplied by the deployment, never built in). The kernel slots hold descriptors of
// the CPU kernel module, one per compute model, each offering every optional entry.
std::vector<std::string> assembleSlots(const juce::File& sourceFolder, std::map<int, juce::Image>& pictures)
{
    // All slots start as empty strings, so a slot that no step below fills stays empty without any
    // further mark.
    std::vector<std::string> slots(resourceSlotCount);
    // The pictures are gathered in the caller's map first and encoded afterwards, so that main can
    // also export them as separate files. A slot assigned twice keeps the later picture.
    for (const IconRow& row : iconRows)
        pictures[row.slot] = drawIcon(row);
    pictures[ResourceSlot::splashImage] = drawSplashImage();
    pictures[ResourceSlot::previewLogoImage] = drawLogoTexture();
    pictures[ResourceSlot::previewFloorImage] = drawFloorTexture();
    pictures[ResourceSlot::sunDirectionMap] = drawWorldMap();
    // The vector access does not check its index, so every slot in the map has to be below
    // resourceSlotCount.
    for (const auto& [slot, picture] : pictures)
        slots[static_cast<std::size_t>(slot)] = encodePng(picture);

    // Runs after the pictures, so a text slot that also had a picture would end up holding the
    // text.
    for (const auto& [slot, path] : sourceFileSlots)
        slots[static_cast<std::size_t>(slot)] = readSourceFile(sourceFolder, path);

    const PreviewMesh ball = buildMaterialBall();
    slots[ResourceSlot::previewNormals] = ball.floatTriples(ball.normals);
    slots[ResourceSlot::previewMaterialIndices] = PreviewMesh::littleEndianBytes(ball.materialIndices);
    // Normals, UVWs and vertices each have an index slot of their own, but addCorner keeps the
    // three arrays parallel, so the same list is written to all three.
    slots[ResourceSlot::previewNormalIndices] = PreviewMesh::littleEndianBytes(ball.cornerIndices);
    slots[ResourceSlot::previewUvwIndices] = PreviewMesh::littleEndianBytes(ball.cornerIndices);
    slots[ResourceSlot::previewVertexIndices] = PreviewMesh::littleEndianBytes(ball.cornerIndices);
    slots[ResourceSlot::previewUvws] = ball.floatTriples(ball.uvws);
    slots[ResourceSlot::previewVertices] = ball.floatTriples(ball.positions);
    slots[ResourceSlot::previewVerticesPerPoly] = PreviewMesh::littleEndianBytes(ball.verticesPerPoly);

    // The loop number selects both the slot after firstKernel and the compute model, so the order
    // of moduleComputeModels decides which slot holds which model, and the table needs at least
    // kernelCount entries.
    for (int i = 0; i < ResourceSlot::kernelCount; ++i)
        slots[static_cast<std::size_t>(ResourceSlot::firstKernel + i)] = cudaStandIn::encodeModuleDescriptor(
            {static_cast<std::uint32_t>(cudaStandIn::moduleComputeModels[i]), cudaStandIn::allOptionalEntries});
    return slots;
}

// Writes to a temporary file and then swaps it in, so a failed write leaves an existing target as
// it was. Both failures end in an exception.
void writeFileAtomically(const juce::File& target, const std::string& contents)
{
    // Creates the folder if it is not there yet, since the temporary file is placed next to the
    // target.
    target.getParentDirectory().createDirectory();
    juce::TemporaryFile temporary(target);
    {
        // The inner block ends the stream's life before the swap: its destructor flushes the
        // buffer and closes the file. Moving it while still open could lose data, and on Windows
        // it could fail outright.
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk() || !out.write(contents.data(), contents.size()))
            throw std::runtime_error("could not write " + temporary.getFile().getFullPathName().toStdString());
    }
    if (!temporary.overwriteTargetFileWithTemporary())
        throw std::runtime_error("could not replace " + target.getFullPathName().toStdString());
}

} // namespace

int main(int argc, char** argv)
{
    try
    {
        TCLAP::CmdLine commandLine("Assembles the engine's resource data file.", ' ', "2.25");
        // Unlabelled arguments are taken in the order in which they are declared, so the output
        // comes first on the command line and the source folder second.
        TCLAP::UnlabeledValueArg<std::string> output("output", "resource data file to write", true, "", "file", commandLine);
        TCLAP::UnlabeledValueArg<std::string> sources("sources", "folder of the texts and scripts", true, "", "folder", commandLine);
        TCLAP::ValueArg<std::string> imageFolder("", "export-images", "also write every picture as slot_NNN.png into this folder",
                                                 false, "", "folder", commandLine);
        commandLine.parse(argc, argv);

        // Relative paths count from the folder the tool is started in, while getChildFile takes an
        // absolute path as it stands.
        const juce::File cwd = juce::File::getCurrentWorkingDirectory();
        std::map<int, juce::Image> pictures;
        // Everything is built in memory before the first write, so a missing script or a failed
        // encoding leaves the old data file in place.
        const std::vector<std::string> slots = assembleSlots(cwd.getChildFile(sources.getValue()), pictures);

        std::string file;
        // Empty slots are passed on as well, so that the n-th record belongs to slot n; skipping
        // them would shift all later ones.
        for (const std::string& payload : slots)
            appendResourceRecord(file, payload);
        writeFileAtomically(cwd.getChildFile(output.getValue()), file);

        if (imageFolder.isSet())
        {
            const juce::File folder = cwd.getChildFile(imageFolder.getValue());
            // Slot numbers are padded to three digits, so slot 7 becomes slot_007.png and the
            // files sort in slot order. The pictures are encoded a second time here, and the data
            // file has already been written if one of these fails.
            for (const auto& [slot, picture] : pictures)
                writeFileAtomically(folder.getChildFile(juce::String::formatted("slot_%03d.png", slot)), encodePng(picture));
        }
        return 0;
    }
    catch (const TCLAP::ArgException& e)
    {
        // This handler has to stand before the general one, as ArgException is itself a
        // std::exception; it adds which argument the error concerns.
        std::fprintf(stderr, "makeresources: %s (%s)\n", e.error().c_str(), e.argId().c_str());
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "makeresources: %s\n", e.what());
    }
    // Reached only after one of the handlers, so a build script can tell a failure by the exit
    // code.
    return 1;
}
