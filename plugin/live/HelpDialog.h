// The help window: one page of the plug-in's help folder ("manual/html") at a time in the
// host's HTML viewer, with buttons for the main pages and two pages of the support forum.
// Non-modal; the live controller owns the single window (helpDlg). Main thread only.
#pragma once

#include "c4d.h"

class HtmlViewerCustomGui;

class HelpDialog : public GeDialog
{
public:
    ~HelpDialog() override = default;
    Bool CreateLayout() override;
    Bool InitValues() override;
    Bool Command(Int32 id, const BaseContainer& msg) override;
    Bool AskClose() override;

    // A page name of the help folder, or a web address (its first four characters "http");
    // false for no page.
    Bool showPage(const String* page);
    String shownPage() const { return page; }
    // The line under the viewer: empty, or what is said of a page that is not there.
    String missingLine() const { return missing; }

private:
    HtmlViewerCustomGui* htmlView = nullptr;
    String page;
    String pluginPath;
    String missing;
};

enum : Int32 { ID_HELP_DIALOG = 1033750 };

// The host of the two forum pages (the maker's support forum).
extern const char* const kHelpForumHost;
