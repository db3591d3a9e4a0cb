/*
 * Bundles attribute writes to one item into an undo transaction. The constructor opens it, and the
 * setters go through write, which records the old value, stores the new one and notes the write.
 * Finishing evaluates the item once for all of them. The static helpers wrap this sequence for
 * chosen files and typed text, while the reload writes its flag without undo.
 */
#include "ui/inspector/ItemEdit.h"

#include <algorithm>

#include "base/FileName.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/NodeItem.h"
#include "nodes/UndoManager.h"

ItemEdit::ItemEdit(NodeItem& edited) : item(edited)
{
    UndoManager::beginTransaction(0);
}

ItemEdit::ItemEdit(NodeItem& edited, const void* source, int windowMilliseconds) : item(edited)
{
    UndoManager::beginMergeableTransaction(source, windowMilliseconds, 0);
}

// After finish there is nothing left to do here. An edit abandoned earlier closes its transaction
// without evaluating the item.
ItemEdit::~ItemEdit()
{
    if (open)
        UndoManager::endTransaction(0);
}

ItemEdit& ItemEdit::record(AttributeId id)
{
    // A repeated record of the same id would come after this edit's own write, so only the first
    // one counts.
    if (std::find(recorded.begin(), recorded.end(), id) != recorded.end())
        return *this;
    recorded.push_back(id);
    UndoManager::recordAttributeChange(&item, id, 0);
    return *this;
}

template <typename Write>
ItemEdit& ItemEdit::write(AttributeId id, Write write)
{
    record(id);
    AttributeValue& stored = item.attributes().valueById(id);
    write(stored);
    item.attributes().noteWrite(stored);
    return *this;
}

ItemEdit& ItemEdit::setBool(AttributeId id, bool value)
{
    return write(id, [value](AttributeValue& stored) { stored.setBool(value); });
}

ItemEdit& ItemEdit::setInt(AttributeId id, int32_t value)
{
    return write(id, [value](AttributeValue& stored) { stored.setInt(value); });
}

ItemEdit& ItemEdit::setInt2(AttributeId id, Zizuza::Vec2<int> value)
{
    return write(id, [value](AttributeValue& stored) { stored.setInt2(value); });
}

ItemEdit& ItemEdit::setFloat(AttributeId id, float value)
{
    return write(id, [value](AttributeValue& stored) { stored.setFloat(value); });
}

ItemEdit& ItemEdit::setFloat3(AttributeId id, Zizuza::Vec3<float> value)
{
    return write(id, [value](AttributeValue& stored) { stored.setFloat3(value); });
}

ItemEdit& ItemEdit::setString(AttributeId id, const std::string& utf8)
{
    return write(id, [&utf8](AttributeValue& stored) { stored.setString(utf8.c_str()); });
}

ItemEdit& ItemEdit::setMatrices(AttributeId id, const RefPtr<ConstRefArray<Zizuza::Matrix<float>>>& matrices)
{
    return write(id, [&matrices](AttributeValue& stored) { stored.setMatrixArray(matrices); });
}

ItemEdit& ItemEdit::setFixedString(AttributeId id, const std::string& utf8)
{
    // Recording comes before setAnimator, so the entry is made while the animator is still in
    // place. The record inside setString then finds the id already listed and does nothing.
    record(id);
    item.setAnimator(id, nullptr, 0);
    return setString(id, utf8);
}

void ItemEdit::loadChosenFile(NodeItem& item, bool endAnimations)
{
    const FileName chosen = item.chooseFile("");
    // The dialog runs before any transaction opens, so cancelling it leaves no undo step.
    if (chosen.isEmpty())
        return;
    ItemEdit edit(item);
    if (endAnimations)
        edit.setFixedString(A_PACKAGE, "").setFixedString(A_FILENAME, chosen.toString());
    else
        edit.setString(A_PACKAGE, "").setString(A_FILENAME, chosen.toString());
    edit.finish();
}

void ItemEdit::reloadFile(NodeItem& item)
{
    AttributeValue& flag = item.attributes().valueById(A_RELOAD);
    flag.setBool(true);
    item.attributes().noteWrite(flag);
    item.evaluate(true);
}

void ItemEdit::finish()
{
    // Cleared first, so the destructor does not end the transaction a second time. Once evaluate
    // has run, no member is read again.
    open = false;
    item.evaluate(true);
    UndoManager::endTransaction(0);
}

void ItemEdit::storeChangedText(NodeItem& item, AttributeId id, const std::string& utf8)
{
    // A null stored string counts as empty, so committing an empty text over it adds no step.
    const char* stored = item.attributes().valueById(id).getString();
    if (utf8 == (stored != nullptr ? stored : ""))
        return;
    ItemEdit(item).setString(id, utf8).finish();
}
