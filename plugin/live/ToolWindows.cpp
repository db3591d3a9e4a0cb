/*
 * Handles the core messages of the help window and the texture manager, which live in two global
 * pointers. A window is created when a message opens it and deleted when its closed message
 * arrives or at shutdown. Each deletion also nulls the pointer, because the open and follow
 * functions test it before use.
 */
#include "ToolWindows.h"

#include "HelpDialog.h"
#include "TextureDialog.h"
#include "core/CoreMessages.h"
#include "live/zizuzaLive.h"

HelpDialog* helpDlg = nullptr;
TextureDialog* textureDlg = nullptr;

namespace {

enum : Int32 { kTextureManagerSubId = 11994 };

// The page a help message names: p1 is the address of a constant page text.
const char* pageOf(const BaseContainer& msg)
{
    return static_cast<const char*>(msg.GetVoid(BFM_CORE_PAR1));
}

// Creates the window on first use and reopens a closed one; a null page leaves the shown page as
// it is.
void openHelp(const char* page)
{
    if (helpDlg == nullptr)
        helpDlg = new HelpDialog();
    if (!helpDlg->IsOpen())
        helpDlg->Open(DLG_TYPE_ASYNC, ID_HELP_DIALOG, -1, -1, 500, 200);
    if (page != nullptr)
    {
        const String text(page);
        helpDlg->showPage(&text);
    }
}

// An open window follows what the user looks at: a page differing from the last one shown so.
bool followHelp(const char* page)
{
    zizuzaLive* live = RVLLIVE;
    if (helpDlg == nullptr || !helpDlg->IsOpen() || page == nullptr || live == nullptr || live->lastHelpPage == String(page))
        return false;
    // Remembering the page makes a repeated message for it answer false without showing it again.
    live->lastHelpPage = String(page);
    const String text(page);
    helpDlg->showPage(&text);
    return true;
}

void openTextureManager()
{
    if (textureDlg != nullptr && textureDlg->IsOpen())
        return;
    // A closed dialog may still be allocated, so it is replaced by a fresh one for the now active
    // document.
    delete textureDlg;
    textureDlg = new TextureDialog();
    textureDlg->SetDoc(GetActiveDocument());
    textureDlg->Open(DLG_TYPE_ASYNC, ID_ZIZUZA_LIVE, -2, -2, 800, 500, kTextureManagerSubId);
}

} // namespace

bool toolWindowMessage(Int32 id, const BaseContainer& msg, Bool& answer)
{
    // The answer is true unless followHelp lowers it.
    answer = true;
    switch (id)
    {
    case MSG_ZIZUZA_OPEN_HELP: openHelp(pageOf(msg)); return true;
    case MSG_ZIZUZA_HELP: answer = followHelp(pageOf(msg)); return true;
    case MSG_ZIZUZA_HELP_CLOSED:
        delete helpDlg;
        helpDlg = nullptr;
        return true;
    case MSG_ZIZUZA_TEXTURE_MANAGER: openTextureManager(); return true;
    case MSG_ZIZUZA_TEXTURE_MANAGER_CLOSED:
        delete textureDlg;
        textureDlg = nullptr;
        return true;
    default: return false;
    }
}

void closeToolWindows()
{
    delete helpDlg;
    helpDlg = nullptr;
    delete textureDlg;
    textureDlg = nullptr;
}
