#include "live/LiveViewerCommands.h"

#include <gtest/gtest.h>

#include "core/CoreMessages.h"
#include "core/MyPrefs.h"
#include "testing/PluginTestFixture.h"
#include "live/LiveUpdates.h"
#include "live/RenderArea.h"

namespace plugintest {

namespace {

// A window with the shared toolbar and menu, as the Live Viewer lays itself out.
class ToolbarWindow : public GeDialog
{
public:
    Bool CreateLayout() override
    {
        createZizuzaMenu(this, 1);
        createIcons(this);
        return true;
    }
    Bool Command(Int32 id, const BaseContainer& msg) override
    {
        lastResult = CheckCommand(this, id, msg);
        return true;
    }
    Int32 lastResult = -1;
};

BaseContainer actionValue(Int32 value)
{
    BaseContainer msg(BFM_ACTION);
    msg.SetInt32(BFM_ACTION_VALUE, value);
    return msg;
}

} // namespace

// The engine runs, so the render controls act for real; no final render and unlocked dialogs
// unless a case says otherwise.
class ViewerCommandsTest : public PluginEngineTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
        ASSERT_TRUE(PluginStart());
        SetActiveDocument(session->newDocument());
        clay = 0;
        pickMode = 0;
        checkCamera = checkMaterial = checkLight = true;
        ASSERT_TRUE(window.Open(DLG_TYPE_ASYNC, 1000907, -1, -1, 800, 100));
        ASSERT_TRUE(RegisterMessagePlugin(1000908, String(), 0, new CoreMessageRecorder([&](Int32 id) { posted.push_back(id); })));
        RVLLIVE->dialogsLocked = 0;
    }
    void TearDown() override
    {
        liveViewerWindow = nullptr;
        smallRenderWindow = nullptr;
        window.Close();
    }
    ToolbarWindow window;
    std::vector<Int32> posted;
};

// Every id of both phases in the three states: phase 1 acts always; the send button is refused
// only during a final render; the rest also while the dialogs are locked. No controller: 0.
TEST_F(ViewerCommandsTest, GatingOfEveryIdInBothPhases)
{
    const Int32 firstPhase[] = {LV_SETTINGS,       LV_MENU_SWITCH,   LV_ICONS_SWITCH,    LV_PORTAL,        LV_REMOVE_DUPLICATES, LV_CHECK_CAMERA,
                                LV_CHECK_MATERIALS, LV_CHECK_LIGHTS,  LV_GEOMETRY_ENABLED, LV_ALL_MOVABLE,  LV_PAINT_TEXTURES,    LV_CAMERA_BLUR,
                                LV_OBJECT_BLUR,     LV_VERTEX_BLUR,   LV_SHOW_ALPHA,      LV_MATERIAL_PREVIEWS, LV_OPENGL_PREVIEWS, LV_NETWORK_ENABLED,
                                LV_NETWORK_SETTINGS, LV_FULL_SCREEN,  LV_PDF_HELP,        LV_GPU_INFO,      LV_SHOW_LOG,          LV_SUBSAMPLING_NONE,
                                LV_SUBSAMPLING_1X,  LV_SUBSAMPLING_2X, LV_IMPORT_DRUX,    LV_LOCK,          LV_REGION};
    const Int32 lastPhase[] = {LV_RESTART, LV_SAVE_PSD, LV_PAUSE, LV_STOP_RESET, LV_PICK_FOCUS, LV_PICK_MATERIAL, LV_CLAY, LV_CHANNEL, LV_LOAD_RVS};
    struct State
    {
        const char* what;
        Int32 finalRender, locked;
        Int32 send, last;
    };
    const State states[] = {{"free", 0, 0, 1, 1}, {"final render", 1, 0, 0, 0}, {"locked", 0, 1, 1, 0}, {"both", 1, 1, 0, 0}};
    for (const State& s : states)
    {
        SCOPED_TRACE(s.what);
        RVLLIVE->finalRenderActive.store(s.finalRender);
        RVLLIVE->dialogsLocked = s.locked;
        for (Int32 id : firstPhase)
            EXPECT_EQ(CheckCommand(&window, id, actionValue(0)), 1) << id;
        EXPECT_EQ(CheckCommand(&window, LV_SEND, actionValue(0)), s.send);
        for (Int32 id : lastPhase)
        {
            // The stop command locks the dialogs as a stopped render does.
            RVLLIVE->dialogsLocked = s.locked;
            EXPECT_EQ(CheckCommand(&window, id, actionValue(0)), s.last) << id;
        }
        EXPECT_EQ(CheckCommand(&window, LV_SAVE_EXR, actionValue(0)), 0) << "refused, or its file dialog cancelled";
    }
    RVLLIVE->finalRenderActive.store(0);
    zizuzaLive* live = RVLLIVE;
    RVLLIVE = nullptr;
    EXPECT_EQ(CheckCommand(&window, LV_CHECK_CAMERA, actionValue(0)), 0);
    RVLLIVE = live;
}

