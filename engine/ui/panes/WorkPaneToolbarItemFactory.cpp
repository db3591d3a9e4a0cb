#include "ui/panes/WorkPaneToolbarItemFactory.h"

#include <algorithm>
#include <iterator>

#include "base/Log.h"
#include "base/ResourceData.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "nodes/NullObjects.h"
#include "render/RenderEngine.h"
#include "ui/MyToolbarButton.h"
#include "ui/panes/MaximisingPaneArea.h"
#include "ui/panes/WorkPaneComponent.h"

namespace workPaneToolbarItemFactoryDetail
{
struct ButtonRecord
{
    int id;
    const char* text;
    int imageSlot;
    int toggledImageSlot; // -1: the normal image
    bool alwaysOpaque;
    const char* tooltip; // null: none at creation
};

const ButtonRecord buttonRecords[] = {
    {1002, "Recenter view", 85, -1, true, "Recenter view"},
    {1003, "Customize pane/menu", 15, -1, true, "Customize this pane/menu"},
    {1004, "Pane maximize", 39, 57, true, "Maximize this pane"},
    {2002, "Restart render", 94, -1, true, "Restart render"},
    {2003, "Pause render", 72, -1, false, "Pause render"},
    {2004, "Start render", 79, -1, false, nullptr},
    {2005, "Lock render", 132, 27, false, "Lock this pane"},
    {2006, "Save render", 99, -1, true, "Save render to image file"},
    {2009, "Pick Material", 74, -1, false,
     "Enable/disable material picking mode\nWhen enabled, select materials by picking on the rendered image (M)"},
    {2010, "Pick Target", 77, -1, false,
     "Enable/disable camera target picking mode\nWhen enabled, look at objects by picking on the rendered image (T)"},
    {2011, "Pick Camera Focus", 73, -1, false,
     "Enable/disable focus picking mode\nWhen enabled, set camera focus by picking on the rendered image (F)"},
    {2019, "Reset camera", 112, -1, true, "Reset camera view to default"},
    {2020, "Fit to viewport", 28, -1, false, "Fit rendered image to viewport size"},
    {2021, "Copy render", 14, -1, true, "Copy render to clipboard"},
    {2022, "Pick White Balance", 78, -1, false, "Enable/disable white balance picking mode"},
    {2024, "Set background image", 3, -1, true, "Set background image"},
    {2025, "Camera view presets", 5, -1, true, "Camera view presets"},
    {2026, "Stop render", 117, -1, false, "Stop Render"},
    {2027, "Pick Object", 75, -1, false,
     "Enable/disable object picking mode\nWhen enabled, select object layers by picking on the rendered image (O)"},
    {2028, "Pick render region", 76, -1, false,
     "Enable/Disable render region picking mode\nWhen enabled, set render region by picking and dragging on the "
     "rendered image"},
    {2029, "Export render passes", 93, -1, true, "Export render passes to file"},
    {3005, "Re-arrange graph", 130, -1, true, "Re-arrange graph"},
    {3006, "Re-arrange graph and sub-graphs", 131, -1, true, "Re-arrange graph and sub-graphs"},
    {4001, "Collapse all", 13, -1, true, "Collapse all nodes"},
    {4002, "Expand all", 129, -1, true, "Expand all nodes"},
    {5001, "Collapse all", 13, -1, true, "Collapse all nodes"},
    {5002, "Expand all", 129, -1, true, "Expand all nodes"},
};

struct ComboEntry
{
    int imageSlot;
    const char* text;
    int id;
};

struct ComboRecord
{
    int id;
    const char* name;
    ComboEntry entries[3];
    const char* tooltip;
};

const ComboRecord comboRecords[] = {
    {2013, "Subsampling", {{96, "No Subsampling", 1}, {97, "2\xc3\x97" "2 subsampling", 2}, {98, "4\xc3\x97" "4 subsampling", 4}},
     "Subsampling"},
    {2017, "Clay mode", {{11, "Normal", 1}, {12, "Clay", 2}, {10, "Colored Clay", 3}}, "Clay rendering mode"},
    {2023, "Render priority",
     {{82, "High render priority", 3}, {84, "Medium render priority", 2}, {83, "Low render priority", 1}},
     "Render priority"},
};

constexpr int sep = juce::ToolbarItemFactory::separatorBarId;
constexpr int spc = juce::ToolbarItemFactory::spacerId;
constexpr int flex = juce::ToolbarItemFactory::flexibleSpacerId;

const int graphEditorDefaults[] = {1002, sep, 3005, 3006, sep, flex, 1003};
const int inspectorDefaults[] = {4002, 4001, sep, flex, 1003};
const int viewportDefaults[] = {1002, 2019, 2025, sep, spc,  2026, 2002, spc,  sep,  2003, 2004, sep,
                                2020, sep,  2011, 2022, 2009, 2027, 2010, 2028, sep,  2017, 2013, sep,
                                2023, sep,  2021, 2006, 2029, 2024, sep,  2005, sep,  flex, 1003};
const int outlinerDefaults[] = {5002, 5001, sep, flex, 1003};
const int otherDefaults[] = {sep, flex, 1003};

const ButtonRecord* findButton(int id)
{
    const auto* found = std::find_if(std::begin(buttonRecords), std::end(buttonRecords),
                                     [id](const ButtonRecord& record) { return record.id == id; });
    return found != std::end(buttonRecords) ? found : nullptr;
}

const ComboRecord* findCombo(int id)
{
    const auto* found = std::find_if(std::begin(comboRecords), std::end(comboRecords),
                                     [id](const ComboRecord& record) { return record.id == id; });
    return found != std::end(comboRecords) ? found : nullptr;
}

template <size_t N>
void append(juce::Array<int>& ids, const int (&set)[N])
{
    for (int id : set)
        ids.add(id);
}
} // namespace workPaneToolbarItemFactoryDetail

