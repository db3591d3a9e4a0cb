/*
 * Builds a panel of geometry import controls from an attribute container and writes their state
 * back on request. The constructor decides which option groups exist, and storeSettings later
 * writes just those. The two edit functions wrap this in a modal dialog: they fill a panel, show
 * it, and store only after it was confirmed. One writes to a separate target container, the other
 * back to the item it read from.
 */
#include "ui/preferences/GeometryPreferencesPanel.h"

#include "nodes/AttributeContainer.h"
#include "nodes/NodeItem.h"
#include "nodes/NullObjects.h"
#include "project/ProjectManager.h"
#include "ui/preferences/AlembicImportPrefsComponent.h"
#include "ui/preferences/CommonGeometryImportPrefsComponent.h"
#include "ui/preferences/ObjImportPrefsComponent.h"
#include "ui/preferences/PreferenceControls.h"
#include "ui/preferences/SettingsComponent.h"
#include "ui/preferences/SettingsDialogWindow.h"

// Stacks the groups from top to bottom, with y as the top of the next one. The smoothing toggle
// and the full OBJ group exclude each other, so at most one of them is created.
GeometryPreferencesPanel::GeometryPreferencesPanel(const AttributeContainer& attributes, bool compact)
{
    const bool hasObj = ObjImportPrefsComponent::canEdit(attributes);
    const bool hasAlembic = AlembicImportPrefsComponent::canEdit(attributes);
    commonPrefs = std::make_unique<CommonGeometryImportPrefsComponent>(attributes);
    addAndMakeVisible(*commonPrefs);
    const int commonHeight = commonPrefs->getHeight();
    int y = commonHeight + 8;
    if (hasObj && compact)
    {
        smoothGroups = std::make_unique<juce::ToggleButton>("import smoothing groups");
        smoothGroups->setName("smooth_interpolatewithsmoothgroups");
        smoothGroups->setTooltip("Use the smoothgroups in the OBJ file (if present) to define the boundaries for "
                                 "interpolating vertex normals");
        smoothGroups->setSize(392, 24);
        smoothGroups->setToggleState(preferences::readBool(attributes, A_OBJIMP_SMOOTH_GROUPS_AS_BOUNDARIES),
                                     juce::dontSendNotification);
        addAndMakeVisible(*smoothGroups);
        smoothGroups->setTopLeftPosition(8, commonHeight + 16);
        // Leaves 8 pixels above and below the toggle. With a common part 100 high, the toggle
        // covers 116 to 140 and the next group starts at 148.
        y = commonHeight + 48;
    }
    if (hasObj && !compact)
    {
        objPrefs = std::make_unique<ObjImportPrefsComponent>(attributes);
        addAndMakeVisible(*objPrefs);
        objPrefs->setTopLeftPosition(0, y);
        y += objPrefs->getHeight();
    }
    if (hasAlembic)
    {
        alembicPrefs = std::make_unique<AlembicImportPrefsComponent>(attributes);
        addAndMakeVisible(*alembicPrefs);
        alembicPrefs->setTopLeftPosition(0, y);
        y += alembicPrefs->getHeight();
    }
    // Comes last because it triggers resized, which stretches the children added so far.
    setSize(540, y);
}

// Defined here because the header only forward-declares the option components, and unique_ptr
// needs their complete types to delete them.
GeometryPreferencesPanel::~GeometryPreferencesPanel() = default;

// A null pointer means the group was not offered, so its attributes in the target are not written
// by it.
void GeometryPreferencesPanel::storeSettings(AttributeContainer& target) const
{
    commonPrefs->storeSettings(target);
    if (objPrefs)
        objPrefs->storeSettings(target);
    if (alembicPrefs)
        alembicPrefs->storeSettings(target);
    if (smoothGroups)
        preferences::writeBool(target, A_OBJIMP_SMOOTH_GROUPS_AS_BOUNDARIES, smoothGroups->getToggleState());
}

void GeometryPreferencesPanel::applyToNode(NodeItem* node) const
{
    // Starting from the node's present attributes keeps the values of those the panel does not
    // offer.
    AttributeContainer copy(preferences::attributesOf(node));
    storeSettings(copy);
    NodeItem& target = node != nullptr ? *node : nullItem();
    target.copyAttrsFrom(copy, 0);
}

// Stretches each child to the right edge and keeps its position and height: at a width of 540, the
// toggle at x 8 becomes 532 wide.
void GeometryPreferencesPanel::resized()
{
    for (juce::Component* child : getChildren())
        child->setSize(getWidth() - child->getX(), child->getHeight());
}

// Blocks until the dialog closes. The frame is a local built around the caller's panel, so the
// panel must outlive the call and still holds the edited state afterwards. Without a project
// manager the dialog has no parent. Any result other than 1 counts as cancelled.
bool GeometryPreferencesPanel::showDialog(GeometryPreferencesPanel& panel, const std::string& title)
{
    SettingsComponent frame(panel, {}, 0);
    ProjectManager* manager = ProjectManager::instance();
    juce::Component* parent = manager != nullptr ? manager->dialogParent() : nullptr;
    return SettingsDialogWindow::showModal(frame, parent, juce::String::fromUTF8(title.c_str()), false) == 1;
}

// materialsPresent serves as the panel's compact flag, so when it is true, OBJ settings are
// reduced to the smoothing toggle. After a cancel the target is untouched and false is returned.
bool GeometryPreferencesPanel::editFileSettings(const AttributeContainer& fileSettings, bool materialsPresent,
                                                const std::string& title, AttributeContainer& target)
{
    GeometryPreferencesPanel panel(fileSettings, materialsPresent);
    if (!showDialog(panel, title))
        return false;
    panel.storeSettings(target);
    return true;
}

// Always uses the compact form. The item is read when the panel is built and changed only after
// confirmation.
bool GeometryPreferencesPanel::editItemSettings(NodeItem& item, const std::string& title)
{
    GeometryPreferencesPanel panel(item.attributes(), true);
    if (!showDialog(panel, title))
        return false;
    panel.applyToNode(&item);
    return true;
}
