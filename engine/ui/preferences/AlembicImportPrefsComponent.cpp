/*
 * Builds the Alembic import options from one table of toggles, copies them from an attribute
 * container on construction and back when the owner calls storeSettings. Until then a click
 * changes only the widgets. A second table pairs each dependent toggle with the option it refines,
 * and is applied once after loading and again after each click.
 */
#include "ui/preferences/AlembicImportPrefsComponent.h"

#include "import/GeometryImportPreferences.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeInfoSet.h"
#include "nodes/IdNameRegistry.h"

using namespace preferences;

namespace abcImport
{
// Made in this order; "Import geometry" is the top row all the same. Tooltips are the
// attributes' descriptions.
const ToggleRow toggleRows[] = {
    {A_ABCIMP_IMPORT_CAMERAS, "Import cameras", "", {8, 32, -16, 24}},
    {A_ABCIMP_EXTRA_CAMERA_INPUTS, "Create camera inputs", "", {8, 56, -16, 24}},
    {A_ABCIMP_IMPORT_GEOMETRY, "Import geometry", "", {8, 8, -16, 24}},
    {A_ABCIMP_MERGE_MATERIALS, "Merge materials with the same name.", "", {8, 88, -16, 24}},
    {A_ABCIMP_LOAD_OBJECTS, "Load object layers.", "", {8, 112, -16, 24}},
    {A_ABCIMP_MERGE_OBJECTS, "Merge object layers with the same name.", "", {8, 136, -16, 24}},
    {A_ABCIMP_DETECT_INSTANCES, "Detect instances using checksums.", "", {8, 168, -16, 24}},
    {A_ABCIMP_SUBDIV_ALL_MESHES, "Subdivide all meshes.", "", {8, 200, -16, 24}},
};

// Each dependent toggle is enabled exactly while the option it refines is on.
const std::pair<AttributeId, AttributeId> dependencies[] = {
    {A_ABCIMP_EXTRA_CAMERA_INPUTS, A_ABCIMP_IMPORT_CAMERAS},
    {A_ABCIMP_MERGE_OBJECTS, A_ABCIMP_LOAD_OBJECTS},
};
} // namespace abcImport

AlembicImportPrefsComponent::AlembicImportPrefsComponent(const AttributeContainer& attributes)
    : toggles(*this, abcImport::toggleRows, std::size(abcImport::toggleRows))
{
    for (const ToggleRow& row : abcImport::toggleRows)
    {
        // Dereferenced unchecked: the id comes from the same table the toggles were built from.
        juce::ToggleButton& toggle = *toggles.toggleFor(row.id);
        toggle.setName(IdNameRegistry::instance().attributeIdName(row.id));
        // An attribute without catalogue information keeps the table's empty tooltip.
        if (const AttributeInfo* info = alembicImportAttributeInfos().findInfo(row.id))
            toggle.setTooltip(juce::String::fromUTF8(info->description));
        toggle.addListener(this);
    }
    toggles.load(attributes);
    // The lowest row starts at 200 and is 24 high, which leaves a margin of 8.
    setSize(500, 232);
    // Must follow the load, as it reads the toggle states just set.
    updateDependentToggles();
}

AlembicImportPrefsComponent::~AlembicImportPrefsComponent() = default;

bool AlembicImportPrefsComponent::canEdit(const AttributeContainer& attributes)
{
    return attributes.hasAllOf(alembicImportAttributeInfos());
}

void AlembicImportPrefsComponent::storeSettings(AttributeContainer& attributes) const
{
    toggles.store(attributes);
}

void AlembicImportPrefsComponent::resized()
{
    toggles.layOut(getWidth());
}

// Any click re-evaluates both pairs, so the button need not be identified.
void AlembicImportPrefsComponent::buttonClicked(juce::Button*)
{
    updateDependentToggles();
}

void AlembicImportPrefsComponent::updateDependentToggles()
{
    // Only the enabled state changes; a greyed-out dependent keeps its tick.
    for (const auto& [dependent, refined] : abcImport::dependencies)
        toggleFor(dependent)->setEnabled(toggleFor(refined)->getToggleState());
}
