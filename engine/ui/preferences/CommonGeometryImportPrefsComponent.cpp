/*
 * Builds a page of import settings from constant tables and moves values between its widgets and
 * an attribute container. Row i of a table describes widget i of the matching vector, and loading,
 * storing, layout and lookup by attribute id all rest on that shared order. The constructor makes
 * the widgets, sizes the page, then loads the values; storeSettings walks the same tables the
 * other way. One combo also steers another widget: the face-varying boundary mode decides whether
 * the corner toggle is enabled.
 */
#include "ui/preferences/CommonGeometryImportPrefsComponent.h"

#include "import/GeometryImportPreferences.h"
#include "nodes/AttributeContainer.h"

using namespace preferences;

namespace commonImport
{
struct GroupRow
{
    const char* name;
    const char* title;
    Bounds bounds;
};

// The negative width is resolved by Bounds::in, which resized gives the page's width.
const GroupRow groupRows[] = {
    {"GrpSmoothing", "Object Smoothing", {8, 86, -16, 78}},
    {"GrpSubdivision", "Subdivide", {8, 200, -16, 242}},
};

struct LabelRow
{
    const char* name;
    const char* text;
    Bounds bounds;
    bool bold;
};

// Names here can repeat or be empty, so a label is identified by its position alone.
const LabelRow labelRows[] = {
    {"LblMaxSmoothAngle", "Maximum smooth angle:", {26, 132, 150, 24}, false},
    {"LblScaleUnits", "Length unit:", {8, 8, 96, 24}, false},
    {"lblHairThickness", "Default hair thickness:", {8, 170, 136, 24}, false},
    {"LblSubdLevel", "Subdivision level:", {16, 218, 150, 24}, false},
    {"LblSubdSharpness", "Subdivision sharpness:", {16, 270, 150, 24}, false},
    {"LblBoundInterp", "Boundary interpolation:", {28, 328, 138, 24}, false},
    {"LblSubdScheme", "Subdivision scheme:", {16, 244, 150, 24}, false},
    {"", "Polygon winding order:", {8, 34, 136, 24}, false},
    {"", "Face-varying data:", {16, 362, 472, 24}, true},
    {"LblBoundInterp", "Boundary interpolation:", {28, 386, 138, 24}, false},
    {"", "Vertex data:", {16, 306, 472, 24}, true},
    {"", "Object layers:", {8, 60, 148, 24}, false},
};

struct ComboRow
{
    AttributeId id;
    const char* name;
    const char* tooltip;
    Bounds bounds;
    std::initializer_list<const char*> items; // item ids 1, 2, ...
};

// An item's position is the number stored in the attribute: "centimeters" is 2. Append new items
// at the end, because one put in the middle would change the meaning of values already stored.
const ComboRow comboRows[] = {
    {A_GEOIMP_SCALE_UNIT, "ScaleUnits", "Set the length unit used to export the mesh file.", {164, 10, 184, 20},
     {"millimeters", "centimeters", "decimeters", "meters", "decameters", "hectometers", "kilometers", "inches",
      "feet", "yards", "furlongs", "miles", "DAZ Studio unit", "Poser native unit"}},
    {A_SUBD_BOUND_INTERP, "", "", {180, 332, 310, 20}, {"None", "Edge only", "Edge and corner"}},
    {A_SUBD_SCHEME, "", "", {180, 246, 310, 20}, {"Catmull Clark", "Loop", "Bilinear"}},
    {A_WINDING_ORDER, "", "Vertex order of the polygons of the imported meshes", {164, 36, 184, 20},
     {"Counterclockwise", "Clockwise"}},
    {A_SUBD_FVR_BOUND_INTERP, "", "", {180, 388, 310, 20}, {"None", "Edge only", "Edge and corner", "Always sharp"}},
    {A_GEOIMP_OBJECT_LAYER_IMPORT, "", "Specifies how objects are imported as object layers.", {164, 64, 184, 20},
     {"Hide", "Single object", "All objects"}},
};

struct BoxRow
{
    AttributeId id;
    Bounds bounds;
    // The slider may span less than the box accepts: hair thickness takes 1e-7 to 1000, its slider
    // 1e-5 to 0.1.
    double step, minimum, maximum, sliderMinimum, sliderMaximum;
    bool logarithmic;
    // Chooses readInt and writeInt over the float pair, so it has to agree with the attribute's
    // type.
    bool integer;
};

const BoxRow boxRows[] = {
    {A_GEOIMP_MAX_SMOOTH_ANGLE, {180, 134, 310, 20}, 0.1, 0, 180, 0, 180, false, false},
    {A_GEOIMP_DEFAULT_HAIR_THICKNESS, {180, 172, 310, 20}, 0.001, 1e-7, 1000, 1e-5, 0.1, true, false},
    {A_SUBD_LEVEL, {180, 220, 310, 20}, 1, 0, 10, 0, 10, false, true},
    {A_SUBD_SHARPNESS, {180, 272, 310, 20}, 0.001, 0, 10, 0, 10, true, false},
};

const ToggleRow toggleRows[] = {
    {A_GEOIMP_LOAD_VERTEX_NORMALS, "Load vertex normals",
     "Use vertex normals stored in the mesh file. Otherwise they will be computed during import.",
     {26, 106, 270, 24}},
    {A_SUBD_FVR_PROPAGATE_CORNERS, "Propagate corners", "Propagate corners in Edge and corner mode",
     {34, 410, 270, 24}},
};
// Component names by toggle row index; the constructor reads one for each row, so both tables must
// grow together.
const char* const toggleNames[] = {"LoadVertexNormals", "Propagate corners"};

// Item id in the face-varying list: "None" is 1, "Edge only" 2, "Edge and corner" 3.
constexpr int edgeAndCorner = 3;
} // namespace commonImport

