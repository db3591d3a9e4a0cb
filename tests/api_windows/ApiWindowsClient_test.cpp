// A client program's view of the library's windows: only the public header and the engine
// library, with the test display started by the toolkit-free display starter. The client calls
// the window operations from its own threads while the library runs its own message thread, and
// looks at the windows as a user would, through the window manager (xdotool, screenshots).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ClientDisplaySupport.h"
#include "api/zizuza.h"

namespace apiWindowsClientTest
{
using namespace Zizuza;
using namespace clientDisplay;

std::string describe(const Geometry& shown, const Geometry& expected)
{
    auto text = [](const Geometry& g) {
        return std::to_string(g.x) + "," + std::to_string(g.y) + " " + std::to_string(g.width) + "x" +
               std::to_string(g.height);
    };
    return "shown at " + text(shown) + ", expected at " + text(expected);
}

std::string theWindowNamed(const std::string& title)
{
    std::vector<std::string> found;
    EXPECT_TRUE(waitUntil([&] { return (found = windowsNamed(title)).size() == 1; })) << title;
    return found.empty() ? std::string() : found.front();
}

// The place of the one shown window of the title, searched afresh each time (-1 while there is
// not exactly one), and the ids shown under the title, for failure messages.
Geometry placeOfTheWindowNamed(const std::string& title)
{
    const std::vector<std::string> found = windowsNamed(title);
    return found.size() == 1 ? geometryOf(found.front()) : Geometry();
}

std::string idsOfTheWindowsNamed(const std::string& title)
{
    std::string ids;
    for (const std::string& id : windowsNamed(title))
        ids += (ids.empty() ? "" : " ") + id;
    return ids.empty() ? std::string("none") : ids;
}

// The window that has the X input focus itself (no ancestor looked up), by id.
std::string focusedWindow()
{
    std::istringstream id(output("xdotool getwindowfocus -f"));
    std::string focused;
    id >> focused;
    return focused;
}

void screenshot(const std::string& name)
{
    display().run("import -window root '" + std::string(ZIZUZA_BINARY_DIR) + "/" + name + ".png' >/dev/null 2>&1");
}

struct Closes
{
    std::atomic<int> calls{0};
    std::atomic<bool> closed{false};
    static void note(void* userData, bool closedNow)
    {
        auto* self = static_cast<Closes*>(userData);
        self->closed = closedNow;
        ++self->calls;
    }
};

// The library with its own message thread, started once for the process.
class ApiWindowsClientTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { startLibraryOnTheTestDisplay("windows client"); }
    static void TearDownTestSuite() { stopLibraryIfStarted(); }
};

// The node graph window runs modally on a client thread of its own; the thread ends with it.
class WindowCall
{
public:
    WindowCall(ApiNodeGraph* graph, bool unfold) : thread([this, graph, unfold] {
        graph->showWindow(unfold);
        returned = true;
    })
    {
    }
    ~WindowCall() { thread.join(); }
    std::atomic<bool> returned{false};

private:
    std::thread thread;
};

