#include "ui/windows/ApiNodeGraphView.h"

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/GraphUnfoldLayout.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodePin.h"
#include "nodes/NullObjects.h"
#include "ui/AppLookAndFeel.h"
#include "ui/grapheditor/NodeGraphEditor.h"
#include "ui/grapheditor/NodeGraphEditorPanel.h"
#include "ui/panes/SplitPaneComponent.h"
#include "ui/panes/WorkPaneComponent.h"

namespace apiNodeGraphViewDetail
{
constexpr int firstWidth = 1280;
constexpr int firstHeight = 800;
// The graph editor's share of the window's width, left of the inspector.
constexpr float editorShare = 0.7f;
// What the split's divider and the editor's tab frame take beside the toolbar, at most.
constexpr int editorFrame = 8;

NodeGraph* shownGraph(NodeItem& item)
{
    return item.isGraph() && &item != &NullNodeGraph::instance() ? static_cast<NodeGraph*>(&item) : nullptr;
}

Node* createPane(RootNodeGraph& graph, int kind)
{
    Node* pane = graph.createNode(NT_WORK_PANE, 0, "", false, true, {0.0f, 0.0f});
    if (pane == nullptr)
        return nullptr;
    AttributeContainer& attributes = pane->attributes();
    attributes.valueById(A_TYPE).setInt(kind);
    attributes.valueById(A_TOOLBAR_PLACEMENT).setInt(1);
    attributes.valueById(A_MAXIMIZED).setBool(false);
    for (AttributeId id : {A_TYPE, A_TOOLBAR_PLACEMENT, A_MAXIMIZED})
        attributes.noteWrite(attributes.valueById(id));
    pane->evaluate(false);
    return pane;
}
} // namespace apiNodeGraphViewDetail

using namespace apiNodeGraphViewDetail;

juce::String& ApiNodeGraphView::windowState()
{
    static juce::String state;
    return state;
}

ApiNodeGraphView::ApiNodeGraphView(NodeItem& item, bool unfold)
    : juce::DocumentWindow("NodeGraph '" + juce::String::fromUTF8(item.name().c_str()) + "'",
                           AppLookAndFeel::get().darkBackgroundColour, juce::DocumentWindow::allButtons, true)
{
    AppLookAndFeel::setUpDocumentWindow(*this, true);
    // Sized first: the layout wraps the graph's rows to the editor's width.
    if (windowState().isNotEmpty())
        restore = std::make_unique<WindowStateRestore>(*this, windowState());
    else
    {
        centreAroundComponent(juce::TopLevelWindow::getActiveTopLevelWindow(), firstWidth, firstHeight);
        restore = std::make_unique<WindowStateRestore>(*this);
    }
    buildLayout(shownGraph(item), unfold);
    toFront(true);
}

ApiNodeGraphView::~ApiNodeGraphView()
{
    restore.reset();
    // The panes go before the layout nodes they observe.
    clearContentComponent();
}

float ApiNodeGraphView::openingRowWidth()
{
    const juce::BorderSize<int> border = getContentComponentBorder();
    const float width = editorShare * float(getWidth() - border.getLeftAndRight()) -
                        float(WorkPaneComponent::toolbarThickness + editorFrame);
    const float height = float(getHeight() - border.getTopAndBottom() - NodeGraphEditor::tabBarDepth - editorFrame);
    return NodeGraphEditorPanel::rowWidthShownWhole(width, height);
}

void ApiNodeGraphView::buildLayout(NodeGraph* graph, bool unfold)
{
    Node* inspector = createPane(layoutGraph, 2);
    // A graph built through the exported interface has its items at the origin, one over the
    // other, unless the client placed them: the window gives them places the user can see.
    const float rowWidth = openingRowWidth();
    if (unfold)
        GraphUnfoldLayout::layoutItems(graph != nullptr ? *graph : nullNodeGraph(), rowWidth);
    if (graph != nullptr)
        GraphUnfoldLayout::placeItemsWithoutPlace(*graph, rowWidth);
    Node* editor = createPane(layoutGraph, 1);
    Node* split = layoutGraph.createNode(NT_SPLIT_PANE, 0, "", false, true, {0.0f, 0.0f});
    if (split == nullptr)
        return;
    split->pinById(P_LEFT_WORK_PANE)->connectTo(editor, 0);
    split->pinById(P_RIGHT_WORK_PANE)->connectTo(inspector, 0);
    AttributeContainer& attributes = split->attributes();
    attributes.valueById(A_SPLIT_VALUE).setFloat(0.7f);
    attributes.valueById(A_VERTICAL_SPLIT).setBool(true);
    for (AttributeId id : {A_SPLIT_VALUE, A_VERTICAL_SPLIT})
        attributes.noteWrite(attributes.valueById(id));
    split->evaluate(false);
    setContentOwned(SplitPaneComponent::create(split, graph).release(), false);
}

void ApiNodeGraphView::closeButtonPressed()
{
    windowState() = getWindowStateAsString();
    setVisible(false);
}
