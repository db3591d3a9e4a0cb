/*
 * Builds the page of OBJ options from constant tables that hold texts and bounds, so a widget is
 * moved or reworded there and not in the code. The constructor makes the widgets, sizes the page
 * and then loads the attribute values. From then on the widgets hold the state, until
 * storeSettings writes it to a container of the caller's choice. Layout runs over the same tables
 * again on each resize.
 */
#include "ui/preferences/ObjImportPrefsComponent.h"

#include "import/GeometryImportPreferences.h"
#include "nodes/AttributeContainer.h"

using namespace preferences;

namespace objImport
{
// Each row ties an attribute to its toggle, with text, tooltip and bounds. A negative width is
// taken off the width of the page: "Specular" at 324 with -348 is 192 wide on a page of 540 and
// ends at 516, 24 before the edge.
const ToggleRow toggleRows[] = {
    {A_OBJIMP_SMOOTH_GROUPS_AS_BOUNDARIES, "Import smoothing groups",
     "Use the smoothgroups in the OBJ file (if present) to define the boundaries for interpolating vertex normals",
     {12, 8, 392, 24}},
    {A_OBJIMP_IMPORT_MATERIALS, "Import materials from MTL files",
     "Import materials from the supplied MTL file (if available)", {12, 32, 392, 24}},
    {A_OBJIMP_DIFFUSE, "Diffuse", "Import diffuse type materials", {28, 96, 150, 24}},
    {A_OBJIMP_GLOSSY, "Glossy", "Import glossy type materials", {164, 96, 150, 24}},
    {A_OBJIMP_SPECULAR, "Specular", "Import specular type materials", {324, 96, -348, 24}},
    {A_OBJIMP_IMPORT_IMAGE_TEXTURES, "Import Image Textures", "Import image textures if supplied", {20, 136, 200, 24}},
    {A_OBJIMP_TEX_DIFFUSE, "Diffuse (Kd)", "Import diffuse texture maps", {28, 180, 150, 24}},
    {A_OBJIMP_TEX_DIFFUSE_AS_FLOAT, "Load as float image", "Load diffuse texture maps as float image nodes",
     {324, 172, 184, 24}},
    {A_OBJIMP_TEX_SPECULAR, "Specular (Ks)", "Import specular texture maps", {28, 204, 150, 24}},
    {A_OBJIMP_TEX_SPECULAR_AS_FLOAT, "Load as float image", "Load specular texture maps as float image nodes",
     {324, 196, 184, 24}},
    {A_OBJIMP_TEX_ROUGHNESS, "Roughness (Ns)", "Import roughness maps", {28, 228, 150, 24}},
    {A_OBJIMP_TEX_ROUGHNESS_AS_FLOAT, "Load as float image", "Load roughness texture maps as float image nodes",
     {324, 220, 184, 24}},
    {A_OBJIMP_TEX_BUMP, "Bump", "Import bump maps", {28, 252, 150, 24}},
    {A_OBJIMP_TEX_BUMP_USE_SCALE, "Multiply with amount",
     "Set the power of the bump map texture node to the supplied bump amount", {164, 252, 150, 24}},
    {A_OBJIMP_TEX_BUMP_AS_FLOAT, "Load as float image", "Load bump texture maps as float image nodes",
     {324, 244, 184, 24}},
    {A_OBJIMP_TEX_OPACITY, "Opacity (d)", "Import opacity (dissolve) maps", {28, 276, 150, 24}},
    {A_OBJIMP_TEX_AUTO_ALPHA_IMAGE, "Auto alpha image",
     "Automatically loads the opacity map as alphaimage, if alpha channel is detected", {164, 276, 150, 24}},
    {A_OBJIMP_TEX_OPACITY_AS_FLOAT, "Load as float image", "Load opacity texture maps as float image nodes",
     {324, 268, 184, 24}},
    {A_OBJIMP_INVERT_OPACITY_TEX, "Invert opacity textures", "Enable the invert setting for opacity textures",
     {12, 376, 150, 24}},
    {A_OBJIMP_INVERT_OPACITY_VALUE, "Invert opacity values", "Invert the imported opacity values", {12, 352, 150, 24}},
};

struct GroupRow
{
    const char* title;
    Bounds bounds;
};

// The frames nest: at a width of 540 "Materials" spans 8 to 532, and the two others lie inside it
// from 16 to 524.
const GroupRow groupRows[] = {
    {"Materials", {8, 60, -16, 284}},
    {"Material Types", {16, 80, -32, 44}},
    {"Texture Types", {16, 164, -32, 140}},
};

struct LabelRow
{
    const char* text;
    Bounds bounds;
};

const LabelRow labelRows[] = {
    {"Glossy specular scale", {20, 312, 150, 20}},
    {"RGB colors are:", {12, 404, 108, 24}},
};

// Both boxes are centred on their label's row: 404 + 24 / 2 and 406 + 20 / 2 give 416, 312 + 20 /
// 2 and 314 + 16 / 2 give 322.
const Bounds colourSpaceBounds{128, 406, 150, 20};
const Bounds glossySpecularScaleBounds{172, 314, 320, 16};
} // namespace objImport