// The clay button cycles 0, 1, 2, 0 with its images, pressed except for 0, and asks the hub for
// each mode; the pick buttons set the pick mode by their pressed state.
TEST_F(ViewerCommandsTest, ClayCyclesWithItsImagesAndPicksFollowTheirButtons)
{
    auto* button = static_cast<BitmapButtonCustomGui*>(window.FindCustomGui(LV_CLAY, CUSTOMGUI_BITMAPBUTTON));
    ASSERT_NE(button, nullptr);
    EXPECT_NE(button->imageFile[0].GetString().GetStdString().find("/res/clay0.png"), std::string::npos);
    for (Int32 expected : {1, 2, 0})
    {
        ASSERT_TRUE(session->pressGadget(window, LV_CLAY));
        EXPECT_EQ(window.lastResult, 1);
        EXPECT_EQ(clay, expected);
        const std::string image = "/res/clay" + std::to_string(expected) + ".png";
        EXPECT_NE(button->imageFile[0].GetString().GetStdString().find(image), std::string::npos) << button->imageFile[0].GetString().GetStdString();
        EXPECT_NE(button->imageFile[1].GetString().GetStdString().find(image), std::string::npos);
        EXPECT_EQ(button->GetToggleState(), expected != 0);
    }
    session->runPending();
    EXPECT_EQ(std::count(posted.begin(), posted.end(), MSG_ZIZUZA_CLAY_MODE), 3);

    CheckCommand(&window, LV_PICK_FOCUS, actionValue(1));
    EXPECT_EQ(pickMode, 1);
    auto* focus = static_cast<BitmapButtonCustomGui*>(window.FindCustomGui(LV_PICK_FOCUS, CUSTOMGUI_BITMAPBUTTON));
    EXPECT_TRUE(focus->GetToggleState());
    CheckCommand(&window, LV_PICK_MATERIAL, actionValue(1));
    EXPECT_EQ(pickMode, 2);
    EXPECT_FALSE(focus->GetToggleState()) << "only one pick at a time";
    CheckCommand(&window, LV_PICK_MATERIAL, actionValue(0));
    EXPECT_EQ(pickMode, 0);
}

// The ten toolbar buttons show ten different symbols in white, not one badge in ten colours.
TEST_F(ViewerCommandsTest, EveryToolbarButtonShowsItsOwnSymbol)
{
    const Int32 buttons[] = {LV_SEND, LV_RESTART, LV_PAUSE,  LV_STOP_RESET,  LV_SETTINGS,
                             LV_LOCK, LV_CLAY,    LV_REGION, LV_PICK_FOCUS, LV_PICK_MATERIAL};
    std::vector<std::vector<bool>> symbols;
    for (Int32 id : buttons)
    {
        auto* button = static_cast<BitmapButtonCustomGui*>(window.FindCustomGui(id, CUSTOMGUI_BITMAPBUTTON));
        ASSERT_NE(button, nullptr) << id;
        const BaseBitmap* image = button->image[0];
        ASSERT_NE(image, nullptr) << id;
        std::vector<bool> symbol;
        for (Int32 y = 0; y < image->GetBh(); ++y)
            for (Int32 x = 0; x < image->GetBw(); ++x)
            {
                UInt16 r = 0, g = 0, b = 0;
                image->GetPixel(x, y, &r, &g, &b);
                symbol.push_back(r > 240 && g > 240 && b > 240);
            }
        EXPECT_GT(std::count(symbol.begin(), symbol.end(), true), 24) << id << " shows no symbol";
        for (size_t i = 0; i < symbols.size(); ++i)
            EXPECT_NE(symbol, symbols[i]) << id << " shows the symbol of button " << buttons[i];
        symbols.push_back(symbol);
    }
}

