/*
 * Builds the preferences pages as tabs, fills them from the preference nodes and writes them back
 * on request. The constructor measures the first four pages to size the dialog, and the tab
 * component owns the pages, so the raw page pointers are valid only as long as it lives.
 * storeSettings writes all pages before it evaluates the local node and refreshes the views.
 * showDialog ties this together with a fresh panel for each call.
 */
#include "ui/preferences/PreferencePanelComponent.h"

#include <algorithm>

#include "nodes/ApplicationSettings.h"
#include "nodes/AttributeContainer.h"
#include "nodes/Node.h"
#include "nodes/NullObjects.h"
#include "project/ProjectManager.h"
#include "render/RenderEngine.h"
#include "ui/AppLookAndFeel.h"
#include "ui/CollapsiblePanelStack.h"
#include "ui/preferences/ApplicationPreferencesComponent.h"
#include "ui/preferences/ControlsPreferencesComponent.h"
#include "ui/preferences/CudaDeviceManagerComponent.h"
#include "ui/preferences/GeometryPreferencesPanel.h"
#include "ui/preferences/OutOfCorePreferencesPanel.h"
#include "ui/preferences/PreferenceControls.h"
#include "ui/preferences/SettingsComponent.h"
#include "ui/preferences/SettingsDialogWindow.h"
#include "ui/viewport/RenderViewComponent.h"

void PreferencesTabComponent::paint(juce::Graphics& g)
{
    // Fills the full width, so the area beside the last tab is covered too; the max guards against
    // a negative height.
    const int barBottom = getTabbedButtonBar().getBottom();
    g.setColour(AppLookAndFeel::get().darkBackgroundColour);
    g.fillRect(0, 0, getWidth(), std::max(0, barBottom));
}

PreferencePanelComponent::PreferencePanelComponent()
{
    tabs = std::make_unique<PreferencesTabComponent>(juce::TabbedButtonBar::TabsAtTop);
    addAndMakeVisible(*tabs);
    // The same 24 is added to the tallest page in the setSize below, so the two must change
    // together: a tallest page of 426 needs a panel of 450.
    tabs->setTabBarDepth(24);
    tabs->setOutline(0);
    const juce::Colour tabColour = AppLookAndFeel::get().panelColour;
    Node* local = localPreferencesNode();
    int tallest = 0;
    // The height is read before addTab because the tab component resizes its pages to its own
    // content area, which is still empty here. The final true hands the page over to the tab
    // component, which deletes it.
    auto addTab = [&](const char* name, juce::Component* page, bool measured) {
        if (measured)
            tallest = std::max(tallest, page->getHeight());
        tabs->addTab(name, tabColour, page, true);
    };

    applicationTab = new ApplicationPreferencesComponent(local);
    addTab("Application", applicationTab, true);
    applicationTab->loadSettings();
    controlsTab = new ControlsPreferencesComponent(local);
    addTab("Controls", controlsTab, true);
    controlsTab->loadSettings();
    devicesTab = new CudaDeviceManagerComponent(local);
    addTab("Devices", devicesTab, true);
    outOfCoreTab = new OutOfCorePreferencesPanel(local);
    addTab("Out-of-core", outOfCoreTab, true);

    editBeforeLoadToggle = new juce::ToggleButton("Edit settings before loading new geometry");
    editBeforeLoadToggle->setTooltip("When enabled, you will be presented with these options when geometry is to be "
                                     "loaded");
    // Set without notification, as this only shows the stored state; with no local node the value
    // comes from the null item.
    editBeforeLoadToggle->setToggleState(
        preferences::readBool(preferences::attributesOf(local), A_GEOIMP_EDIT_PREFS_FOR_NEW_GEOMETRY),
        juce::dontSendNotification);
    editBeforeLoadToggle->setSize(100, 24);
    objImportPanel = new GeometryPreferencesPanel(preferences::attributesOf(objImportPreferencesNode()), false);
    alembicImportPanel = new GeometryPreferencesPanel(preferences::attributesOf(alembicImportPreferencesNode()), false);
    importStack = new CollapsiblePanelStack();
    importStack->addComponent(editBeforeLoadToggle, 8);
    importStack->addPanel("OBJ import", objImportPanel, false, true);
    importStack->addPanel("Alembic import", alembicImportPanel, false, true);
    addTab("Import", importStack, false);

    // The import page scrolls: it does not set the height.
    setSize(540, tallest + 24);
    tabs->setCurrentTabIndex(0, true);
}

// Destroying tabs also deletes the pages that were added to it.
PreferencePanelComponent::~PreferencePanelComponent() = default;

void PreferencePanelComponent::resized()
{
    tabs->setBounds(getLocalBounds());
}

void PreferencePanelComponent::storeSettings()
{
    Node* local = localPreferencesNode();
    // All writes to the local node come before its evaluate call, so one evaluation covers every
    // page and the import toggle.
    applicationTab->storeSettings();
    controlsTab->storeSettings();
    devicesTab->storeSettings();
    outOfCoreTab->storeSettings();
    AttributeContainer& localAttributes = preferences::attributesOf(local);
    preferences::writeBool(localAttributes, A_GEOIMP_EDIT_PREFS_FOR_NEW_GEOMETRY, editBeforeLoadToggle->getToggleState());
    // These two nodes are written but not evaluated here, so their changed values stay dirty.
    objImportPanel->applyToNode(objImportPreferencesNode());
    alembicImportPanel->applyToNode(alembicImportPreferencesNode());
    (local != nullptr ? static_cast<NodeItem&>(*local) : nullItem()).evaluate(false);
    // The refresh comes last so that the views see the evaluated settings. Each step is skipped
    // when there is no engine, no view of this type, no manager or no dialog parent.
    if (RenderEngine* engine = RenderEngine::instance())
        if (auto* view = dynamic_cast<RenderViewComponent*>(engine->renderView()))
            view->updateViewportMode();
    if (ProjectManager* manager = ProjectManager::instance())
        if (juce::Component* main = manager->dialogParent())
            main->repaint();
}

void PreferencePanelComponent::showDialog(juce::Component* centreAround)
{
    // The panel is declared before the frame that refers to it, so it outlives the frame. Any
    // result other than 1 drops the edits along with the panel, since nothing has been written by
    // then.
    PreferencePanelComponent panel;
    SettingsComponent frame(panel, {}, 0);
    if (SettingsDialogWindow::showModal(frame, centreAround, "Preferences", false) == 1)
        panel.storeSettings();
}