CommonGeometryImportPrefsComponent::CommonGeometryImportPrefsComponent(const AttributeContainer& attributes)
    : toggles(*this, commonImport::toggleRows, std::size(commonImport::toggleRows))
{
    for (size_t i = 0; i < std::size(commonImport::toggleRows); ++i)
    {
        juce::ToggleButton& toggle = *toggles.toggleFor(commonImport::toggleRows[i].id);
        toggle.setName(commonImport::toggleNames[i]);
    }
    for (const commonImport::GroupRow& row : commonImport::groupRows)
    {
        groups.push_back(std::make_unique<juce::GroupComponent>(row.name, row.title));
        styleGroup(*groups.back());
        addAndMakeVisible(*groups.back());
        // The toggles were constructed before the groups, so the frames are sent behind them.
        groups.back()->toBack();
    }
    for (const commonImport::LabelRow& row : commonImport::labelRows)
    {
        labels.push_back(std::make_unique<juce::Label>(row.name, row.text));
        styleLabel(*labels.back(), row.bold);
        addAndMakeVisible(*labels.back());
    }
    for (const commonImport::ComboRow& row : commonImport::comboRows)
    {
        auto combo = std::make_unique<ValueComboBox>(row.name);
        // Ids start at 1 because JUCE keeps 0 for "nothing selected".
        int itemId = 1;
        for (const char* item : row.items)
            combo->addItem(item, itemId++);
        combo->setTooltip(row.tooltip);
        combo->addListener(this);
        addAndMakeVisible(*combo);
        combos.push_back(std::move(combo));
    }
    for (size_t i = 0; i < std::size(commonImport::boxRows); ++i)
    {
        boxes.push_back(std::make_unique<NumericBox>(0.001));
        addAndMakeVisible(*boxes.back());
    }
    // Calls resized at once, so it comes after the widgets have been made.
    setSize(540, 446);
    for (size_t i = 0; i < std::size(commonImport::boxRows); ++i)
    {
        const commonImport::BoxRow& row = commonImport::boxRows[i];
        boxes[i]->setStep(row.step);
        boxes[i]->setLogarithmic(row.logarithmic);
        boxes[i]->setRange(row.minimum, row.maximum, row.sliderMinimum, row.sliderMaximum);
    }
    toggles.load(attributes);
    for (size_t i = 0; i < std::size(commonImport::boxRows); ++i)
    {
        const commonImport::BoxRow& row = commonImport::boxRows[i];
        const double value = row.integer ? double(readInt(attributes, row.id)) : double(readFloat(attributes, row.id));
        // The range is set by now and limits the value: a stored smooth angle of 200 would show,
        // and later be stored, as 180.
        boxes[i]->setValue(value, false);
    }
    for (size_t i = 0; i < std::size(commonImport::comboRows); ++i)
        combos[i]->load(readInt(attributes, commonImport::comboRows[i].id));
    // Sets the initial state directly, without relying on a change message from the loads above.
    updatePropagateCorners();
}

