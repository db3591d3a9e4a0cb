/*
 * Lays out the page buttons, the HTML viewer and a text line, and sends button presses through
 * showPage. showPage tells web addresses from local pages and reports a local page that is
 * missing. CreateLayout sets the plug-in path and the viewer pointer that showPage reads; a
 * request made before it only sets page, which InitValues clears again.
 */
#include "HelpDialog.h"

#include "HtmlViewerCustomGui.h"
#include "core/CoreMessages.h"
#include "core/FileHelpers.h"

const char* const kHelpForumHost = "https://forum.zizuza.com";

namespace {

enum : Int32 { HELP_HTML_VIEW = 5000, HELP_MISSING_LINE = 5001 };

struct HelpButton
{
    Int32 id;
    const char* label;
    const char* page;  // a page name, or a path of the forum when web is set
    bool web;
};
// The ids are also the gadget ids, so they must differ from the two above and from one another:
// Command takes a match by id alone.
constexpr HelpButton kHelpButtons[] = {
    {5002, "Home", "intro.html", false},
    {5003, "Start", "start.html", false},
    {5004, "LV", "live.html", false},
    {5005, "Mat.", "mat.html", false},
    {5006, "Tex.", "tex.html", false},
    {5007, "Render", "render.html", false},
    {5008, "Update", "/forum/viewforum.php?f=30", true},
    {5009, "Tutor.", "tutor.html", false},
    {5010, "FAQ", "/forum/viewtopic.php?f=30&t=40997", true},
};

void htmlViewerCallback(void*, const String&, Int32, void*) {}

} // namespace

Bool HelpDialog::CreateLayout()
{
    pluginPath = GeGetPluginPath().GetString();
    SetTitle(String("Zizuza Help Window"));
    GroupBegin(0, BFH_SCALEFIT, 10, 0, String(), 0);
    for (const HelpButton& b : kHelpButtons)
        AddButton(b.id, BFH_FIT, 0, 0, String(b.label));
    GroupEnd();
    BaseContainer settings;
    htmlView = static_cast<HtmlViewerCustomGui*>(AddCustomGui(HELP_HTML_VIEW, CUSTOMGUI_HTMLVIEWER, String("HTML_WINDOW"), BFH_SCALEFIT | BFV_SCALEFIT, 512, 250, settings));
    // The viewer shows nothing for a page that is not there: this line says so.
    AddStaticText(HELP_MISSING_LINE, BFH_SCALEFIT, 0, 0, String(), 0);
    return true;
}

Bool HelpDialog::InitValues()
{
    page = String();
    return true;
}

Bool HelpDialog::Command(Int32 id, const BaseContainer&)
{
    for (const HelpButton& b : kHelpButtons)
        if (b.id == id)
        {
            const String target = b.web ? String(kHelpForumHost) + String(b.page) : String(b.page);
            showPage(&target);
        }
    return true;
}

// False lets the host close the window. The message is queued, so its handler does not run inside
// this call.
Bool HelpDialog::AskClose()
{
    SpecialEventAdd(MSG_ZIZUZA_HELP_CLOSED, 0, 0);
    return false;
}

Bool HelpDialog::showPage(const String* requested)
{
    if (requested == nullptr)
        return false;
    page = *requested;
    if (htmlView == nullptr)
        return true;
    const std::string text = page.GetStdString();
    // Cleared first, so that a web page also wipes the line left by an earlier missing page.
    missing = String();
    // A case-sensitive test of the prefix alone: "httpx" goes to the viewer as it is, "HTTP.html"
    // is looked up in the manual folder.
    if (text.compare(0, 4, "http") == 0)
        htmlView->SetUrl(page);
    else
    {
        htmlView->SetUrl(pluginPath + String("/manual/html/") + page);
        const Filename file = helpPagePath(page);
        missing = GeFExist(file) ? String() : missingHelpText(file);
        if (missing.GetLength() > 0)
            GePrint(String("Zizuza: ") + missing);
    }
    SetString(HELP_MISSING_LINE, missing);
    htmlView->SetUrlCallback(htmlViewerCallback, nullptr);
    return true;
}
