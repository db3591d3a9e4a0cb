#include "ui/UserInterfaceStart.h"

#include "base/FileDialogs.h"
#include "import/FileMesh.h"
#include "nodetypes/GeometryArchive.h"
#include "nodes/NodeBoxMeasure.h"
#include "project/ProjectManager.h"
#include "render/RenderEngine.h"
#include "ui/AppLookAndFeel.h"
#include "ui/grapheditor/NodeItemComponent.h"
#include "ui/grapheditor/OutlinerComponent.h"
#include "ui/inspector/NodeStackComponent.h"
#include "ui/inspector/PreviewSettingsMap.h"
#include "ui/panes/WorkPaneComponent.h"
#include "ui/preferences/GeometryPreferencesPanel.h"
#include "ui/preferences/PreferencePanelComponent.h"
#include "ui/RenderTargetManager.h"
#include "ui/ToolkitFileDialogs.h"
#include "ui/viewport/RenderViewComponent.h"
#include "ui/viewport/RenderViewportContent.h"
#include "ui/viewport/SetBackgroundComponent.h"

namespace {
ToolkitFileDialogs fileDialogsOfToolkit;
std::unique_ptr<PreviewSettingsMap> previewSettings;
} // namespace

std::unique_ptr<AppLookAndFeel> installLookAndFeel()
{
    auto look = std::make_unique<AppLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel(look.get());
    return look;
}

void uninstallLookAndFeel(std::unique_ptr<AppLookAndFeel>& look)
{
    if (look && &juce::LookAndFeel::getDefaultLookAndFeel() == look.get())
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    look.reset();
}

void startUserInterface()
{
    setNodeBoxMeasure(&NodeItemComponent::preferredSize);
    WorkPaneComponent::setContentMaker(WORK_PANE_NODE_INSPECTOR, &NodeStackComponent::make);
    WorkPaneComponent::setContentMaker(WORK_PANE_OUTLINER, &OutlinerComponent::make);
    WorkPaneComponent::setContentMaker(WORK_PANE_RENDER_VIEWPORT, &RenderViewportContent::make);
    RenderEngine::setRenderViewMaker(&RenderViewComponent::make);
    ProjectManager::setBackgroundDialog(&SetBackgroundComponent::showDialog);
    RenderTargetManager::createInstance();
    setFileDialogs(&fileDialogsOfToolkit);
    previewSettings = std::make_unique<PreviewSettingsMap>();
    PreviewSettingsMap::setInstance(previewSettings.get());
    FileMesh::setSettingsEditor(&GeometryPreferencesPanel::editFileSettings);
    GeometryArchive::setImportSettingsEditor(&GeometryPreferencesPanel::editItemSettings);
    ProjectManager::setPreferencesDialog(&PreferencePanelComponent::showDialog);
}

void stopUserInterface()
{
    PreviewSettingsMap::setInstance(nullptr);
    previewSettings.reset();
    ProjectManager::setPreferencesDialog(nullptr);
    GeometryArchive::setImportSettingsEditor(nullptr);
    FileMesh::setSettingsEditor(nullptr);
    if (fileDialogs() == &fileDialogsOfToolkit)
        setFileDialogs(nullptr);
    RenderTargetManager::deleteInstance();
    ProjectManager::setBackgroundDialog(nullptr);
    RenderEngine::setRenderViewMaker(nullptr);
    WorkPaneComponent::setContentMaker(WORK_PANE_RENDER_VIEWPORT, nullptr);
    WorkPaneComponent::setContentMaker(WORK_PANE_OUTLINER, nullptr);
    WorkPaneComponent::setContentMaker(WORK_PANE_NODE_INSPECTOR, nullptr);
    setNodeBoxMeasure(nullptr);
}
