#include "ui/UserInterfaceStart.h"

#include "app/FileDialogs.h"
#include "nodes/NodeBoxMeasure.h"
#include "ui/NodeItemComponent.h"
#include "ui/RenderTargetManager.h"
#include "ui/ZizuzaFileChooser.h"

namespace {
ZizuzaFileChooser fileChooser;
} // namespace

void startUserInterface()
{
    setNodeBoxMeasure(&NodeItemComponent::preferredSize);
    RenderTargetManager::createInstance();
    setFileDialogs(&fileChooser);
}

void stopUserInterface()
{
    if (fileDialogs() == &fileChooser)
        setFileDialogs(nullptr);
    RenderTargetManager::deleteInstance();
    setNodeBoxMeasure(nullptr);
}
