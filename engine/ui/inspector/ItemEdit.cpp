#include "ui/inspector/ItemEdit.h"

#include <algorithm>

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

ItemEdit::~ItemEdit()
{
    if (open)
        UndoManager::endTransaction(0);
}

ItemEdit& ItemEdit::record(AttributeId id)
{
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

void ItemEdit::finish()
{
    open = false;
    item.evaluate(true);
    UndoManager::endTransaction(0);
}

void ItemEdit::storeChangedText(NodeItem& item, AttributeId id, const std::string& utf8)
{
    const char* stored = item.attributes().valueById(id).getString();
    if (utf8 == (stored != nullptr ? stored : ""))
        return;
    ItemEdit(item).setString(id, utf8).finish();
}