CommonGeometryImportPrefsComponent::~CommonGeometryImportPrefsComponent() = default;

// The constructor and storeSettings don't make this check themselves, so ask here first.
bool CommonGeometryImportPrefsComponent::canEdit(const AttributeContainer& attributes)
{
    return attributes.hasAllOf(geometryImportAttributeInfos());
}

void CommonGeometryImportPrefsComponent::storeSettings(AttributeContainer& attributes) const
{
    toggles.store(attributes);
    for (size_t i = 0; i < std::size(commonImport::boxRows); ++i)
    {
        const commonImport::BoxRow& row = commonImport::boxRows[i];
        if (row.integer)
            writeInt(attributes, row.id, truncatedInt(float(boxes[i]->getValue())));
        else
            writeFloat(attributes, row.id, float(boxes[i]->getValue()));
    }
    // Uses value() and not the selected id, so that a stored number without a matching item is
    // written back unchanged.
    for (size_t i = 0; i < std::size(commonImport::comboRows); ++i)
        writeInt(attributes, commonImport::comboRows[i].id, combos[i]->value());
}

// The loops end at the vectors' sizes, so a call made before the widgets exist skips them.
void CommonGeometryImportPrefsComponent::resized()
{
    const int w = getWidth();
    for (size_t i = 0; i < groups.size(); ++i)
        groups[i]->setBounds(commonImport::groupRows[i].bounds.in(w));
    for (size_t i = 0; i < labels.size(); ++i)
        labels[i]->setBounds(commonImport::labelRows[i].bounds.in(w));
    for (size_t i = 0; i < combos.size(); ++i)
        combos[i]->setBounds(commonImport::comboRows[i].bounds.in(w));
    for (size_t i = 0; i < boxes.size(); ++i)
        boxes[i]->setBounds(commonImport::boxRows[i].bounds.in(w));
    toggles.layOut(w);
}

void CommonGeometryImportPrefsComponent::comboBoxChanged(juce::ComboBox* box)
{
    if (box == comboFor(A_SUBD_FVR_BOUND_INTERP))
        updatePropagateCorners();
}

ValueComboBox* CommonGeometryImportPrefsComponent::comboFor(AttributeId id) const
{
    return preferences::controlFor(commonImport::comboRows, combos, id);
}

NumericBox* CommonGeometryImportPrefsComponent::boxFor(AttributeId id) const
{
    return preferences::controlFor(commonImport::boxRows, boxes, id);
}

// Only id 3 enables the toggle; "Always sharp" (4) disables it like the rest. Disabling does not
// untick it. Both lookups are dereferenced unchecked, so the two attributes must keep their table
// rows.
void CommonGeometryImportPrefsComponent::updatePropagateCorners()
{
    toggleFor(A_SUBD_FVR_PROPAGATE_CORNERS)->setEnabled(comboFor(A_SUBD_FVR_BOUND_INTERP)->getSelectedId() == commonImport::edgeAndCorner);
}
