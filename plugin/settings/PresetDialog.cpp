/*
 * Lays out the preset window and turns its events into changes of the caller's preset array. A
 * list line's id is the index of its preset in that array, so the selected field serves as both.
 * Command changes the array first and then has updateList rebuild the lines from it, which keeps
 * ids and indices in step after an add, a rename or a removal.
 */
#include "PresetDialog.h"

#include "settings/SettingsDialog.h"

String presetName(const BaseContainer& preset)
{
    return preset.GetString(PRESET_NAME, String("name1"));
}

// The array is borrowed and must outlive the dialog; the candidate and the mode are copies.
PresetDialog::PresetDialog(const String& mode, const BaseContainer& candidate, GeDynamicArray<BaseContainer>* presets)
    : presets(presets), candidate(candidate), mode(mode)
{
}

Bool PresetDialog::CreateLayout()
{
    const Bool made = GeDialog::CreateLayout();
    GroupBegin(0, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0, String("Controls"), 0);
    AddListView(PRESETDLG_LIST, BFH_SCALEFIT | BFV_SCALEFIT, 100, 200);
    listView.AttachListView(this, PRESETDLG_LIST);
    AddEditText(PRESETDLG_NAME, BFH_SCALEFIT, 120, 0);
    AddButton(PRESETDLG_REMOVE, BFH_SCALEFIT, 0, 0, String("Remove Preset"));
    if (mode == String("add"))
    {
        SetString(PRESETDLG_NAME, String("New preset"));
        AddButton(PRESETDLG_ADD, BFH_SCALEFIT, 0, 0, String("Add Preset"));
    }
    AddButton(PRESETDLG_CLOSE, BFH_SCALEFIT, 0, 0, String("Close"));
    GroupEnd();
    return made;
}

Bool PresetDialog::InitValues()
{
    selected = -1;
    BaseContainer layout;
    layout.SetInt32(PRESETDLG_COLUMN_CHECK, LV_COLUMN_CHECKBOX);
    layout.SetInt32(PRESETDLG_COLUMN_NAME, LV_COLUMN_TEXT);
    layout.SetInt32(PRESETDLG_COLUMN_ICON, LV_COLUMN_BMP);
    listView.SetLayout(3, layout);
    updateList();
    return true;
}

void PresetDialog::clearMatListView()
{
    Int32 id = 0;
    // Lines go from the last to the first. A failed removal ends the loop, since the count would
    // no longer fall and the loop would not end.
    while (listView.GetItemCount() > 0 && listView.GetItemLine(listView.GetItemCount() - 1, &id, nullptr))
        if (!listView.RemoveItem(id))
            break;
}

void PresetDialog::updateList()
{
    clearMatListView();
    for (Int i = 0; i < presets->GetCount(); ++i)
    {
        BaseContainer line;
        line.SetString(PRESETDLG_COLUMN_NAME, presetName((*presets)[i]));
        line.SetBool(PRESETDLG_COLUMN_CHECK, false);
        line.SetInt32(PRESETDLG_LINE_INDEX, Int32(i));
        listView.SetItem(Int32(i), line);
    }
    listView.DataChanged();
}

Bool PresetDialog::Command(Int32 id, const BaseContainer& msg)
{
    switch (id)
    {
    case PRESETDLG_ADD:
    {
        String name;
        GetString(PRESETDLG_NAME, name);
        candidate.SetString(PRESET_NAME, name);
        // The array takes the candidate under the typed name, and the new entry becomes the
        // selection: with 3 presets before, it is index 3.
        presets->Push(candidate);
        selected = Int32(presets->GetCount()) - 1;
        updateList();
        break;
    }
    case PRESETDLG_CLOSE:
        Close();
        break;
    case PRESETDLG_REMOVE:
        if (selected != -1 && selectionValid())
        {
            // Later presets move down by one, so the selection is dropped below; kept, it would
            // point at the preset that moved into the gap.
            presets->Remove(selected);
            updateList();
            selected = -1;
        }
        break;
    case PRESETDLG_NAME:
    {
        String name;
        GetString(PRESETDLG_NAME, name);
        // Without a selection the typed text stays in the field, where the add button picks it up.
        if (selectionValid())
        {
            (*presets)[selected].SetString(PRESET_NAME, name);
            updateList();
        }
        break;
    }
    case PRESETDLG_LIST:
    {
        const Int32 event = msg.GetInt32(BFM_ACTION_VALUE);
        const Int32 line = msg.GetInt32(LV_SIMPLE_ITEM_ID);
        if (event == LV_SIMPLE_CHECKBOXCHANGED)
            GePrint(String("CheckBox changed, id: ") + String::IntToString(line) + String(", col: ") +
                    String::IntToString(msg.GetInt32(LV_SIMPLE_COL_ID)) + String(", val: ") +
                    String::HexToString(UInt64(reinterpret_cast<uintptr_t>(msg.GetVoid(LV_SIMPLE_DATA))), true));
        else if (event == LV_SIMPLE_FOCUSITEM)
        {
            // The focused line's id is taken as the index; one out of range empties the name
            // field.
            selected = line;
            SetString(PRESETDLG_NAME, selectionValid() ? presetName((*presets)[selected]) : String());
        }
        break;
    }
    default:
        break;
    }
    return true;
}