TEST_F(ApiWindowsClientTest, TheNodeGraphWindowRunsUntilClosedAndTheNextOneOpensWhereTheUserLeftIt)
{
    ApiRootNodeGraph* scene = ApiProjectManager::rootNodeGraph();
    scene->setName("client scene");
    ApiNode* material = ApiNode::create(NT_MAT_DIFFUSE, *scene, true);
    ApiNode* texture = ApiNode::create(NT_TEX_RGB, *scene, true);
    ApiNode* spare = ApiNode::create(NT_TEX_FLOAT, *scene, true);
    material->connectTo(P_DIFFUSE, texture, true, true);
    const std::string title = "^NodeGraph 'client scene'$";
    auto gone = [&] { return waitUntil([&] { return windowsNamed(title).empty(); }); };
    Geometry userPlace;
    {
        WindowCall first(scene, true);
        const std::string window = theWindowNamed(title);
        EXPECT_TRUE(waitUntil([&] { return geometryOf(window).width == 1280 && geometryOf(window).height == 800; }));
        // The graph was arranged before the window showed it: the boxes stand apart.
        EXPECT_TRUE(material->position().x != texture->position().x || material->position().y != texture->position().y);
        // A second call returns at once, the first still running.
        scene->showWindow(false);
        EXPECT_FALSE(first.returned.load());
        // An item the client destroys while the window shows it.
        spare->destroy();
        screenshot("node_graph_window");
        const Geometry opened = geometryOf(window);
        display().run("xdotool windowmove " + window + " 40 60 windowsize " + window + " 900 600");
        // Both the move and the resize have been done (the window manager does them apart).
        ASSERT_TRUE(waitUntil([&] {
            userPlace = geometryOf(window);
            return userPlace.width == 900 && userPlace.height == 600 &&
                   (userPlace.x != opened.x || userPlace.y != opened.y);
        }));
        // Closed through the window manager, as a user closes it. Its alt+F4 binding sees only a
        // real key press: xdotool makes one while the X input focus is on the window it was given
        // and otherwise sends the keys to that window alone, past the window manager. Being the
        // active window is not having the focus: the keys go once the focus is on the window, with
        // no window given. Even so, on a loaded display the window manager now and then lets a
        // press go by with the window active and focused (the window's close ran only at a second
        // press), and a user would press again.
        display().run("xdotool windowactivate --sync " + window);
        EXPECT_TRUE(waitUntil([&] { return focusedWindow() == window; })) << "focus on " << focusedWindow();
        EXPECT_TRUE(requestUntil([&] { display().run("xdotool key --clearmodifiers alt+F4"); },
                                 [&] { return first.returned.load(); }));
        // The next search must not find this window on its way off the screen.
        EXPECT_TRUE(gone());
    }
    // The next windows are looked for afresh at every look: in one run xwininfo knew the id found
    // first no more from then on (the messages say which ids were shown).
    auto atUserPlace = [&] { return placeOfTheWindowNamed(title) == userPlace; };
    auto whereShown = [&](const std::string& first) {
        return describe(placeOfTheWindowNamed(title), userPlace) + "; found first as " + first + ", shown now " +
               idsOfTheWindowsNamed(title);
    };
    {
        WindowCall second(scene, false);
        const std::string window = theWindowNamed(title);
        EXPECT_TRUE(waitUntil(atUserPlace)) << whereShown(window);
        // Moved again, but ended by closeWindow: the place is not remembered.
        // A window that is there, elsewhere: a look that finds none is no move.
        EXPECT_TRUE(requestUntil([&] { display().run("xdotool windowmove " + theWindowNamed(title) + " 300 200"); },
                                 [&] {
                                     const Geometry now = placeOfTheWindowNamed(title);
                                     return now.width > 0 && !(now == userPlace);
                                 }));
        ApiNodeGraph::closeWindow();
        EXPECT_TRUE(waitUntil([&] { return second.returned.load(); }));
        EXPECT_TRUE(gone());
    }
    {
        WindowCall third(scene, false);
        const std::string window = theWindowNamed(title);
        EXPECT_TRUE(waitUntil(atUserPlace)) << whereShown(window);
        ApiNodeGraph::closeWindow();
        EXPECT_TRUE(waitUntil([&] { return third.returned.load(); }));
        EXPECT_TRUE(gone());
    }
}

TEST_F(ApiWindowsClientTest, TheDatabaseWindowHidesOnEscapeAndTellsItsClientWhenAnotherGraphOrAResetClosesIt)
{
    ApiRootNodeGraph* own = ApiRootNodeGraph::create(2250000);
    Closes first;
    Closes second;
    own->showDbWindow(&Closes::note, &first, false);
    std::string window = theWindowNamed("^Zizuza DB$");
    EXPECT_TRUE(waitUntil([&] { return geometryOf(window).width == 400 && geometryOf(window).height == 800; }));
    screenshot("database_window");
    display().run("xdotool windowactivate --sync " + window + " key Escape");
    EXPECT_TRUE(waitUntil([&] { return windowsNamed("^Zizuza DB$").empty(); }));
    EXPECT_EQ(first.calls.load(), 0);
    // The same graph shows the hidden window again; another root graph closes it, telling its client.
    own->showDbWindow(&Closes::note, &second, false);
    EXPECT_EQ(theWindowNamed("^Zizuza DB$"), window);
    ApiProjectManager::rootNodeGraph()->showDbWindow(&Closes::note, &second, false);
    EXPECT_EQ(first.calls.load(), 1);
    EXPECT_TRUE(first.closed.load());
    window = theWindowNamed("^Zizuza DB$");
    // A project reset closes the showing window as its close button does.
    EXPECT_TRUE(ApiProjectManager::resetProject());
    EXPECT_EQ(second.calls.load(), 1);
    EXPECT_TRUE(second.closed.load());
    EXPECT_TRUE(waitUntil([&] { return windowsNamed("^Zizuza DB$").empty(); }));
    own->destroy();
}

TEST_F(ApiWindowsClientTest, TheLogWindowOpensOnce)
{
    std::thread other([] { ApiLogManager::openZizuzaLogWindow(); });
    other.join();
    ApiLogManager::openZizuzaLogWindow();
    const std::string window = theWindowNamed("^Log$");
    EXPECT_EQ(windowsNamed("^Log$").size(), 1u);
    EXPECT_TRUE(waitUntil([&] { return geometryOf(window).width == 760 && geometryOf(window).height == 600; }))
        << describe(geometryOf(window), {-1, -1, 760, 600});
    ApiLogManager::log("ERROR     a line the window shows");
    screenshot("log_window");
}

// After the stop every window call writes its error line and returns at once.
TEST_F(ApiWindowsClientTest, AfterTheStopTheWindowCallsReturnAtOnce)
{
    apiMode_Shared_exit();
    ApiNodeGraph* none = nullptr;
    none->showWindow(true);
    ApiNodeGraph::closeWindow();
    ApiLogManager::openZizuzaLogWindow();
    ApiRootNodeGraph::closeDbWindow(true);
    EXPECT_FALSE(apiMode_Shared_isStarted());
}
} // namespace apiWindowsClientTest
