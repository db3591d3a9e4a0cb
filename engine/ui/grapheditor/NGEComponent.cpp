#include "ui/grapheditor/NGEComponent.h"

#include "ui/grapheditor/NodeGraphEditorPanel.h"

void NGEComponent::repaint()
{
    // Off the message thread the panel's geometry may be changing: the whole panel, later.
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager != nullptr && manager->isThisTheMessageThread())
        panel->repaintArea(getBounds());
    else
        panel->repaintFromAnyThread();
}
