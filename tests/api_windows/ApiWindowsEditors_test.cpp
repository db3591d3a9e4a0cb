// A client program's use of the node inspector in the node graph window: only the public header
// and the engine library. The client builds a scene with every kind of value node, opens the
// window on a thread of its own and uses the editors as a user would, finding them on the screen
// by what they show (the world map's ocean, the gradient's end colours, the swatch's colour) and
// acting with xdotool; the values arrive in the scene through the public interface. Screenshots
// of every value kind's editors go to the build folder (inspector_client_*.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ClientDisplaySupport.h"
#include "api/zizuza.h"

namespace apiWindowsEditorsTest
{
using namespace Zizuza;
using namespace clientDisplay;

void xdotool(const std::string& arguments)
{
    EXPECT_EQ(display().run("xdotool " + arguments + " >/dev/null 2>&1"), 0) << arguments;
}

void screenshot(const std::string& name)
{
    display().run("import -window root '" + std::string(ZIZUZA_BINARY_DIR) + "/inspector_client_" + name +
                  ".png' >/dev/null 2>&1");
}

struct Box
{
    int left = 0, top = 0, right = -1, bottom = -1; // inclusive; empty while right < left

    bool empty() const { return right < left || bottom < top; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    int centreX() const { return (left + right) / 2; }
    int centreY() const { return (top + bottom) / 2; }
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    void add(int x, int y)
    {
        if (empty())
        {
            left = right = x;
            top = bottom = y;
            return;
        }
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
};

struct Rgb
{
    int r, g, b;
};

// The screen as the X server has it, read on a connection of the test's own.
class Screen
{
public:
    Screen() : connection(XOpenDisplay(display().name().c_str())) {}
    ~Screen()
    {
        if (connection != nullptr)
            XCloseDisplay(connection);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool open() const { return connection != nullptr; }

    // The area's pixels, row by row; empty where the area leaves the screen.
    std::vector<std::vector<Rgb>> grab(Box& area) const
    {
        std::vector<std::vector<Rgb>> rows;
        // The server reads nothing of an area that leaves the screen.
        const int screen = DefaultScreen(connection);
        area.left = std::max(area.left, 0), area.top = std::max(area.top, 0);
        area.right = std::min(area.right, XDisplayWidth(connection, screen) - 1);
        area.bottom = std::min(area.bottom, XDisplayHeight(connection, screen) - 1);
        if (area.empty())
            return rows;
        XImage* image = XGetImage(connection, DefaultRootWindow(connection), area.left, area.top,
                                  unsigned(area.width()), unsigned(area.height()), AllPlanes, ZPixmap);
        if (image == nullptr)
            return rows;
        rows.resize(size_t(area.height()), std::vector<Rgb>(size_t(area.width())));
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x)
            {
                const unsigned long pixel = image->f.get_pixel(image, x, y);
                rows[size_t(y)][size_t(x)] = {int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff)};
            }
        image->f.destroy_image(image);
        return rows;
    }

    // The box of the area's pixels that pass the test, in screen coordinates; with a run, only
    // those in rows of at least that many such pixels side by side (so that the smoothed edges
    // of other drawings do not count).
    Box find(Box area, const std::function<bool(Rgb)>& test, size_t run = 1) const
    {
        Box found;
        const std::vector<std::vector<Rgb>> rows = grab(area);
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size();)
            {
                size_t end = x;
                while (end < rows[y].size() && test(rows[y][end]))
                    ++end;
                if (end - x >= run)
                {
                    found.add(area.left + int(x), area.top + int(y));
                    found.add(area.left + int(end) - 1, area.top + int(y));
                }
                x = std::max(end, x + 1);
            }
        return found;
    }

    // The box of the passing pixels in the first band of rows that holds any, top down: the
    // first drawing of the colour, not those below it.
    Box findTopmost(Box area, const std::function<bool(Rgb)>& test) const
    {
        Box found;
        const std::vector<std::vector<Rgb>> rows = grab(area);
        for (size_t y = 0; y < rows.size(); ++y)
        {
            bool any = false;
            for (size_t x = 0; x < rows[y].size(); ++x)
                if (test(rows[y][x]))
                {
                    found.add(area.left + int(x), area.top + int(y));
                    any = true;
                }
            if (!any && !found.empty())
                break;
        }
        return found;
    }

