#pragma once
// The content of the modal "Preferences" dialog: the pages "Application", "Controls",
// "Devices", "Out-of-core" and "Import" as tabs. Nothing is written while the dialog is open;
// storeSettings writes every page after OK.

#include <juce_gui_basics/juce_gui_basics.h>

class ApplicationPreferencesComponent;
class CollapsiblePanelStack;
class ControlsPreferencesComponent;
class CudaDeviceManagerComponent;
class GeometryPreferencesPanel;
class OutOfCorePreferencesPanel;

// The tab strip on the body colour, without an outline.
class PreferencesTabComponent : public juce::TabbedComponent
{
public:
    using juce::TabbedComponent::TabbedComponent;
    void paint(juce::Graphics& g) override;
};

class PreferencePanelComponent : public juce::Component
{
public:
    PreferencePanelComponent();
    ~PreferencePanelComponent() override;

    // Writes every page into its preference node and refreshes the views.
    void storeSettings();
    void resized() override;

    // The modal dialog over the preferences, centred on the component; stores only after OK.
    static void showDialog(juce::Component* centreAround);

    PreferencesTabComponent& tabComponent() { return *tabs; }
    ApplicationPreferencesComponent& applicationPage() { return *applicationTab; }
    ControlsPreferencesComponent& controlsPage() { return *controlsTab; }
    CudaDeviceManagerComponent& devicesPage() { return *devicesTab; }
    OutOfCorePreferencesPanel& outOfCorePage() { return *outOfCoreTab; }
    CollapsiblePanelStack& importPage() { return *importStack; }
    juce::ToggleButton& editBeforeLoading() { return *editBeforeLoadToggle; }
    GeometryPreferencesPanel& objImport() { return *objImportPanel; }
    GeometryPreferencesPanel& alembicImport() { return *alembicImportPanel; }

private:
    ApplicationPreferencesComponent* applicationTab = nullptr;
    ControlsPreferencesComponent* controlsTab = nullptr;
    CollapsiblePanelStack* importStack = nullptr;
    juce::ToggleButton* editBeforeLoadToggle = nullptr;
    GeometryPreferencesPanel* objImportPanel = nullptr;
    GeometryPreferencesPanel* alembicImportPanel = nullptr;
    CudaDeviceManagerComponent* devicesTab = nullptr;
    OutOfCorePreferencesPanel* outOfCoreTab = nullptr;
    std::unique_ptr<PreferencesTabComponent> tabs;
};