// The order matters in two places: the frames and labels must exist before setSize, which lays
// them out, and the range of the scale must be set before its value.
ObjImportPrefsComponent::ObjImportPrefsComponent(const AttributeContainer& attributes)
    : juce::Component("ObjImportPrefsComponent"), toggles(*this, objImport::toggleRows, std::size(objImport::toggleRows))
{
    for (const objImport::GroupRow& row : objImport::groupRows)
    {
        groups.push_back(std::make_unique<juce::GroupComponent>(juce::String(), row.title));
        styleGroup(*groups.back());
        addAndMakeVisible(*groups.back());
        // The toggles are made in the initialiser list, before the frames, which would otherwise
        // lie in front of them.
        groups.back()->toBack();
    }
    for (const objImport::LabelRow& row : objImport::labelRows)
    {
        labels.push_back(std::make_unique<juce::Label>(juce::String(), row.text));
        styleLabel(*labels.back());
        addAndMakeVisible(*labels.back());
    }
    // The ids are one above the stored values, since id 0 means no selection in a combo box: 0 is
    // linear, 1 is sRGB.
    colourSpace.addItem("linear", 1);
    colourSpace.addItem("sRGB", 2);
    colourSpace.setTooltip("Some applications export colors as linear values, while others just export them in the "
                           "screen color space. For the latter select sRGB if you want to import more accurate colors.");
    addAndMakeVisible(colourSpace);
    glossySpecularScale.setName("mGlossySpecularScale");
    addAndMakeVisible(glossySpecularScale);
    setSize(540, 452);
    glossySpecularScale.setRange(0, 1, 0, 1);

    // Loads without notifying; a scale outside 0 to 1 is cut to that range, so 3.0 shows and
    // stores as 1.0.
    toggles.load(attributes);
    glossySpecularScale.setValue(readFloat(attributes, A_OBJIMP_GLOSSY_SPECULAR_SCALE), false);
    colourSpace.load(readInt(attributes, A_OBJIMP_COLOR_SPACE));
}

ObjImportPrefsComponent::~ObjImportPrefsComponent() = default;

// Asks for the whole OBJ set; a container with just a part of it is refused.
bool ObjImportPrefsComponent::canEdit(const AttributeContainer& attributes)
{
    return attributes.hasAllOf(objImportAttributeInfos());
}

void ObjImportPrefsComponent::storeSettings(AttributeContainer& attributes) const
{
    toggles.store(attributes);
    writeFloat(attributes, A_OBJIMP_GLOSSY_SPECULAR_SCALE, float(glossySpecularScale.getValue()));
    // A value the box has no item for comes back as it was loaded, until the user picks one.
    writeInt(attributes, A_OBJIMP_COLOR_SPACE, colourSpace.value());
}

void ObjImportPrefsComponent::resized()
{
    const int w = getWidth();
    // Widgets and table rows are matched by index, so they have to be made in the order of the
    // table.
    for (size_t i = 0; i < groups.size(); ++i)
        groups[i]->setBounds(objImport::groupRows[i].bounds.in(w));
    for (size_t i = 0; i < labels.size(); ++i)
        labels[i]->setBounds(objImport::labelRows[i].bounds.in(w));
    toggles.layOut(w);
    colourSpace.setBounds(objImport::colourSpaceBounds.in(w));
    glossySpecularScale.setBounds(objImport::glossySpecularScaleBounds.in(w));
}
