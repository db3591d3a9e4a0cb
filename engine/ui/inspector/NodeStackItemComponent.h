#pragma once
// One entry of the node inspector's stack: a 22-pixel header (a coloured tab with the item's
// icon, the expand triangle, the pin's label, the editable item name, the type selector and the
// small buttons the entry has), and while expanded the item's value editor and one nested entry
// per child pin, grouped under collapsible pin-group bars. A collapsed entry with a one-line
// editor shows that editor in place of its header. What the entry shows comes from its row data;
// the entry builds, lays out, paints and forwards the user's actions.
//
// The root entry belongs to the stack's container, every other entry to its parent entry. An
// entry is replaced, never updated in place, when its row data reports that what it shows
// changed; a reaction that deletes the entry touches nothing of it afterwards.

#include <map>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "nodes/RefCounter.h"

class ItemSubComponent;
class MessageThreadPost;
class MiniIconButton;
class NodeItem;
class NodePin;
class NodeStackContainerComponent;
class NodePreviewComponent;
class NodeStackData;
class PinGroupHeader;

class NodeStackItemComponent : public juce::Component,
                               public juce::SettableTooltipClient,
                               public juce::ComboBox::Listener,
                               public juce::Button::Listener,
                               public juce::Label::Listener
{
public:
    static constexpr int headerHeight = 22;

    // The container makes the root (level 0) with itself as container; the nested entries are
    // made by their parent's synchronisation, without container.
    NodeStackItemComponent(NodeStackContainerComponent* container, NodeStackItemComponent* parent, NodeItem* item,
                           NodePin* pin, int level, int autoExpandDepth);
    ~NodeStackItemComponent() override;

    void mouseDown(const juce::MouseEvent& event) override;
    bool hitTest(int x, int y) override;
    void paint(juce::Graphics& g) override;
    void resized() override {}
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void labelTextChanged(juce::Label* label) override;

    // Lays the entry out when the width differs from its current one.
    void setWidth(int width);
    // Places header, editor and children for the width; the entry takes the height they need.
    void layout(int width);
    // Lays out the entry and each of its ancestors again, then the container: every change of an
    // entry's height ends here.
    static void relayoutStack(NodeStackItemComponent* entry);
    // The row data reports that what the entry shows changed: the root has the whole stack built
    // again, a nested entry is replaced by its parent. The entry is deleted.
    void refresh();
    // Replaces the child entry of the pin (none: only those that no longer fit), keeps the rest.
    void rebuildChildren(NodePin* pin);
    void refreshTexts();
    void repaintIcon();
    void collapseAll();
    void expandAll();
    void syncChildren();
    void buildContents();
    // Shows the inline preview while the entry is open and its preview is wanted.
    void updatePreview();
    void updateShapes();

    // Takes the entry out of the stack: it and everything in it stop observing at once, and it is
    // deleted once the running call has returned (a control inside it may be in its own
    // callback); without a container it is deleted at once.
    static void discard(std::unique_ptr<NodeStackItemComponent> entry, NodeStackContainerComponent* stack);

    // The inspector's channel from other threads, through the root's container.
    std::shared_ptr<MessageThreadPost> updatePost() const;
    NodeStackContainerComponent* stackContainer() const;

    // The context menu's entries for this entry: the shared item entries (or the pin entries when
    // the entry shows no item), and the "Show in" entries for an item of the current project.
    void fillContextMenu(juce::PopupMenu& menu) const;
    // Carries out a context-menu choice; the entry may be gone afterwards.
    void performContextMenuChoice(int id);

    NodeStackData& rowData() const { return *data; }
    NodeStackItemComponent* parentEntry() const { return parent; }
    const std::vector<NodeStackItemComponent*>& childEntries() const { return children; }
    bool isExpanded() const { return expanded; }
    bool isStale() const { return stale; }
    int entryLevel() const { return level; }
    juce::ComboBox& typeSelector() const { return *typeBox; }
    juce::Label* pinLabelComponent() const { return pinLabel.get(); }
    juce::Label* nameLabelComponent() const { return nameLabel.get(); }
    juce::Component* headerComponent() const { return header.get(); }
    juce::Component* compactEditorComponent() const { return compactEditor.get(); }
    juce::Component* editorComponent() const { return editor.get(); }
    MiniIconButton* logToggleButton() const { return logToggle.get(); }
    MiniIconButton* headerButtonComponent() const { return headerButton.get(); }
    MiniIconButton* previewToggleButton() const { return previewToggle.get(); }
    NodePreviewComponent* previewComponent() const { return preview.get(); }
    PinGroupHeader* groupHeader(const juce::String& name) const;

private:
    NodeStackContainerComponent* container;
    NodeStackItemComponent* parent;
    bool stale = false;
    // Taken out of the stack, waiting to be deleted.
    bool retired = false;
    RefPtr<NodeStackData> data;
    int level;
    int autoExpandDepth;
    bool expanded = false;
    std::unique_ptr<juce::Label> pinLabel;
    std::unique_ptr<juce::Label> nameLabel;
    std::unique_ptr<juce::ComboBox> typeBox;
    int lastSelectedId = 0;
    juce::Path bodyShape;
    juce::Path tabShape;
    std::unique_ptr<juce::Component> compactEditor;
    std::unique_ptr<juce::Component> header;
    std::unique_ptr<MiniIconButton> logToggle;
    std::unique_ptr<MiniIconButton> previewToggle;
    std::unique_ptr<MiniIconButton> headerButton;
    bool previewExpanded = false;
    std::unique_ptr<NodePreviewComponent> preview;
    std::vector<NodeStackItemComponent*> children;
    std::unique_ptr<juce::Component> editor;
    bool contentsBuilt = false;
    std::map<juce::String, std::unique_ptr<PinGroupHeader>> groupHeaders;
    // What paint shows of the item, read while the item surely lives.
    juce::Image iconImage;

    ItemSubComponent* valueEditor() const;
    // Whether an ancestor shows the same item (a loop of graph linkers closed by a scene file):
    // such an entry never opens by itself, so the stack stays finite.
    bool repeatsAncestor() const;
    void layoutHeader(int width, int x0);
    int layoutContents(int width, int y);
    void deleteChildEntries();
    void discardChild(NodeStackItemComponent* child);
    void stopObservingAll();
    void toggleExpanded();
    bool acceptsInput() const;
    void showContextMenu();
};