    // A digest of the area's pixels: it changes when what the area shows does.
    size_t digest(const Box& area) const
    {
        size_t hash = 0;
        find(area, [&hash](Rgb c) {
            hash = hash * 1000003u + size_t(c.r << 16 | c.g << 8 | c.b);
            return false;
        });
        return hash;
    }

    // The area has stopped changing: the same picture in three looks a fifth of a second apart
    // (a newly shown editor is laid out and painted in several steps).
    bool settled(const Box& area) const
    {
        size_t last = digest(area);
        int same = 0;
        return waitUntil([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const size_t now = digest(area);
            same = now == last ? same + 1 : 0;
            last = now;
            return same >= 2;
        });
    }

    // The shown windows that lie over everything without the window manager (menus, call-outs).
    std::vector<Box> popups() const
    {
        std::vector<Box> found;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(connection, DefaultRootWindow(connection), &root, &parent, &children, &count) == 0)
            return found;
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(connection, children[i], &attributes) == 0)
                continue;
            if (attributes.override_redirect && attributes.map_state == IsViewable && attributes.width > 20)
                found.push_back({attributes.x, attributes.y, attributes.x + attributes.width - 1,
                                 attributes.y + attributes.height - 1});
        }
        XFree(children);
        return found;
    }

private:
    ::Display* connection;
};

bool near(Rgb colour, Rgb wanted, int tolerance)
{
    return std::abs(colour.r - wanted.r) <= tolerance && std::abs(colour.g - wanted.g) <= tolerance &&
           std::abs(colour.b - wanted.b) <= tolerance;
}

bool same(Rgb colour, Rgb wanted)
{
    return near(colour, wanted, 0);
}

// The node graph window's right pane, right of the black bar that parts it from the graph; empty
// until the bar is drawn.
Box inspectorPaneOf(const Screen& screen, const Box& window)
{
    Box lower{window.left + window.width() / 2, window.top + window.height() / 2, window.right, window.bottom - 60};
    const std::vector<std::vector<Rgb>> rows = screen.grab(lower);
    if (rows.empty())
        return {};
    const auto black = [&rows](size_t x) {
        return std::all_of(rows.begin(), rows.end(), [x](const std::vector<Rgb>& row) { return near(row[x], {0, 0, 0}, 8); });
    };
    size_t x = 0;
    while (x < rows.front().size() && !black(x))
        ++x;
    if (x == rows.front().size())
        return {};
    while (x < rows.front().size() && black(x))
        ++x;
    return {lower.left + int(x), window.top, window.right, window.bottom};
}

// A text field of the pane: the runs of the field's colour that an entry's background closes on
// both sides.
Box textFieldIn(const Screen& screen, Box pane)
{
    const Rgb entry{0x36, 0x36, 0x36}, field{0x25, 0x25, 0x25};
    Box found;
    const std::vector<std::vector<Rgb>> rows = screen.grab(pane);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 1; x < rows[y].size(); ++x)
        {
            if (!same(rows[y][x - 1], entry) || !same(rows[y][x], field))
                continue;
            size_t end = x;
            while (end < rows[y].size() && same(rows[y][end], field))
                ++end;
            if (end < rows[y].size() && same(rows[y][end], entry) && end - x > 100)
            {
                found.add(pane.left + int(x), pane.top + int(y));
                found.add(pane.left + int(end) - 1, pane.top + int(y));
            }
            x = end;
        }
    return found;
}

// The shown window of the title by its id, as xdotool names windows; empty while none shows.
std::string windowIdNamed(const std::string& title)
{
    const std::vector<std::string> found = windowsNamed(title);
    return found.empty() ? std::string() : found.front();
}

// The window as the window manager framed it.
Box boxOf(const std::string& id)
{
    const Geometry g = geometryOf(id);
    Box box;
    if (g.width > 0 && g.height > 0)
        box = {g.x, g.y, g.x + g.width - 1, g.y + g.height - 1};
    return box;
}

// The active window's id, as xdotool names windows.
std::string activeWindow()
{
    std::istringstream ids(output("xdotool getactivewindow"));
    std::string id;
    ids >> id;
    return id;
}

std::string at(int x, int y)
{
    return std::to_string(x) + " " + std::to_string(y);
}

// A press at the first point, moves through the others, a release at the last.
void dragAlong(const std::vector<std::pair<int, int>>& points)
{
    xdotool("mousemove " + at(points.front().first, points.front().second) + " mousedown 1");
    for (size_t i = 1; i < points.size(); ++i)
        xdotool("mousemove " + at(points[i].first, points[i].second));
    xdotool("mouseup 1");
}

class ApiWindowsEditorsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { startLibraryOnTheTestDisplay("inspector client"); }
    static void TearDownTestSuite() { stopLibraryIfStarted(); }

    Screen screen;

    // A popup-menu click opens a menu window with a corner at the pointer (on whichever side
    // the screen leaves room); Escape closes it.
    void expectRowMenuAt(int x, int y)
    {
        xdotool("mousemove " + at(x, y) + " click 3");
        std::vector<Box> shown;
        EXPECT_TRUE(waitUntil([&] {
            shown = screen.popups();
            return std::any_of(shown.begin(), shown.end(), [&](const Box& b) {
                return Box{b.left - 8, b.top - 8, b.right + 8, b.bottom + 8}.contains(x, y);
            });
        })) << "no menu at " << at(x, y);
        screenshot("menu");
        xdotool("key Escape");
        EXPECT_TRUE(waitUntil([&] { return screen.popups().empty(); }));
    }
};

// The node graph window runs modally on a client thread of its own; the thread ends with it.
class WindowCall
{
public:
    explicit WindowCall(ApiNodeGraph* graph) : thread([this, graph] {
        graph->showWindow(true);
        returned = true;
    })
    {
    }
    ~WindowCall()
    {
        ApiNodeGraph::closeWindow();
        thread.join();
    }
    std::atomic<bool> returned{false};

private:
    std::thread thread;
};

ApiNode* rgbTexture(ApiNodeGraph& graph, Vec3<float> colour)
{
    ApiNode* node = ApiNode::create(NT_TEX_RGB, graph, true);
    node->set(A_VALUE, colour, true);
    return node;
}

