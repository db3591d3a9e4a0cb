/*
 * Answers modal dialogs from scripted replies instead of showing windows. Each dialog passes its
 * text to ask, which records the question and takes the next reply from the shared HostState, and
 * then turns that reply into its own result. Replies are consumed in call order, so a script has
 * to match the order in which dialogs open.
 */
#include "MessageDialogs.h"

#include <cstdlib>
#include <set>

#include "BaseContainer.h"
#include "Filename.h"
#include "HostState.h"

namespace {
// The result says whether a scripted reply was there, not whether it accepted; callers test
// answer.accept as well. Off the main thread it returns before the question is recorded and before
// a reply is used up.
bool ask(const char* kind, const String& text, DialogAnswer& answer)
{
    HostState& host = HostState::get();
    if (!host.requireMainThread(kind))
        return false;
    host.recordQuestion(kind, text.GetStdString());
    if (host.popAnswer(answer))
        return true;
    // Resets the answer so that a caller sees defaults when nothing was scripted.
    answer = DialogAnswer();
    return false;
}
// The entries of a popup, sub-menus after their title ("1" entries are titles, not choices).
void offeredEntries(const BaseContainer& menu, std::string& listing, std::set<Int32>& ids)
{
    for (Int32 i = 0; i < menu.GetDataCount(); ++i)
    {
        const Int32 id = menu.GetIndexId(i);
        const GeData* d = menu.GetIndexData(i);
        if (d == nullptr)
            continue;
        // Tested before the title check, so a sub-menu stored under id 1 is still listed.
        if (const BaseContainer* sub = d->GetContainer())
        {
            listing += "sub " + sub->GetString(1).GetStdString() + "\n";
            offeredEntries(*sub, listing, ids);
            continue;
        }
        if (id == 1)
            continue;
        listing += std::to_string(id) + " " + d->GetString().GetStdString() + "\n";
        ids.insert(id);
    }
}
} // namespace

Int32 ShowPopupMenu(GeDialog* parent, Int32 screenx, Int32 screeny, const BaseContainer& menu, Int32 flags)
{
    std::string listing;
    std::set<Int32> ids;
    // For a menu with 1 "T", 5 "A" and a sub-menu titled "S" holding 7 "B", the listing is "5 A",
    // "sub S", "7 B" and the ids are 5 and 7.
    offeredEntries(menu, listing, ids);
    HostState::get().record("ShowPopupMenu", {screenx, screeny, flags});
    DialogAnswer a;
    if (!ask("ShowPopupMenu", String(listing), a) || !a.accept)
        return 0;
    const Int32 chosen = Int32(std::atol(a.text.c_str()));
    // Text that is no number becomes 0 through atol, which also reads as cancelled.
    return ids.count(chosen) ? chosen : 0;
}

void MessageDialog(const String& text)
{
    DialogAnswer a;
    ask("MessageDialog", text, a);
}

Bool QuestionDialog(const String& text)
{
    DialogAnswer a;
    return ask("QuestionDialog", text, a) && a.accept;
}

Bool RenameDialog(String* text)
{
    DialogAnswer a;
    // The null test comes first because the current text is dereferenced as the question.
    if (text == nullptr || !ask("RenameDialog", *text, a) || !a.accept)
        return false;
    *text = String(a.text);
    return true;
}

Int32 GeOutString(const String& text, Int32 flags)
{
    DialogAnswer a;
    const bool answered = ask("GeOutString", text, a);
    // A plain message box reports OK whatever the reply, yet it has already consumed one.
    if (flags == GEMB_OK)
        return GEMB_R_OK;
    if (flags == GEMB_OKCANCEL)
        return answered && a.accept ? GEMB_R_OK : GEMB_R_CANCEL;
    // A yes/no box has no cancel result, so a missing reply counts as no there.
    if (!answered)
        return flags == GEMB_YESNO ? GEMB_R_NO : GEMB_R_CANCEL;
    return a.accept ? GEMB_R_YES : GEMB_R_NO;
}

Bool Filename::FileSelect(FILESELECTTYPE type, FILESELECT flags, const String& title, const String& force_suffix)
{
    DialogAnswer a;
    if (!ask("FileSelect", title, a) || !a.accept)
        return false;
    path_ = String(a.text);
    // Runs only after acceptance; a cancelled selection leaves the stored path as it was.
    if (force_suffix.Content() && !CheckSuffix(force_suffix))
        SetSuffix(force_suffix);
    return true;
}
