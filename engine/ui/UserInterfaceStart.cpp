#include "ui/UserInterfaceStart.h"

#include "nodes/NodeBoxMeasure.h"
#include "ui/NodeItemComponent.h"
#include "ui/RenderTargetManager.h"

void startUserInterface()
{
    setNodeBoxMeasure(&NodeItemComponent::preferredSize);
    RenderTargetManager::createInstance();
}

void stopUserInterface()
{
    RenderTargetManager::deleteInstance();
    setNodeBoxMeasure(nullptr);
}
