// The settings dialog as it is built: its pages and gadgets, menus, help topics and pictures.
#include "settings/SettingsDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "core/CoreMessages.h"
#include "settings/SettingsDialogTestSupport.h"

namespace plugintest {

// One line per page and per gadget a user works, in layout order: tab pages by id and title;
// sliders with range, slider range, step and scale; check boxes; combos with their entry count;
// colour fields, number fields, texts and buttons. A row's label is the text before its gadget.
void inventory(const C4DGadget& g, std::ostringstream& out, const C4DGadget* parent = nullptr)
{
    // The label is the last static text that stands before g among its parent's children. In a row
    // of two label-and-field pairs the second text replaces the first, so the second field gets
    // its own label.
    std::string label;
    // The root is visited without a parent, so it gets no label and cannot count as a page.
    if (parent != nullptr)
        for (const auto& sibling : parent->children)
        {
            // Siblings are told apart by address and not by id, because several gadgets of a
            // layout can share an id such as 0.
            if (sibling.get() == &g)
                break;
            if (sibling->kind == GadgetKind::StaticText)
                label = sibling->text.GetStdString();
        }
    // The helper writes no line end, so that a case can append its numbers first. Each case that
    // calls it has to close the line itself, or the next gadget would run on in the same line.
    const auto line = [&](const char* kind, const std::string& text) { out << g.id << " " << kind << " \"" << text << "\""; };
    // A child of a tab group is a page whatever its own kind, so this test stands before the
    // switch and the page line precedes the lines of its gadgets. Nested pages are not indented:
    // "page 12046" is directly followed by "page 12049", its first inner page.
    if (parent != nullptr && parent->kind == GadgetKind::TabGroup)
        out << "page " << g.id << " \"" << g.text.GetStdString() << "\"\n";
    switch (g.kind)
    {
    case GadgetKind::CustomGui:
        // A custom gadget that is not this slider class yields no line, so in the comparison it
        // would show only as a missing entry.
        if (const auto* s = dynamic_cast<const ZizuzaFloatSlider*>(g.HostHeldGui()))
        {
            line("slider", label);
            // The stream prints floating-point numbers with six significant digits by default:
            // 0.000001 appears as 1e-06, 1000000 as 1e+06, and 256000 in full. Limits that differ
            // only beyond the sixth digit look equal here.
            out << " " << s->minimum << " " << s->maximum << " " << s->sliderMinimum << " " << s->sliderMaximum << " " << s->step
                << (s->area.logarithmic ? " log" : "") << "\n";
        }
        // A custom gadget ends the walk on its branch; children it may have are not listed.
        return;
    case GadgetKind::Checkbox: line("check", g.text.GetStdString()), out << "\n"; break;
    case GadgetKind::ComboBox: line("combo", label), out << " " << g.entries.size() << "\n"; break;
    case GadgetKind::ColorField: line("colour", label), out << "\n"; break;
    case GadgetKind::EditNumberArrows: line("number", label), out << " " << g.minimum << " " << g.maximum << " " << g.step << "\n"; break;
    case GadgetKind::EditText: line("text", label), out << "\n"; break;
    case GadgetKind::Button: line("button", g.text.GetStdString()), out << "\n"; break;
    // Groups, static texts and other kinds add no line of their own, but the loop below still goes
    // into their children.
    default: break;
    }
    // Passing g as the parent is what lets a child find its label and know that it is a page.
    for (const auto& c : g.children)
        inventory(*c, out, &g);
}

// The text starts right behind the opening parenthesis and ends with a line break, because
// inventory() closes every line it writes and puts no break before the first. Entries follow the
// layout and not the ids: on the PMC page 12227 stands first and 12237 comes before 12233. Moving,
// adding or renaming a listed gadget, or changing a range, means editing its line here.
const char* const kExpectedInventory = R"inventory(page 12046 "Kernels"
page 12049 "Infochannels"
12242 slider "Max samples" 1 256000 1 16000 10 log
12240 combo "type" 15
12241 check "Distributed ray tracing"
12246 slider "Ray epsilon" 1e-06 0.1 1e-06 0.1 1e-05
12243 slider "Filter size" 0 8 0 8 0.01
12245 check "Alpha channel"
12244 slider "Z-depth max" 0.0001 100000 0.0001 1000 0.001 log
12248 slider "UV max" 1e-05 1000 1e-05 1000 0.001 log
12249 slider "UV coord. selection" 1 3 1 3 1
12250 slider "Max speed" 0.0001 10000 0.0001 10000 0.001
12252 check "Bump and normal mapping"
12253 check "Wireframe backface highlighting"
12254 slider "AO distance" 0.01 1024 0.01 1024 0.1 log
12255 check "AO alpha shadows"
page 12048 "Directlighting"
12185 slider "Max. samples" 1 256000 1 16000 10 log
12191 combo "GI mode" 5
12181 slider "Specular depth" 0 1024 0 32 1
12182 slider "Glossy depth" 0 1024 0 32 1
12180 slider "Diffuse depth" 1 8 1 8 1
12183 slider "AO distance" 0.01 1024 0.01 100 0.1
12190 slider "Path term. power" 0 1 0 1 0.01
12184 slider "Ray epsilon" 1e-06 0.1 1e-06 0.1 1e-05
12186 slider "Filter size" 0.001 5 0.001 5 0.01
12189 check "Alpha shadows"
12187 check "Alpha channel"
12188 check "Keep environment"
12192 slider "Coherent ratio" 0 1 0 1 0.01
12194 check "Static noise"
page 12050 "Pathtracing"
12205 slider "Max. samples" 1 256000 1 16000 10 log
12200 slider "Diffuse depth" 0 100 0 32 1
12201 slider "Specular depth" 0 100 0 32 1
12203 slider "Path term. power" 0 1 0 1 0.01
12204 slider "Ray epsilon" 1e-06 0.1 1e-06 0.1 1e-05
12206 slider "Filter size" 0.001 5 0.001 5 0.01
12207 check "Alpha shadows"
12208 check "Alpha channel"
12209 check "Keep environment"
12210 slider "Caustic blur" 0 1 0 1 0.01
12211 slider "GI clamp" 0.001 1e+06 0.001 1e+06 0.01 log
12212 slider "Coherent ratio" 0 1 0 1 0.01
12213 check "Static noise"
page 12051 "PMC"
12227 slider "Max. samples" 1 256000 1 16000 10 log
12220 slider "Diffuse depth" 0 100 0 32 1
12221 slider "Specular depth" 0 100 0 32 1
12222 slider "Path term. power" 0 1 0 1 0.01
12223 slider "Ray epsilon" 1e-06 0.1 1e-06 0.1 1e-05
12224 slider "Exploration strength" 0 1 0 1 0.01
12225 slider "Direct light importance" 0.01 1 0.01 1 0.01
12226 slider "Max.  rejects" 100 1000 100 1000 1
12228 slider "Filter size" 0.001 5 0.001 5 0.01
12229 check "Alpha shadows"
12230 check "Alpha channel"
12231 check "Keep environment"
12232 slider "Caustic blur" 0 1 0 1 0.01
12237 slider "GI clamp" 0.001 1e+06 0.001 1e+06 0.01 log
12233 slider "Parallelism" 1 8 1 8 1
page 12052 "CameraImager"
12153 slider "Exposure" 0.001 4096 0.001 32 0.01 log
12156 slider "Gamma" 0.1 32 0.1 32 0.01 log
12157 slider "Hightlight compres." 0 1 0 1 0.001
12158 combo "Response" 55
12160 slider "Vignetting" 0 1 0 1 0.01
12161 slider "Saturation" 0 4 0 4 0.01
12162 slider "Hotpixel" 0 1 0 1 0.01
12163 check "Premultiply alpha"
12164 slider "Min display samples" 1 32 1 32 1
12165 check "Dither"
12166 slider "White saturation" 0 1 0 1 0.01
12167 colour "White balance"
page 12053 "Post"
12170 check "Enable"
12171 slider "Bloom power" 0.0001 100000 0.0001 1000 0.1 log
12172 slider "Glare power" 0.0001 100000 0.0001 1000 0.1 log
12173 slider "Ray amount" 1 8 1 8 1
12174 slider "Glare angle" -90 90 -90 90 0.01
12175 slider "Glare blur" 0.001 0.2 0.001 0.2 0.01 log
12176 slider "Spectral_intensity" 0 1 0 1 0.01
12177 slider "Spectral_shift" 0 6 0 6 0.01
page 12045 "Settings"
page 12000 "Devices"
10283 combo "Render priority" 3
page 12068 "C4D shaders"
12074 check "Enable"
12071 combo "Render size" 8
12072 check "Float texture for standart slots (Consumes 4x memory)"
12073 check "Float texture for displacement (Consumes 4x memory)"
12081 number "Cpu cores" 1 1 1
page 12034 "Other"
12077 slider "Preview Samples" 1 512 1 512 1
12091 slider "Preview Size" 0.01 1 0.01 1 0.01
12078 slider "Opengl Samples" 1 512 1 512 1
12079 slider "Texture Power" 0 1 0 1 0.1
12096 slider "Xbitmap Gamma" 0.1 8 0.1 8 0.1
12092 check "Autobackup"
12093 slider "Backup time(sec.)" 5 1000 60 200 10
12094 slider "LV refresh time(ms.)" 10 1000 10 1000 5
12095 slider "Performance timer(ms.)" 10 1000 10 1000 5
12080 slider "Overlay Power" 0 1 0 1 0.1
12085 check "Render Stats"
12086 check "Gpu Stats"
12087 check "Texture Stats"
12088 check "Keep Stats"
12089 check "MultiCore"
12090 check "Show Cuda Errors"
10266 combo "Color gui type" 2
10268 button "Apply"
10267 combo "Slider type" 3
12100 check "Use Viewport Solo"
12083 check "Use Zizuza for Opengl previews"
12084 check "Synchronization on geo. updates"
12128 check "Allow to send renderstats to Vexo"
12340 check "Experimental"
12098 text "Zizuza application"
12099 button "..."
10265 combo "Log Output" 6
12065 button "Show Render Log"
12067 combo "Scene info" 4
12066 button "Show Scene Info"
page 12035 "Env."
12075 slider "Luminance mult." 0.01 100 0.01 100 0.01
12076 colour "Env. color"
page 12036 "Out-of-core"
12125 check "Enable out of core textures"
12126 slider "RAM usage limit [Gb]" 0 64 0 64 0.01
12127 slider "GPU head room [Mb]" 100 1024 100 1024 1
page 12037 "Nodes"
12103 check "Auto Load Materials"
12104 check "Update Previews on drag"
12105 check "Node Previews"
12101 check "Side Menu"
12102 check "Auto Hide Menu"
12110 slider "Button Size" 60 180 60 180 1
12109 slider "Button Font Size" 8 20 8 20 1
12108 slider "Grid visibility" 0 1 0 1 0.001
12106 button "Reset colors"
12107 colour "Background"
12111 colour "Node Fill Color"
12112 colour "Node Text Color"
12113 colour "Button Fill Color"
12114 colour "Button Text Color"
12115 colour "Materials"
12116 colour "Textures"
12119 colour "Trans/Proj."
12117 colour "Generators"
12118 colour "Mappings"
12120 colour "Emissions"
12121 colour "Mediums"
12122 colour "Displacements"
12123 colour "C4D Textures"
12124 colour "Others"
)inventory";

