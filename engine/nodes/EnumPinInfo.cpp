/*
 * Indexes the entries of an enum pin by value and turns their labels into a menu. A table comes
 * either from the caller, whose array is used in place, or from the entries that several infos
 * share, which the object then owns. Both constructors build the value index that label lookup and
 * later merges rely on. A bar in a label separates menu levels: the menu builder first grows a
 * tree of them, then fills one flat array of menus.
 */
#include "EnumPinInfo.h"

#include <cstring>

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/Log.h"
#include "base/Utf8Text.h"

namespace
{
// A node of the menu tree; sub-menus ordered by code point so that the order is case-sensitive.
struct EnumMenuNode
{
    std::map<juce::String, EnumMenuNode> subNodes;
    std::vector<std::pair<const EnumEntry*, juce::String>> items;
};

size_t enumMenuNodeCount(const EnumMenuNode& node)
{
    size_t total = 1;
    for (const auto& sub : node.subNodes)
        total += enumMenuNodeCount(sub.second);
    return total;
}

// A null label is an empty one.
const char* enumLabelText(const char* label)
{
    return label != nullptr ? label : "";
}

// Ids are the value plus one so that no item has the id 0, which the menu reserves.
int enumMenuItemId(int32_t value)
{
    // Negative values stay as they are, since -1 plus one would be the reserved 0: -1 gives -1, 0
    // gives 1.
    return value >= 0 ? value + 1 : value;
}

void fillEnumMenu(const EnumMenuNode& node, juce::PopupMenu* menus, size_t self, size_t& nextFree)
{
    for (const auto& sub : node.subNodes)
    {
        const size_t subIndex = nextFree++;
        // The sub-menu is filled before it is added, because addSubMenu takes a copy and later
        // items would not reach it.
        fillEnumMenu(sub.second, menus, subIndex, nextFree);
        menus[self].addSubMenu(sub.first, menus[subIndex], true);
    }
    for (const auto& item : node.items)
        menus[self].addItem(enumMenuItemId(item.first->value), item.second, true, false);
}

} // namespace

EnumPinInfo::EnumPinInfo(const EnumEntry* staticEntries, uint32_t entryCount, int32_t defaultEnumValue)
    : entries(staticEntries), count(entryCount), defaultValue(defaultEnumValue)
{
    if (staticEntries == nullptr || entryCount == 0)
    {
        entries = nullptr;
        count = 0;
        return;
    }
    indexEntries();
    if (valueIndex.count(defaultValue) == 0)
    {
        reportError("Invalid default enum %d", defaultValue);
        // An unknown default falls back to the first entry.
        defaultValue = entries[0].value;
    }
}

EnumPinInfo::EnumPinInfo(const std::vector<const EnumPinInfo*>& infos)
{
    if (infos.empty() || infos.front() == nullptr)
        return;
    const EnumPinInfo& first = *infos.front();
    ownedEntries.assign(first.entries, first.entries + first.count);
    for (size_t i = 1; i < infos.size(); ++i)
    {
        const EnumPinInfo& other = *infos[i];
        std::vector<EnumEntry> kept;
        for (const EnumEntry& entry : ownedEntries)
        {
            const auto found = other.valueIndex.find(entry.value);
            // An entry survives only if each further info has its value under the same label;
            // order follows the first info.
            if (found != other.valueIndex.end() && std::strcmp(enumLabelText(other.entries[found->second].label), enumLabelText(entry.label)) == 0)
                kept.push_back(entry);
        }
        ownedEntries.swap(kept);
    }
    if (ownedEntries.empty())
        return;
    entries = ownedEntries.data();
    count = uint32_t(ownedEntries.size());
    indexEntries();
    defaultValue = entries[0].value;
}

EnumPinInfo::EnumPinInfo(const EnumPinInfo& other)
{
    *this = other;
}

EnumPinInfo& EnumPinInfo::operator=(const EnumPinInfo& other)
{
    if (this == &other)
        return *this;
    count = other.count;
    defaultValue = other.defaultValue;
    valueIndex = other.valueIndex;
    ownedEntries = other.ownedEntries;
    // Owned entries must be read from this object's own copy, as the other's block dies with it; a
    // caller's array is simply shared.
    entries = ownedEntries.empty() ? other.entries : ownedEntries.data();
    return *this;
}

void EnumPinInfo::indexEntries()
{
    for (uint32_t i = 0; i < count; ++i)
    {
        // For a repeated value the first entry stays indexed, though the later one remains in the
        // table.
        if (!valueIndex.emplace(entries[i].value, i).second)
            reportError("Duplicate enum %d", entries[i].value);
    }
}

std::string EnumPinInfo::shortLabel(int32_t value) const
{
    const auto found = valueIndex.find(value);
    if (found == valueIndex.end())
    {
        reportError("Invalid index specified for enum pin.");
        return std::string();
    }
    const char* label = enumLabelText(entries[found->second].label);
    // "Blend|Soft|Light" gives "Light"; a label without a bar is returned whole.
    const char* lastBar = std::strrchr(label, '|');
    return lastBar != nullptr ? std::string(lastBar + 1) : std::string(label);
}

// The root menu is element 0. Labels "A|B" and "C" make two menus: element 0 holds sub-menu A,
// then item C, and element 1 holds B. Entries with an empty label are left out.
std::unique_ptr<juce::PopupMenu[]> EnumPinInfo::buildMenu() const
{
    EnumMenuNode root;
    for (uint32_t i = 0; i < count; ++i)
    {
        const juce::String label = utf8ToJuceString(enumLabelText(entries[i].label));
        if (label.isEmpty())
            continue;
        juce::StringArray parts;
        parts.addTokens(label, "|", "");
        EnumMenuNode* node = &root;
        for (int p = 0; p + 1 < parts.size(); ++p)
            node = &node->subNodes[parts[p]];
        node->items.emplace_back(&entries[i], parts[parts.size() - 1]);
    }
    const size_t menuCount = enumMenuNodeCount(root);
    std::unique_ptr<juce::PopupMenu[]> menus(new juce::PopupMenu[menuCount]);
    size_t nextFree = 1;
    fillEnumMenu(root, menus.get(), 0, nextFree);
    return menus;
}