// The send button: without a Live Viewer and with "Overlay Power" above 0 the render runs for
// the host's viewport (p1 1), else in the viewer (p1 0).
TEST_F(ViewerCommandsTest, SendRendersForTheViewportOnlyWithoutAViewerAndWithOverlayPower)
{
    std::vector<UInt> firstParameters;
    class SendWatcher : public MessageData
    {
    public:
        explicit SendWatcher(std::vector<UInt>& seen) : seen_(seen) {}
        Bool CoreMessage(Int32 id, const BaseContainer& bc) override
        {
            if (id == MSG_ZIZUZA_START_RENDER)
                seen_.push_back(UInt(reinterpret_cast<uintptr_t>(bc.GetVoid(BFM_CORE_PAR1))));
            return true;
        }

    private:
        std::vector<UInt>& seen_;
    };
    ASSERT_TRUE(RegisterMessagePlugin(1000909, String(), 0, new SendWatcher(firstParameters)));
    // The hub starts nothing while the engine counts as not ready: only the parameter is
    // looked at.
    RVLLIVE->interfaceReady.store(0);
    const struct
    {
        Float power;
        bool viewer;
        UInt p1;
    } cases[] = {{0.0, false, 0}, {0.5, false, 1}, {0.5, true, 0}, {0.0, true, 0}};
    for (const auto& c : cases)
    {
        rvlPrefs->overlayPower = c.power;
        liveViewerWindow = c.viewer ? &window : nullptr;
        firstParameters.clear();
        EXPECT_EQ(CheckCommand(&window, LV_SEND, actionValue(0)), 1);
        session->runPending();
        ASSERT_EQ(firstParameters.size(), 1u);
        EXPECT_EQ(firstParameters[0], c.p1) << c.power << " " << c.viewer;
    }
    RVLLIVE->interfaceReady.store(1);
}

// Menus and their check marks: the full menu with host commands, "Gui" alone; toggles change
// the marks and, where stored, the preferences; sub-sampling and camera blur stay in memory.
TEST_F(ViewerCommandsTest, MenuMarksFollowTheirFlagsAndPreferences)
{
    liveViewerWindow = &window;
    updateMenus();
    EXPECT_EQ(window.HostMenuCheck(LV_CHECK_CAMERA), 1);
    session->pickMenu(window, LV_CHECK_CAMERA);
    EXPECT_FALSE(checkCamera);
    EXPECT_EQ(window.HostMenuCheck(LV_CHECK_CAMERA), 0);
    checkCamera = true;

    const bool menuBefore = rvlPrefs->lvMenu;
    session->pickMenu(window, LV_MENU_SWITCH);
    EXPECT_NE(rvlPrefs->lvMenu, menuBefore);
    EXPECT_EQ(window.HostMenuCheck(LV_MENU_SWITCH), rvlPrefs->lvMenu ? 1 : 0);
    MyPrefs stored;
    ASSERT_TRUE(readMyPrefs(&stored));
    EXPECT_EQ(stored.lvMenu, rvlPrefs->lvMenu) << "written";

    const bool blurBefore = rvlPrefs->cameraMotionBlur;
    session->pickMenu(window, LV_CAMERA_BLUR);
    session->pickMenu(window, LV_SUBSAMPLING_2X);
    EXPECT_EQ(rvlPrefs->subSampling, 2);
    ASSERT_TRUE(readMyPrefs(&stored));
    EXPECT_EQ(stored.cameraMotionBlur, blurBefore) << "not written";
    EXPECT_EQ(stored.subSampling, 0) << "not written";

    smallRenderWindow = &window;
    liveViewerWindow = nullptr;
    session->pickMenu(window, LV_ICONS_SWITCH);
    EXPECT_EQ(iconsOnRvlDlg, 0) << "the small window's own switch";
    iconsOnRvlDlg = 1;

    createZizuzaMenu(&window, 0);
    EXPECT_EQ(window.HostMenuCheck(LV_CHECK_CAMERA), -1);
    EXPECT_NE(window.HostMenuCheck(LV_MENU_SWITCH), -1);
}

// "Full Screen" closes the viewer through its own close, after the command: the window object
// stays until the controller frees it on the close message.
TEST_F(ViewerCommandsTest, FullScreenClosesTheViewerWithoutFreeingItInItsCommand)
{
    liveViewerWindow = &window;
    ASSERT_TRUE(session->pickMenu(window, LV_FULL_SCREEN));
    EXPECT_EQ(RVLLIVE->fullScreen, 1);
    EXPECT_FALSE(window.IsOpen());
    bool told = false;
    for (const auto& q : session->questions())
        told = told || q.second == "Live Viewer will be closed.\nYou should re-open the Live Viewer.";
    EXPECT_TRUE(told);
    RVLLIVE->fullScreen = 0;
}

} // namespace plugintest