// Searches the menus depth first and returns the text of the first entry with this command id, or
// an empty string if there is none.
std::string SettingsDialogTest::menuText(Int32 id) const
{
    // The lambda calls itself, which needs a variable of a named type such as std::function,
    // captured by reference; an auto variable could not be used in its own initializer.
    std::function<std::string(const BaseContainer&)> find = [&](const BaseContainer& menu) -> std::string {
        for (Int32 i = 0; i < menu.GetDataCount(); ++i)
        {
            const BaseContainer* entry = const_cast<GeData*>(menu.GetIndexData(i))->GetContainer();
            // An item without a container, such as a sub-menu's title, has nothing to compare and
            // nothing to descend into.
            if (entry == nullptr)
                continue;
            // The kind is tested along with the id because a sub-menu is a container too and must
            // not be taken for an entry. The container's own id is the command, and its index 1
            // holds the text.
            if (menu.GetIndexId(i) == MENURESOURCE_STRING && entry->GetId() == id)
                return entry->GetString(1).GetStdString();
            const std::string inner = find(*entry);
            // An empty result means that this branch holds no match, so the search goes on with
            // the next item.
            if (!inner.empty())
                return inner;
        }
        return std::string();
    };
    return find(setDlg->HostMenu());
}

// The menus as text: sub-menu titles, entries by id and text, separators.
std::string menuOutline(const BaseContainer& menu)
{
    std::string out;
    for (Int32 i = 0; i < menu.GetDataCount(); ++i)
    {
        const GeData* d = menu.GetIndexData(i);
        const Int32 kind = menu.GetIndexId(i);
        // The title is an item inside the sub-menu's own container, so the brackets are written by
        // the recursive call, while the sub-menu branch adds only the line break behind the
        // finished line.
        if (kind == MENURESOURCE_SUBTITLE)
            out += "[" + d->GetString().GetStdString() + "]";
        else if (kind == MENURESOURCE_SEPERATOR)
            out += " -";
        else if (kind == MENURESOURCE_STRING)
            out += " " + std::to_string(d->GetContainer()->GetId()) + ":" + d->GetContainer()->GetString(1).GetStdString();
        else if (kind == MENURESOURCE_SUBMENU)
            out += menuOutline(*d->GetContainer()) + "\n";
    }
    // Items of other kinds leave no trace in the text.
    return out;
}

