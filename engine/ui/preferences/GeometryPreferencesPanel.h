#pragma once
// The geometry import options of a container: always the common ones, then the OBJ options
// (compact: only the smoothing-group toggle) and the Alembic options when the container holds
// those sets. It buffers: nothing is written before storeSettings or applyToNode.

#include <memory>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

class AlembicImportPrefsComponent;
class AttributeContainer;
class CommonGeometryImportPrefsComponent;
class NodeItem;
class ObjImportPrefsComponent;

class GeometryPreferencesPanel : public juce::Component
{
public:
    GeometryPreferencesPanel(const AttributeContainer& attributes, bool compact);
    ~GeometryPreferencesPanel() override;

    void storeSettings(AttributeContainer& target) const;
    // Stores into a copy of the node's attributes and lets the node take them over without
    // evaluation; a null node stands for the null item, which stores nothing.
    void applyToNode(NodeItem* node) const;

    void resized() override;

    CommonGeometryImportPrefsComponent& common() const { return *commonPrefs; }
    ObjImportPrefsComponent* obj() const { return objPrefs.get(); }
    juce::ToggleButton* smoothGroupsToggle() const { return smoothGroups.get(); }
    AlembicImportPrefsComponent* alembic() const { return alembicPrefs.get(); }

    // The modal import settings dialog over the panel, titled as given and centred on the
    // project's dialog parent: true after OK.
    static bool showDialog(GeometryPreferencesPanel& panel, const std::string& title);
    // The dialogs the node types and the file meshes open through the hooks they offer.
    static bool editFileSettings(const AttributeContainer& fileSettings, bool materialsPresent,
                                 const std::string& title, AttributeContainer& target);
    static bool editItemSettings(NodeItem& item, const std::string& title);

private:
    std::unique_ptr<CommonGeometryImportPrefsComponent> commonPrefs;
    std::unique_ptr<ObjImportPrefsComponent> objPrefs;
    std::unique_ptr<juce::ToggleButton> smoothGroups;
    std::unique_ptr<AlembicImportPrefsComponent> alembicPrefs;
};
