#pragma once
// Files dropped on the graph editor, carried to the message loop: the import runs there (with
// its menus and dialogs), not inside the drop. Each file is read-locked from the drop until the
// import has finished; a panel deleted in between imports nothing.

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/FileLock.h"

class NodeGraphEditorPanel;

class FilesDropMessage : public juce::CallbackMessage
{
public:
    FilesDropMessage(NodeGraphEditorPanel& panel, const juce::StringArray& files, int x, int y);
    ~FilesDropMessage() override;
    void messageCallback() override;

private:
    juce::Component::SafePointer<juce::Component> target;
    int x;
    int y;
    juce::StringArray files;
    std::vector<FileLock> locks;
};

// The drop test: a scene material, package, mesh, archive, light profile or image file among
// the files (extensions in any case; a lone scene file is not taken).
bool isImportableFileDrop(const juce::StringArray& files);
