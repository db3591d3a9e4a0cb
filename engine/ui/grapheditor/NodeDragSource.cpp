#include "ui/grapheditor/NodeDragSource.h"

#include <algorithm>
#include <vector>

#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodePin.h"
#include "nodes/UndoManager.h"

namespace nodeDragSourceDetail
{
NodeDragSource* currentSource = nullptr;

// Clears the current source when the toolkit's drag image (the drag itself) goes away, after
// the drop target was told of the drop.
class DragEndWatch : public juce::ComponentListener
{
public:
    void watch(juce::Component& dragImage, NodeDragSource* source)
    {
        stop();
        image = &dragImage;
        watched = source;
        dragImage.addComponentListener(this);
    }

    void forget(const NodeDragSource* source)
    {
        if (watched == source)
            watched = nullptr;
    }

    void componentBeingDeleted(juce::Component& component) override
    {
        component.removeComponentListener(this);
        image = nullptr;
        if (watched != nullptr && currentSource == watched)
            currentSource = nullptr;
        watched = nullptr;
    }

private:
    juce::Component* image = nullptr;
    NodeDragSource* watched = nullptr;

    void stop()
    {
        if (image != nullptr)
            image->removeComponentListener(this);
        image = nullptr;
        watched = nullptr;
    }
};

DragEndWatch& dragEndWatch()
{
    static DragEndWatch watch;
    return watch;
}

// The connection target in place of the replaced item: the new node itself, or the new graph's
// first output linker of the pin's type.
Node* replacementTarget(NodeItem* made, NodePin* pin)
{
    if (made->isNode())
        return static_cast<Node*>(made);
    return pin != nullptr ? static_cast<NodeGraph*>(made)->findFirstOutputNode(pin->type()) : nullptr;
}

// The pins that read the replaced item now: a copy, since connecting changes the set.
std::vector<NodePin*> readersOf(NodeItem* replaced, NodePin* pin)
{
    Node* source = pin != nullptr ? pin->connectedItem() : nullptr;
    if (source == nullptr && replaced->isNode())
        source = static_cast<Node*>(replaced);
    std::vector<NodePin*> readers;
    if (source != nullptr)
        readers.assign(source->destinations().begin(), source->destinations().end());
    if (pin != nullptr && std::find(readers.begin(), readers.end(), pin) == readers.end())
        readers.push_back(pin);
    return readers;
}
} // namespace nodeDragSourceDetail

using namespace nodeDragSourceDetail;

NodeDragSource::~NodeDragSource()
{
    if (currentSource == this)
        currentSource = nullptr;
    dragEndWatch().forget(this);
}

NodeItem* NodeDragSource::createItemIn(NodeGraph* graph, Zizuza::Vec2<float> position)
{
    return createItem(*this, graph, nullptr, nullptr, position);
}

NodeItem* NodeDragSource::makeItem(NodeItemOwner*, Zizuza::Vec2<float>)
{
    return nullptr;
}

void NodeDragSource::startDrag(juce::DragAndDropContainer& container, juce::Component* sourceComponent,
                               const juce::ScaledImage& image, juce::Point<int> imageOffset, bool isGraph)
{
    const int dragsBefore = container.getNumCurrentDrags();
    container.startDragging(juce::var(isGraph ? "NodeGraph" : "Node"), sourceComponent, image, false, &imageOffset);
    // The toolkit starts no drag without a pressed mouse button; then there is none to be current for.
    auto* owner = dynamic_cast<juce::Component*>(&container);
    if (owner == nullptr || container.getNumCurrentDrags() <= dragsBefore || owner->getNumChildComponents() == 0)
        return;
    // The drag image is the container's newest child and lives exactly as long as the drag.
    dragEndWatch().watch(*owner->getChildComponent(owner->getNumChildComponents() - 1), this);
    currentSource = this;
}

NodeDragSource* NodeDragSource::current()
{
    return currentSource;
}

NodeItem* NodeDragSource::createItem(NodeDragSource& source, NodeItemOwner* owner, NodeItem* replaced, NodePin* pin,
                                     Zizuza::Vec2<float> position)
{
    if (owner == nullptr)
        return nullptr;
    if (replaced != nullptr)
    {
        position = replaced->position();
        UndoManager::beginTransaction(0);
        UndoManager::recordItemDeleted(replaced, 0);
    }
    else
        UndoManager::beginTransaction(0);
    NodeItem* made = source.makeItem(owner, position);
    if (made == nullptr)
    {
        UndoManager::discardTransaction();
        return nullptr;
    }
    if (replaced != nullptr && !owner->isPin)
    {
        Node* target = replacementTarget(made, pin);
        if (pin != nullptr && (target == nullptr || !pin->canConnectTo(target, false)))
        {
            UndoManager::discardTransaction();
            owner->destroyItem(made, false);
            return nullptr;
        }
        // Without a pin to fit, the readers that can read the new node move to it.
        for (NodePin* reader : readersOf(replaced, pin))
            if (target != nullptr && (reader == pin || reader->canConnectTo(target, false)))
                reader->connectTo(target, 3);
        owner->destroyItem(replaced, false);
    }
    UndoManager::recordItemCreated(made, 0);
    UndoManager::endTransaction(0);
    ChangeManager::update();
    return made;
}

bool isNodeDragDescription(const juce::DragAndDropTarget::SourceDetails& details)
{
    const juce::String text = details.description.toString();
    return text == "Node" || text == "NodeGraph";
}
