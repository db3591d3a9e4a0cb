#pragma once
// One user edit of an item's attributes, as every inspector editor makes it: an undo
// transaction opens (plain for a one-shot edit, mergeable with its source for continuous ones),
// each attribute's old value is recorded once, before it first changes, and finishing evaluates the
// item with the flush (every editor of the item reloads then) and closes the transaction.
// Nothing of the editor that made the edit may be touched after finish: the reload it causes may
// rebuild the editor's row.

#include <string>
#include <vector>

#include "base/ApiRecords.h"
#include "nodes/AttributeIds.h"
#include "nodes/RefCounter.h"

template <typename T>
class ConstRefArray;
class NodeItem;

class ItemEdit
{
public:
    // A button click, a menu choice, a committed text, a chosen file.
    explicit ItemEdit(NodeItem& item);
    // Continuous edits of the source join one undo step while they come within the window of
    // each other; a window of 0 keeps the step open (a drag) until the merge is reset.
    ItemEdit(NodeItem& item, const void* source, int windowMilliseconds);
    ItemEdit(const ItemEdit&) = delete;
    ItemEdit& operator=(const ItemEdit&) = delete;
    // An edit that was not finished closes its transaction with what it recorded.
    ~ItemEdit();

    // The merge window of a numeric box's edit: open while the box is dragged, a second
    // otherwise.
    static int windowFor(bool dragging) { return dragging ? 0 : 1000; }

    ItemEdit& setBool(AttributeId id, bool value);
    ItemEdit& setInt(AttributeId id, int32_t value);
    ItemEdit& setInt2(AttributeId id, Zizuza::Vec2<int> value);
    ItemEdit& setFloat(AttributeId id, float value);
    ItemEdit& setFloat3(AttributeId id, Zizuza::Vec3<float> value);
    ItemEdit& setString(AttributeId id, const std::string& utf8);
    // An empty list leaves the attribute empty.
    ItemEdit& setMatrices(AttributeId id, const RefPtr<ConstRefArray<Zizuza::Matrix<float>>>& matrices);
    // Records the attribute, ends its animation and sets the text: the names of a file, which a
    // load replaces for good.
    ItemEdit& setFixedString(AttributeId id, const std::string& utf8);
    // Records the attribute only, before a change the caller makes another way.
    ItemEdit& record(AttributeId id);

    void finish();

    // A committed text, as one step, only when it differs from the stored one: a text committed
    // again (a row closed, a field left) adds no step.
    static void storeChangedText(NodeItem& item, AttributeId id, const std::string& utf8);

    // The file buttons of the editors of file-backed items. Load asks the item for another file
    // (the item's own dialog) and, unless cancelled, names it in one undo step that restores the
    // file and package names; without the package the file comes from disk even when the old
    // one came from a package. endAnimations: the two names' animators end with the load.
    // Reload has the item read its file again: nothing to undo.
    static void loadChosenFile(NodeItem& item, bool endAnimations);
    static void reloadFile(NodeItem& item);

private:
    NodeItem& item;
    bool open = true;
    std::vector<AttributeId> recorded;

    template <typename Write>
    ItemEdit& write(AttributeId id, Write write);
};