using namespace workPaneToolbarItemFactoryDetail;

ToolbarComboBox::ToolbarComboBox(const juce::String& name, WorkPaneComponent* workPaneIn, int itemId)
    : juce::ToolbarItemComponent(itemId, name, true), box(name), workPane(workPaneIn)
{
    addAndMakeVisible(box);
    box.addListener(this);
}

ToolbarComboBox::~ToolbarComboBox()
{
    box.removeListener(this);
}

bool ToolbarComboBox::getToolbarItemSizes(int, bool isToolbarVertical, int& preferredSize, int& minSize,
                                          int& maxSize)
{
    int width = 0;
    int height = 0;
    box.getIdealSize(width, height);
    preferredSize = minSize = maxSize = (isToolbarVertical ? height : width) + 8;
    return true;
}

void ToolbarComboBox::contentAreaChanged(const juce::Rectangle<int>& area)
{
    box.setSize(area.getWidth() - 2, std::min(area.getHeight() - 2, 20));
    box.setCentrePosition(area.getX() + area.getWidth() / 2, area.getY() + area.getHeight() / 2);
}

void ToolbarComboBox::iconComboBoxChanged(IconComboBox* changed)
{
    if (changed != &box)
    {
        reportError("Invalid icon combo box!");
        return;
    }
    if (workPane != nullptr)
        workPane->toolbarComboChanged(*this);
}

WorkPaneToolbarItemFactory::WorkPaneToolbarItemFactory(Node* nodeIn, WorkPaneComponent* workPaneIn)
    : node(nodeIn), pane(workPaneIn)
{
}

WorkPaneToolbarItemFactory::~WorkPaneToolbarItemFactory() = default;

int WorkPaneToolbarItemFactory::paneKind() const
{
    Node& shown = node != nullptr ? *node : NullNode::instance();
    return shown.attributes().valueById(A_TYPE).getInt();
}

void WorkPaneToolbarItemFactory::getDefaultItemSet(juce::Array<int>& ids)
{
    switch (paneKind())
    {
    case 1: append(ids, graphEditorDefaults); break;
    case 2: append(ids, inspectorDefaults); break;
    case 3: append(ids, viewportDefaults); break;
    case 4: append(ids, outlinerDefaults); break;
    default: append(ids, otherDefaults); break;
    }
}

void WorkPaneToolbarItemFactory::getAllToolbarItemIds(juce::Array<int>& ids)
{
    juce::Array<int> defaults;
    getDefaultItemSet(defaults);
    for (int id : defaults)
        if (id != sep && id != spc && id != flex)
            ids.add(id);
    if (offersMaximise())
        ids.add(workPaneItem::maximise);
    ids.add(sep);
    ids.add(spc);
    ids.add(flex);
}

bool WorkPaneToolbarItemFactory::offersMaximise() const
{
    return pane != nullptr && pane->findParentComponentOfClass<MaximisingPaneArea>() != nullptr;
}

juce::ToolbarItemComponent* WorkPaneToolbarItemFactory::createItem(int itemId)
{
    if (itemId == workPaneItem::maximise && !offersMaximise())
        return nullptr;
    if (findButton(itemId) != nullptr)
        return createButton(itemId);
    if (findCombo(itemId) != nullptr)
        return createCombo(itemId);
    return nullptr;
}

juce::ToolbarItemComponent* WorkPaneToolbarItemFactory::createButton(int itemId)
{
    const ButtonRecord& record = *findButton(itemId);
    const juce::Image normal = resourceImage(record.imageSlot);
    const juce::Image toggled = record.toggledImageSlot < 0 ? normal : resourceImage(record.toggledImageSlot);
    auto* button = new MyToolbarButton(itemId, record.text, normal, toggled, record.alwaysOpaque);
    if (pane != nullptr)
        button->addListener(pane);
    if (record.tooltip != nullptr)
        button->setTooltip(record.tooltip);
    button->setClickingTogglesState(false);
    button->setToggleState(true, juce::dontSendNotification);
    return button;
}

juce::ToolbarItemComponent* WorkPaneToolbarItemFactory::createCombo(int itemId)
{
    const ComboRecord& record = *findCombo(itemId);
    auto* combo = new ToolbarComboBox(record.name, pane, itemId);
    for (const ComboEntry& entry : record.entries)
        combo->comboBox().addItem(resourceImage(entry.imageSlot), juce::String::fromUTF8(entry.text), entry.id, true);
    if (itemId == workPaneItem::renderPriority)
    {
        // The stored project priority reaches the engine whenever a viewport toolbar is built.
        const int priority = WorkPaneComponent::projectSettings().attributes().valueById(A_RENDER_PRIORITY).getInt();
        if (RenderEngine* engine = RenderEngine::instance())
            engine->setRenderPriority(std::uint32_t(priority));
        combo->comboBox().setSelectedId(priority + 1, juce::dontSendNotification);
    }
    combo->comboBox().setTooltip(record.tooltip);
    return combo;
}
