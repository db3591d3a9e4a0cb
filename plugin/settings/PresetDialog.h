// The modal window in which the user adds the scene's settings as a preset, renames presets and
// removes them. It edits the settings dialog's preset list in place, with no cancel; the
// settings dialog stores the list when it returns. Main thread.
#pragma once

#include "c4d.h"

enum : Int32 {
    PRESETDLG_LIST = 1111,
    PRESETDLG_NAME = 10222,
    PRESETDLG_REMOVE = 10221,
    PRESETDLG_ADD = 10219,
    PRESETDLG_CLOSE = 10220,
    // The list's columns, and a line's preset index.
    PRESETDLG_COLUMN_CHECK = 1667785579,  // 'chck'
    PRESETDLG_COLUMN_NAME = 1851878757,   // 'name'
    PRESETDLG_COLUMN_ICON = 1768124270,   // 'icon'
    PRESETDLG_LINE_INDEX = 7162180,
};

class PresetDialog : public GeDialog
{
public:
    PresetDialog(const String& mode, const BaseContainer& candidate, GeDynamicArray<BaseContainer>* presets);

    Bool CreateLayout() override;
    Bool InitValues() override;
    Bool Command(Int32 id, const BaseContainer& msg) override;
    Bool AskClose() override { return false; }

    void updateList();
    void clearMatListView();

    GeDynamicArray<BaseContainer>* presets;
    SimpleListView listView;
    BaseContainer candidate;
    String mode;
    Int32 selected = -1;

private:
    bool selectionValid() const { return selected >= 0 && selected < presets->GetCount(); }
};

// A preset's name; "name1" for one without.
String presetName(const BaseContainer& preset);
