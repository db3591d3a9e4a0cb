#pragma once
// The script editor's content: a toolbar, the script pane and the output of the last run. It
// writes, opens, saves and runs Lua scripts and edits the script of a scripted node item. It is
// our own class although it lives in the toolkit's namespace, beside the toolkit's components.
// Everything runs on the message thread.

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

#include "api/zizuza.h"
#include "base/FileName.h"
#include "lua/LuaScript.h"

namespace juce
{

class LuaScriptingComponent : public Component,
                              public LuaScriptListener,
                              public CodeDocument::Listener,
                              public FileDragAndDropTarget,
                              public Button::Listener
{
public:
    static constexpr int initialWidth = 1000;
    static constexpr int initialHeight = 950;
    // The value of the scripted graph's execute attribute that runs its script from the start.
    static constexpr int executeInit = 2;

    LuaScriptingComponent();
    ~LuaScriptingComponent() override;

    void resized() override;
    void paint(Graphics& g) override;
    bool keyPressed(const KeyPress& key) override;

    void print(const std::string& text) override;

    void codeDocumentTextInserted(const String& newText, int insertIndex) override;
    void codeDocumentTextDeleted(int startIndex, int endIndex) override;

    bool isInterestedInFileDrag(const StringArray& files) override;
    void filesDropped(const StringArray& files, int x, int y) override;

    void buttonClicked(Button* button) override;

    // The commands of the toolbar and the keyboard. Each that replaces the script first asks
    // whether to save unsaved changes; false when it did not go on.
    bool newScript();
    bool openScript();
    bool saveScript();
    bool saveScriptAs();
    bool reloadScript();
    void runEditorScript();
    void stopScript();
    void copyOutput();
    void browseApi();
    void inspectScripts();
    // A command's key (Cmd+N, O, S, Shift+S, R, E); false for any other key.
    bool handleCommandKey(const KeyPress& key);

    // True when the script is saved or the user answered Yes (and the save worked) or No.
    bool askToSaveChanges(const String& title);
    // A file that cannot be read is reported and leaves the editor as it was (false).
    bool loadScriptFile(const FileName& file);
    void loadNodeItemScript(Zizuza::ApiItem* item);
    void loadBuiltinScript(const std::string& text);
    void updateTitle();
    void setToolbarItemState(int itemId, bool toggled, bool enabled);

    bool isSaved() const { return saved; }
    bool isRunning() const { return running; }
    bool browserWasOpened() const { return browserOpened; }
    const FileName& scriptFileName() const { return fileName; }
    Zizuza::ApiItem* linkedNodeItem() const { return nodeItem; }
    String titleText() const;
    CodeDocument& scriptDocument() { return script; }
    CodeDocument& outputDocument() { return output; }
    CodeEditorComponent& scriptPane() { return *scriptEditor; }
    CodeEditorComponent& outputPane() { return *outputEditor; }
    Toolbar& toolbar() { return bar; }
    ToolbarItemComponent* toolbarItem(int itemId) const;

private:
    class CommandKeys;

    CodeDocument script;
    CodeDocument output;
    bool saved = true;
    FileName fileName;
    Zizuza::ApiItem* nodeItem = nullptr;
    std::unique_ptr<CodeTokeniser> tokeniser;
    bool running = false;
    bool browserOpened = false;
    GroupComponent outputGroup;
    std::unique_ptr<CodeEditorComponent> outputEditor;
    std::unique_ptr<CodeEditorComponent> scriptEditor;
    Toolbar bar;
    std::unique_ptr<ToolbarItemFactory> factory;
    std::unique_ptr<CommandKeys> commandKeys;
    Zizuza::ApiChangeManager::Observer itemObserver{};

    bool browseForScriptFile(const String& title, bool saveMode, File& chosen);
    bool writeScriptFile(const File& file);
    bool readScriptFile(const FileName& file, String& text);
    bool saveToNodeItem();
    void replaceScript(const String& text);
    void markSaved(bool reloadAvailable);
    void linkNodeItem(Zizuza::ApiItem* item);
    void runScriptText();
    void setInterfaceEnabled(bool enabled);
    void appendOutput(const String& text);
    void selectErrorLine(int line);
    static void onNodeItemEvent(const Zizuza::ApiChangeManager::ChangeEvent& event, void* userData);
};

} // namespace juce