TEST_F(SettingsDialogTest, PagesAndGadgetsAreTheTablesOnes)
{
    SettingsDialog* d = openDialog();
    ASSERT_NE(d, nullptr);
    std::ostringstream out;
    inventory(d->HostRoot(), out);
    // One comparison covers every page and listed gadget, so a difference anywhere in the layout,
    // in order as well as in values, fails here.
    EXPECT_EQ(out.str(), kExpectedInventory);
    EXPECT_EQ(d->GetTitle().GetStdString(), "Zizuza Settings");
    EXPECT_EQ(d->HostOpenArgs().type, DLG_TYPE_ASYNC);
    EXPECT_EQ(d->HostOpenArgs().pluginId, 1029499);
    EXPECT_EQ(d->HostOpenArgs().subId, 11993);
    EXPECT_EQ(d->HostOpenArgs().width, 400);

    const C4DGadget* sizes = d->HostGadget(SETDLG_RENDER_SIZE);
    // The count is asserted because the lines below reach for entry 4 and the last one. The sizes
    // double from entry to entry: 64 times 2 to the power of 4 is 1024 for number 4, and 64 times
    // 2 to the power of 7 is 8192 for number 7.
    ASSERT_EQ(sizes->entries.size(), 8u);
    EXPECT_EQ(sizes->entries.front(), (std::pair<Int32, String>(0, String("64x64"))));
    EXPECT_EQ(sizes->entries[4], (std::pair<Int32, String>(4, String("1024x1024"))));
    EXPECT_EQ(sizes->entries.back(), (std::pair<Int32, String>(7, String("8192x8192"))));
    String cores;
    d->GetString(SETDLG_CPU_CORES, cores);
    EXPECT_EQ(cores.GetStdString(), "1");
    // These combos are checked by the numbers of their entries, because the numbers are neither
    // positions nor sorted: the third slider type is 4, and the last log output is 65535.
    std::vector<Int32> logValues, sliderTypes;
    for (const auto& e : d->HostGadget(SETDLG_LOG_OUTPUT)->entries)
        logValues.push_back(e.first);
    for (const auto& e : d->HostGadget(SETDLG_SLIDER_TYPE)->entries)
        sliderTypes.push_back(e.first);
    EXPECT_EQ(logValues, (std::vector<Int32> {0, 1, 2, 4, 16, 65535}));
    EXPECT_EQ(sliderTypes, (std::vector<Int32> {9, 2, 4}));
    EXPECT_EQ(d->HostGadget(12191)->entries[3].second.GetStdString(), "GI_AMBIENT_OCCLUSION");
    // Zero is not the id of a page, so a read that leaves the variable untouched fails the
    // comparison below.
    Int32 kernelPage = 0;
    d->GetInt32(SETDLG_KERNEL_TABS, kernelPage);
    EXPECT_EQ(kernelPage, SETDLG_DIRECTLIGHTING) << "until the model selects the kernel in use";

    // Each sub-menu makes one line, and a separator adds " -", which is why the Presets line ends
    // with a dash.
    EXPECT_EQ(menuOutline(d->HostMenu()), "[Settings] 10212:Reset 10213:Copy 10214:Paste 10215:Copy To VideoPost\n"
                                          "[Presets] 10218:Add new preset 10217:Replace selected preset 10216:Edit presets -\n"
                                          "[Help] 10131:Interactive help\n");
}