TEST_F(ApiWindowsEditorsTest, TheInspectorOfTheNodeGraphWindowTakesAUsersClicksDragsAndRowMenus)
{
    ASSERT_TRUE(screen.open());
    ApiRootNodeGraph* scene = ApiProjectManager::rootNodeGraph();
    scene->setName("editors scene");
    // One node of every value kind, each shown in turn.
    std::vector<std::pair<const char*, ApiNode*>> kinds;
    for (const auto& [name, type] : std::vector<std::pair<const char*, NodeType>>{
             {"bool", NT_BOOL}, {"enum", NT_ENUM}, {"string", NT_STRING}, {"file", NT_FILE}, {"note", NT_ANNOTATION},
             {"float_texture", NT_TEX_FLOAT}, {"image", NT_TEX_IMAGE}, {"resolution", NT_IMAGE_RESOLUTION},
             {"transform", NT_TRANSFORM_VALUE}, {"material", NT_MAT_DIFFUSE}})
    {
        ApiNode* node = ApiNode::create(type, *scene, true);
        ASSERT_NE(node, nullptr) << name;
        kinds.emplace_back(name, node);
    }
    ApiNode* sun = ApiNode::create(NT_SUN_DIRECTION, *scene, true);
    ApiNode* gradient = ApiNode::create(NT_TEX_GRADIENT, *scene, true);
    ApiNode* magenta = rgbTexture(*scene, {1, 0, 1});
    gradient->connectTo(P_MIN, rgbTexture(*scene, {0, 1, 0}), true, true);
    gradient->connectTo(P_MAX, rgbTexture(*scene, {0, 0, 1}), true, true);
    ASSERT_TRUE(sun && gradient && magenta);

    WindowCall call(scene);
    std::string id;
    Box window;
    // Framed by the window manager at its size.
    ASSERT_TRUE(waitUntil([&] {
        id = windowIdNamed("^NodeGraph 'editors scene'$");
        window = id.empty() ? Box{} : boxOf(id);
        return window.width() == 1280 && window.height() == 800;
    }));
    // The inspector is the window's right pane.
    Box inspector;
    ASSERT_TRUE(waitUntil([&] { return !(inspector = inspectorPaneOf(screen, window)).empty(); }));
    // The first drawing of the colour in the inspector, top down.
    const auto shows = [&](Rgb colour, int tolerance) {
        return screen.findTopmost(inspector, [&](Rgb pixel) { return near(pixel, colour, tolerance); });
    };

    for (const auto& [name, node] : kinds)
    {
        const size_t before = screen.digest(inspector);
        node->select();
        ASSERT_TRUE(waitUntil([&] { return screen.digest(inspector) != before; })) << name;
        screenshot(name);
    }

    // Typed text: a click in the string's field, then keys, which reach the field once the
    // window manager has given the window the input; Return stores the text.
    ApiNode* text = kinds[2].second;
    text->select();
    Box textField;
    ASSERT_TRUE(waitUntil([&] { return (textField = textFieldIn(screen, inspector)).height() > 40; }));
    xdotool("mousemove " + at(textField.left + 30, textField.top + 8) + " click 1");
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == id; }));
    xdotool("type --delay 20 'hello'");
    xdotool("key Return");
    EXPECT_TRUE(waitUntil([&] { return std::string(text->getString(A_VALUE)) == "hello"; }))
        << text->getString(A_VALUE);
    screenshot("typed");

    // The world map: the box of its ocean and land. A click in the middle faces the sun south
    // of the null meridian; a drag to the right goes east; a right-click opens the row's menu.
    sun->select();
    const Rgb ocean{0x24, 0x42, 0x5f}, land{0x6b, 0x8a, 0x55}, crossHair{0x9f, 0x7f, 0x00};
    const auto onMap = [&](Rgb pixel) {
        return near(pixel, ocean, 10) || near(pixel, land, 10) || near(pixel, crossHair, 10);
    };
    Box map;
    ASSERT_TRUE(waitUntil([&] {
        map = screen.find(inspector, onMap, 12);
        return map.width() > 100 && std::abs(map.width() - 2 * map.height()) < 6;
    })) << map.width() << "x" << map.height();
    screenshot("map");
    xdotool("mousemove " + at(map.centreX(), map.centreY()) + " click 1");
    EXPECT_TRUE(waitUntil([&] {
        return std::fabs(sun->getPinFloat(P_LONGITUDE)) < 2.0f && std::fabs(sun->getPinFloat(P_LATITUDE)) < 2.0f;
    })) << sun->getPinFloat(P_LONGITUDE) << ", " << sun->getPinFloat(P_LATITUDE);
    std::vector<std::pair<int, int>> east;
    for (int step = 0; step <= 6; ++step)
        east.emplace_back(map.left + 10 + (map.width() - 20) * step / 6, map.centreY());
    dragAlong(east);
    EXPECT_TRUE(waitUntil([&] { return sun->getPinFloat(P_LONGITUDE) > 150.0f; })) << sun->getPinFloat(P_LONGITUDE);
    const float longitude = sun->getPinFloat(P_LONGITUDE);
    expectRowMenuAt(map.centreX(), map.top + 20);
    EXPECT_EQ(sun->getPinFloat(P_LONGITUDE), longitude) << "the right-click moves nothing";

    // The gradient: its bar runs from the start colour to the end colour. Two points added with
    // the button left of the bar, the first picked at its marker and dragged to the left.
    gradient->select();
    Box start, end;
    ASSERT_TRUE(waitUntil([&] {
        start = shows({0, 255, 0}, 12);
        end = shows({0, 0, 255}, 12);
        return start.height() > 30 && start.top == end.top && start.bottom == end.bottom;
    })) << start.height() << " " << start.top << " " << end.top;
    const int barLeft = start.left, barRight = end.right, barTop = start.top, barBottom = start.bottom;
    const int addX = barLeft - 22 + 11, addY = barTop + 8;
    for (size_t points = 1; points <= 2; ++points)
    {
        // The editor lays itself out again after each point: a click on it meanwhile can be
        // dropped, so it comes once the pane has stopped changing, and again should it be lost.
        ASSERT_TRUE(screen.settled(inspector));
        ASSERT_TRUE(requestUntil([&] { xdotool("mousemove " + at(addX, addY) + " click 1"); },
                                 [&] { return gradient->dynPinCount() >= 2 * points; }))
            << points;
        EXPECT_EQ(gradient->dynPinCount(), 2 * points) << "one point a click";
    }
    const unsigned int firstPosition = unsigned(gradient->staticPinCount());
    const int marker = barLeft + int(0.3f * float(barRight - barLeft + 1));
    dragAlong({{marker, barBottom - 3}, {marker - 20, barBottom - 3}, {marker - 40, barBottom - 3}, {marker - 60, barBottom - 3}});
    EXPECT_TRUE(waitUntil([&] { return gradient->getPinFloatIx(firstPosition) < 0.25f; }))
        << gradient->getPinFloatIx(firstPosition);
    screenshot("gradient");
    expectRowMenuAt(barRight - 20, barTop + 12);

    // The swatch: a right-click opens the row's menu, a click the picker in a call-out, in whose
    // colour field a drag changes the colour; a click beside the call-out ends it.
    magenta->select();
    Box swatch;
    ASSERT_TRUE(waitUntil([&] { return (swatch = shows({255, 0, 255}, 12)).width() > 10; }));
    expectRowMenuAt(swatch.centreX(), swatch.centreY());
    xdotool("mousemove " + at(swatch.centreX(), swatch.centreY()) + " click 1");
    std::vector<Box> callOut;
    ASSERT_TRUE(waitUntil([&] { return !(callOut = screen.popups()).empty(); }));
    // The colour field is the picker's large saturated square at its top.
    const Box& holder = callOut.front();
    Box field;
    ASSERT_TRUE(waitUntil([&] {
        field = screen.find({holder.left, holder.top, holder.right, holder.top + holder.height() / 2}, [](Rgb c) {
            const int high = std::max({c.r, c.g, c.b}), low = std::min({c.r, c.g, c.b});
            return high > 120 && high - low > 100;
        });
        return field.width() > 100;
    }));
    const Vec3<float> before = magenta->getFloat3(A_VALUE);
    dragAlong({{field.left + 20, field.top + 20}, {field.left + 60, field.top + 50}, {field.left + 100, field.top + 90}});
    EXPECT_TRUE(waitUntil([&] {
        const Vec3<float> now = magenta->getFloat3(A_VALUE);
        return now.x != before.x || now.y != before.y || now.z != before.z;
    }));
    screenshot("picker");
    xdotool("mousemove " + at(holder.right + 30, holder.bottom - 10) + " click 1");
    EXPECT_TRUE(waitUntil([&] { return screen.popups().empty(); }));

    // The rotation order: a root entry's editor starts where the map did (inside its frame's
    // corner); the order box sits 123 pixels in. "XYZ" turned to "ZYX", the last of the six
    // orders, keeps the transform and shows other angles (from "YXZ", the default, these two
    // angles would stay).
    ApiNode* transform = kinds[8].second;
    transform->set(A_ROTATION_ORDER, 0, true);
    transform->set(A_ROTATION, Vec3<float>{30, 45, 0}, true);
    const Matrix<float> matrix = transform->getMatrix(A_TRANSFORM);
    const int editorX = map.left - 1, editorY = map.top - 1;
    const size_t shown = screen.digest(inspector);
    transform->select();
    ASSERT_TRUE(waitUntil([&] { return screen.digest(inspector) != shown; }));
    ASSERT_TRUE(screen.settled(inspector));
    // Clicked again should the display have dropped the click.
    std::vector<Box> menu;
    ASSERT_TRUE(requestUntil([&] { xdotool("mousemove " + at(editorX + 143, editorY + 8) + " click 1"); },
                             [&] { return !(menu = screen.popups()).empty(); }));
    // A menu takes no click in its first quarter second, as the toolkit counts it: on a loaded
    // display a click after a pause of the test's own can still come too early, so the last item
    // is clicked again (the menu opened again first, should it have closed) until the order moved.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto reordered = [&] {
        const Vec3<float> angles = transform->getFloat3(A_ROTATION);
        return transform->getInt(A_ROTATION_ORDER) == 5 && (std::fabs(angles.x - 30) > 1 || std::fabs(angles.y - 45) > 1);
    };
    EXPECT_TRUE(requestUntil(
        [&] {
            if ((menu = screen.popups()).empty())
            {
                xdotool("mousemove " + at(editorX + 143, editorY + 8) + " click 1");
                waitUntil([&] { return !(menu = screen.popups()).empty(); });
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            if (!menu.empty())
                xdotool("mousemove " + at(menu.front().centreX(), menu.front().bottom - 8) + " click 1");
        },
        reordered))
        << transform->getInt(A_ROTATION_ORDER);
    const Matrix<float> after = transform->getMatrix(A_TRANSFORM);
    for (unsigned row = 0; row < 3; ++row)
        for (unsigned column = 0; column < 4; ++column)
            EXPECT_NEAR(after.m[row][column], matrix.m[row][column], 1e-5f) << row << " " << column;
    screenshot("rotation_order");
}
} // namespace apiWindowsEditorsTest
