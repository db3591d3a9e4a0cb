/*
 * Serves the entry of an empty pin until something appears behind it. typeSelected creates the
 * chosen item inside the pin, and handleChange refreshes the entry once an addition or connection
 * at this pin is reported. A null pin is replaced by the null pin object, so shownPin is never
 * null, though its node may be.
 */
#include "ui/inspector/NsPinData.h"

#include "base/Log.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/NodePinInfo.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/NullObjects.h"
#include "nodes/UndoManager.h"

NsPinData::NsPinData(NodeStackItemComponent* owner, int level, NodePin* pin)
    : NodeStackData(owner, level, 0, false, pinTypeColour((pin != nullptr ? *pin : nullNodePin()).type()).toJuceColour()),
      shownPin(pin != nullptr ? pin : &nullNodePin())
{
    // At level 0, and under a graph's entry, no parent entry reports what is added to the pin.
    Node* node = shownPin->node();
    // NsNodeData already rebuilds for additions inside its node's pins, so this row then listens
    // for connections only.
    const bool parentReportsAdditions = level != 0 && node != nullptr && !node->isLinker();
    observe(node, parentReportsAdditions ? CONNECTION_CHANGED : ITEM_ADDED | CONNECTION_CHANGED);
    updateTexts();
}

std::unique_ptr<juce::ComboBox> NsPinData::createTypeComboBox()
{
    auto box = std::make_unique<juce::ComboBox>();
    fillTypeComboBox(shownPin->type(), NT_UNKNOWN, GT_UNKNOWN, *box);
    if (shownPin->info().defaultNodeType != NT_UNKNOWN)
    {
        box->addSeparator();
        box->addItem("Default setting", DEFAULT_SETTING_ID);
    }
    return box;
}

bool NsPinData::typeSelected(int itemId)
{
    // Groups whatever the choice creates into one undo step; the end call below is reached on
    // failure too.
    UndoManager::beginTransaction(0);
    bool done;
    if (itemId == DEFAULT_SETTING_ID)
        done = shownPin->createDefaultNode(4) != nullptr;
    else
    {
        const Node* node = shownPin->node();
        const Vec2f position = node != nullptr ? node->position() : Vec2f{0.0f, 0.0f};
        // Item ids are registry indices shifted by FIRST_CREATOR_ID, so FIRST_CREATOR_ID + 3 means
        // creator 3. The comparison must come before the cast, where a smaller id would wrap to a
        // huge unsigned index.
        done = itemId >= FIRST_CREATOR_ID &&
               NodeTypeRegistry::instance().create(uint32_t(itemId - FIRST_CREATOR_ID), true, shownPin, "", true,
                                                   position) != nullptr;
        if (itemId < FIRST_CREATOR_ID)
            reportError("Unknown creator index %d", itemId - FIRST_CREATOR_ID);
    }
    UndoManager::endTransaction(0);
    return done;
}

void NsPinData::updateTexts()
{
    setPinTexts(*shownPin);
    itemNameText.clear();
}

void NsPinData::handleChange(const ChangeEvent& event)
{
    const bool addedHere = event.type == ITEM_ADDED && event.owner == static_cast<NodeItemOwner*>(shownPin);
    const bool connectedHere = event.type == CONNECTION_CHANGED && event.pin == shownPin;
    if (addedHere || connectedHere)
        refreshOwner();
}