// The help window follows the page the user works on; two pages have no topic.
TEST_F(SettingsDialogTest, EachPageAsksForItsHelpTopic)
{
    HelpPages* pages = watchHelpPages();
    ASSERT_NE(pages, nullptr);
    SettingsDialog* d = openDialog();
    ASSERT_NE(d, nullptr);
    struct Case
    {
        Int32 tabs, page;
        const char* topic;  // null: none
    } cases[] = {
        {SETDLG_MAIN_TABS, SETDLG_KERNELS, "dl.html"},           {SETDLG_KERNEL_TABS, SETDLG_PMC, "pmc.html"},
        {SETDLG_MAIN_TABS, SETDLG_CAMERAIMAGER, "ci.html"},      {SETDLG_MAIN_TABS, SETDLG_POST, "post.html"},
        {SETDLG_MAIN_TABS, SETDLG_SETTINGS, "set-dev.html"},     {SETDLG_SETTINGS_TABS, SETDLG_SHADERS, "set-c4d.html"},
        {SETDLG_SETTINGS_TABS, SETDLG_OTHER, "set-oth.html"},    {SETDLG_SETTINGS_TABS, SETDLG_ENV, "set-env.html"},
        {SETDLG_SETTINGS_TABS, SETDLG_OUT_OF_CORE, nullptr},     {SETDLG_SETTINGS_TABS, SETDLG_NODES, nullptr},
    };
    // The cases build on one another. The first sets only the main page and still expects the
    // direct lighting topic, since that kernel page is the one shown at the start. The inner
    // settings pages come after the case that brings up the Settings page.
    for (const Case& c : cases)
    {
        // The record is emptied for each case, so that only the requests caused by this page
        // change are compared.
        pages->pages.clear();
        ASSERT_TRUE(session->setGadget(*d, c.tabs, GeData(c.page)));
        // Requests may still be waiting in the queue, so it is run before the record is read.
        session->runPending();
        // The command asks, and so does every fill of the dialog by the model; the hub shows a
        // page once.
        std::vector<std::string> asked = pages->of(18011);
        // Only neighbouring repeats are merged: two requests for "pmc.html" in a row become one,
        // but a different topic between them would leave three entries and fail the case.
        asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
        // A page without a topic has to ask for nothing at all, so a null topic is compared with
        // an empty list.
        EXPECT_EQ(asked, c.topic ? std::vector<std::string> {c.topic} : std::vector<std::string> {}) << c.page;
    }
    // A later build of the same dialog returns to the pages last chosen.
    EXPECT_EQ(d->lastMainTab, SETDLG_SETTINGS);
    // The value comes from the last case above, so reordering the cases changes what is expected
    // here.
    EXPECT_EQ(d->lastSettingsTab, SETDLG_NODES);
    pages->pages.clear();
    ASSERT_TRUE(session->pickMenu(*d, SETDLG_MENU_HELP));
    session->runPending();
    // The menu command is recorded under another number than the page changes. It asks for the
    // topic of the main Settings page, although the inner page in front has none, and it has to
    // ask exactly once, as repeats are not merged here.
    EXPECT_EQ(pages->of(18010), std::vector<std::string> {"set.html"});
}

