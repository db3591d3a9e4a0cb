#pragma once
// The value list of an enum pin: integer values with labels in menu order. Labels may hold "|"
// to group entries into sub-menus ("Agfa|Agfacolor Futura 100CD").

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace juce { class PopupMenu; }

struct EnumEntry
{
    int32_t value;
    const char* label;
};

class EnumPinInfo
{
public:
    // Entries in declared order; points into a static array or into ownedEntries. Null when empty.
    const EnumEntry* entries = nullptr;
    uint32_t count = 0;
    int32_t defaultValue = 0;
    std::map<int32_t, uint32_t> valueIndex;
    // Only the intersection constructor (and copies of its results) own their entries.
    std::vector<EnumEntry> ownedEntries;

    EnumPinInfo() = default;
    EnumPinInfo(const EnumEntry* staticEntries, uint32_t entryCount, int32_t defaultEnumValue);
    // The entries common to all infos (same value and same label), in the first info's order.
    explicit EnumPinInfo(const std::vector<const EnumPinInfo*>& infos);
    EnumPinInfo(const EnumPinInfo& other);
    EnumPinInfo& operator=(const EnumPinInfo& other);

    // The label text after its last "|".
    std::string shortLabel(int32_t value) const;
    // Element 0 is the menu of all entries; the other elements are its sub-menus.
    std::unique_ptr<juce::PopupMenu[]> buildMenu() const;

private:
    void indexEntries();
};