// Every page of the dialog, with the picture it is compared with.
struct DialogPage
{
    // The main page and the inner page to select; sub is 0 for a main page that has no inner tabs.
    Int32 main, sub;
    const char* golden;
};
// The tests below see only the pages listed here, so a new page needs an entry and a golden of its
// own.
const DialogPage kDialogPages[] = {
    {SETDLG_KERNELS, SETDLG_INFOCHANNELS, "settings_infochannels.png"}, {SETDLG_KERNELS, SETDLG_DIRECTLIGHTING, "settings_directlighting.png"},
    {SETDLG_KERNELS, SETDLG_PATHTRACING, "settings_pathtracing.png"},   {SETDLG_KERNELS, SETDLG_PMC, "settings_pmc.png"},
    {SETDLG_CAMERAIMAGER, 0, "settings_cameraimager.png"},              {SETDLG_POST, 0, "settings_post.png"},
    {SETDLG_SETTINGS, SETDLG_DEVICES, "settings_devices.png"},         {SETDLG_SETTINGS, SETDLG_SHADERS, "settings_shaders.png"},
    {SETDLG_SETTINGS, SETDLG_OTHER, "settings_other.png"},             {SETDLG_SETTINGS, SETDLG_ENV, "settings_env.png"},
    {SETDLG_SETTINGS, SETDLG_OUT_OF_CORE, "settings_out_of_core.png"}, {SETDLG_SETTINGS, SETDLG_NODES, "settings_nodes.png"},
};

void showPage(SettingsDialog& d, const DialogPage& p)
{
    // The main page is chosen first; the inner tab group to set then follows from it.
    d.SetInt32(SETDLG_MAIN_TABS, p.main);
    if (p.sub != 0)
        d.SetInt32(p.main == SETDLG_KERNELS ? SETDLG_KERNEL_TABS : SETDLG_SETTINGS_TABS, p.sub);
}

// Every gadget of every page ends inside the part of the scroll group the user sees at the
// dialog's opening size, left of its vertical bar, and nothing makes it scroll sideways.
void expectInside(const SettingsDialog& d, const C4DGadget& g, Int32 right, const char* page)
{
    // A hidden gadget takes its whole branch out of the check.
    if (g.hidden)
        return;
    // Gadgets with id 0 or -1, such as the row labels and unnamed groups, cannot be looked up by
    // id, so only their children are checked. The scroll group itself is left out because its own
    // rectangle may include the bar.
    if (g.id > 0 && g.kind != GadgetKind::ScrollGroup)
    {
        const HostRect r = d.HostGadgetRect(g.id);
        EXPECT_GT(r.w, 0) << page << ": " << g.id << " not laid out";
        EXPECT_GE(r.x, 0) << page << ": " << g.id;
        // Ending exactly at the limit is allowed. The message gives the excess: a gadget at 300
        // with a width of 100 and a limit of 390 ends 10 pixels beyond it.
        EXPECT_LE(r.x + r.w, right) << page << ": " << g.id << " ends " << r.x + r.w - right << " pixels beyond what is seen";
    }
    // Of a tab group only the page it shows.
    if (g.kind == GadgetKind::TabGroup)
    {
        // The other pages are not followed, so a caller has to bring each page to the front and
        // check it in turn.
        if (const C4DGadget* shown = g.ShownPage())
            expectInside(d, *shown, right, page);
        return;
    }
    for (const auto& c : g.children)
        expectInside(d, *c, right, page);
}

TEST_F(SettingsDialogTest, EveryPagesRowsFitTheDialogsWidth)
{
    SettingsDialog* d = openDialog();
    ASSERT_NE(d, nullptr);
    for (const DialogPage& p : kDialogPages)
    {
        showPage(*d, p);
        // Painting comes after the page change and before any measuring, so that the sizes read
        // below belong to the page now shown.
        d->HostPaint();
        const C4DGadget* scroll = d->HostGadget(SETDLG_SCROLL);
        ASSERT_NE(scroll, nullptr);
        const HostRect view = d->HostGadgetRect(SETDLG_SCROLL);
        EXPECT_LE(scroll->contentW, scroll->viewW) << p.golden << ": a sideways scroll bar";
        // The limit is the left edge plus viewW, the visible width, rather than the width of the
        // scroll group's rectangle, which would let gadgets run under the vertical bar.
        expectInside(*d, *scroll, view.x + scroll->viewW, p.golden);
    }
}

// Each page as the user sees it at the dialog's size, against its golden.
TEST_F(SettingsDialogTest, EveryPageMatchesItsGolden)
{
    SettingsDialog* d = openDialog();
    ASSERT_NE(d, nullptr);
    for (const DialogPage& p : kDialogPages)
    {
        showPage(*d, p);
        // The picture goes into the session's folder under the golden's own name, so the pages do
        // not overwrite one another.
        const Filename png = session->root() + Filename(p.golden);
        // Without a saved picture there is nothing to compare, so the test stops here, while a
        // mismatch below is only noted and the remaining pages are still compared.
        ASSERT_TRUE(d->HostSavePng(png));
        EXPECT_TRUE(matchesGolden(png, p.golden));
    }
}

} // namespace plugintest
