// The device manager on the real engine, its devices shaped by the GPU driver stand-in's
// controls (a fixture only). The device layer enumerates the driver's devices once per
// process, as a program does with a GPU driver: each configuration runs in a process of its
// own, started afresh for the one test.
#include "settings/DeviceManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "api/zizuza.h"
#include "core/CoreMessages.h"
#include "cuda/standin/DriverControl.h"
#include "live/SettingsMessages.h"
#include "settings/SettingsTestSupport.h"

namespace plugintest {

using Zizuza::ApiRenderEngine;

// The fixture sets the manager's remembered choice beside the engine's own state: a test starts
// the engine through startWith, acts on the manager, then reads activity, priority and the saved
// configuration back from the engine. startWith belongs inside the inFreshProcess body, because
// the device set can be shaped only once in a process.
class DeviceManagerTest : public PluginEngineTest
{
protected:
    // Starts the engine on these devices; supported is a compute model the kernels know.
    void startWith(const std::vector<bool>& supported)
    {
        // A running engine is stopped first, so that the start below is the one that meets the new
        // device set.
        if (Zizuza::apiMode_Shared_isStarted())
            Zizuza::apiMode_Shared_exit();
        std::vector<cudaStandIn::DeviceConfig> devices;
        for (size_t i = 0; i < supported.size(); ++i)
        {
            cudaStandIn::DeviceConfig d = cudaStandIn::defaultDevice(CUdevice(i));
            d.name = "Device " + std::to_string(i);
            // Compute model 6.0 is the one the kernels do not know, so a false entry yields a
            // device that is present and counted but unsupported.
            if (!supported[i])
                d.computeMajor = 6, d.computeMinor = 0;
            devices.push_back(d);
        }
        cudaStandIn::setDevices(devices);
        cudaStandIn::setWorkersPerDevice(1);
        // A failed ASSERT leaves only this helper, not the test that called it; the test's own
        // expectations still run.
        ASSERT_TRUE(Zizuza::apiMode_Shared_start("device test", true, nullptr));
        ASSERT_EQ(ApiRenderEngine::getDeviceCount(), supported.size());
    }

    // Whether the engine's device configuration was saved since the last call.
    bool configurationSaved()
    {
        // Works by planting a marker: the list is overwritten with the single value 99, and a
        // later call finds either that marker (nothing saved) or something else (the engine wrote
        // its own list). The marker is planted again on each call, so a result covers only the
        // time since the previous one. The first call has no marker to find, which is why tests
        // make one early and drop its result.
        Zizuza::ApiNode* preferences = Zizuza::ApiProjectManager::applicationPreferences();
        const Zizuza::ApiArray<int> stored = preferences->getIntArray(A_ACTIVE_RENDER_DEVICES_LIST);
        const bool saved = !(stored.size == 1 && stored.data[0] == kSentinel);
        preferences->set(A_ACTIVE_RENDER_DEVICES_LIST, &kSentinel, 1, true);
        return saved;
    }

    std::vector<bool> activity() const
    {
        std::vector<bool> active;
        for (uint32_t i = 0; i < ApiRenderEngine::getDeviceCount(); ++i)
            active.push_back(ApiRenderEngine::getRenderDeviceActivity(i));
        return active;
    }

    size_t dialogs() const { return session->questions().size(); }

    // Lies outside the device indices used here, whose highest is 16.
    static constexpr int kSentinel = 99;
    DeviceManager manager;
};

TEST_F(DeviceManagerTest, WithoutDevicesTheCheckFailsWithItsLineAndNoDialog)
{
    inFreshProcess([&] {
        startWith({});
        // The manager's own priority starts as low, so a high engine priority would visibly drop
        // if the restore below touched it.
        ApiRenderEngine::setRenderPriority(ApiRenderEngine::PRIORITY_HIGH);
        // Plants the marker; the result is of no interest yet.
        configurationSaved();
        EXPECT_FALSE(manager.checkGpus());
        EXPECT_EQ(consoleCount("There is no CUDA device which is supported by Zizuza Render..."), 1);
        EXPECT_EQ(dialogs(), 0u);
        EXPECT_EQ(manager.activeGpuCount(), 0);
        manager.restoreDeviceStates(RENDERSTATUS_READY);
        EXPECT_EQ(ApiRenderEngine::renderPriority(), ApiRenderEngine::PRIORITY_HIGH) << "no device, no priority restored";
        EXPECT_FALSE(configurationSaved());
    });
}

TEST_F(DeviceManagerTest, TheChosenDevicesComeBackAndOnlyRealChangesAreSaved)
{
    inFreshProcess([&] {
        startWith({true, true});
        EXPECT_EQ(activity(), (std::vector<bool> {true, true})) << "the engine starts with every device";
        EXPECT_TRUE(manager.checkGpus());
        manager.saveDeviceActivity();
        manager.saveDevicePriority();
        EXPECT_TRUE(manager.activitySaved());
        configurationSaved();

        // Switching off changes the engine but neither the saved choice nor the stored
        // configuration, so the later restore has something to return to.
        manager.disableAllDevices();
        EXPECT_EQ(manager.activeGpuCount(), 0);
        EXPECT_FALSE(configurationSaved()) << "switching off is not recorded";
        EXPECT_TRUE(manager.savedActivity(1)) << "the choice stays";
        EXPECT_FALSE(manager.checkGpus());
        ASSERT_EQ(dialogs(), 1u);
        EXPECT_EQ(session->questions().back(), std::make_pair(std::string("MessageDialog"), std::string("There is no CUDA device which is selected...")));

        manager.restoreDeviceStates(RENDERSTATUS_NOT_INITIALISED);
        EXPECT_EQ(manager.activeGpuCount(), 0) << "an engine not initialised is left alone";
        // With a ready engine the same call now applies both parts of the choice, activity and
        // priority, and saves once something differs.
        manager.restoreDeviceStates(RENDERSTATUS_READY);
        EXPECT_EQ(activity(), (std::vector<bool> {true, true}));
        EXPECT_EQ(ApiRenderEngine::renderPriority(), ApiRenderEngine::PRIORITY_LOW) << "the saved priority, never read from the engine";
        EXPECT_TRUE(configurationSaved());

        manager.restoreDeviceStates(RENDERSTATUS_READY);
        EXPECT_FALSE(configurationSaved()) << "nothing changed";
        // Activity already matches the choice here, so the priority is the only difference the
        // next restore can find.
        ApiRenderEngine::setRenderPriority(ApiRenderEngine::PRIORITY_HIGH);
        manager.restoreDeviceStates(RENDERSTATUS_IDLE);
        EXPECT_EQ(ApiRenderEngine::renderPriority(), ApiRenderEngine::PRIORITY_LOW);
        EXPECT_TRUE(configurationSaved()) << "a priority-only change is saved";

        // The settings dialog's gadgets become the choice; only activity is restored here.
        SettingsGadgets dialog;
        ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 0));
        // Device boxes are numbered from 12001 for "active" and from 12017 for "use priority", 16
        // apart: device 1 therefore has 12002 and 12018. The values chosen differ between the two
        // devices, so a mix-up of rows would show.
        dialog.SetInt32(10283, ApiRenderEngine::PRIORITY_MEDIUM);
        dialog.SetBool(12001, false);
        dialog.SetBool(12002, true);
        dialog.SetBool(12017, false);
        dialog.SetBool(12018, true);
        manager.getDeviceParamsFromDlg(&dialog);
        // A null dialog must leave the choice as the call before it read it, which the next
        // expectations confirm.
        manager.getDeviceParamsFromDlg(nullptr);
        EXPECT_EQ(manager.savedRenderPriority(), ApiRenderEngine::PRIORITY_MEDIUM);
        EXPECT_FALSE(manager.savedUsesPriority(0)) << "the first device's \"Use Pri.\" box";
        EXPECT_TRUE(manager.savedUsesPriority(1)) << "the second device's";
        // Only the active flags reach the engine in this call. The medium priority and the first
        // device's cleared priority box stay pending in the manager until restoreDeviceStates
        // applies them.
        manager.restoreDeviceActivity(RENDERSTATUS_READY);
        EXPECT_EQ(activity(), (std::vector<bool> {false, true}));
        EXPECT_EQ(ApiRenderEngine::renderPriority(), ApiRenderEngine::PRIORITY_LOW);
        EXPECT_TRUE(ApiRenderEngine::deviceUsesPriority(0));
        manager.restoreDeviceStates(RENDERSTATUS_READY);
        EXPECT_EQ(ApiRenderEngine::renderPriority(), ApiRenderEngine::PRIORITY_MEDIUM);
        EXPECT_FALSE(ApiRenderEngine::deviceUsesPriority(0));

        manager.enableAllRenderDevices();
        EXPECT_EQ(activity(), (std::vector<bool> {true, true}));
        EXPECT_TRUE(configurationSaved());
        // All devices are active already and the marker was planted just above, so a save seen now
        // comes from this call alone. restoreDeviceStates differs: it saves only on a change.
        manager.enableAllRenderDevices();
        EXPECT_TRUE(configurationSaved()) << "saved even when every device was active";
        dialog.Close();
    });
}

// The send thread and the render threads check too: the dialog waits for the main thread.
TEST_F(DeviceManagerTest, ACheckOnAnotherThreadShowsItsDialogOnTheMainThread)
{
    inFreshProcess([&] {
        // Takes the place of the message hub: the checking thread only posts the device message,
        // and the dialog opens when that message is handled.
        ASSERT_TRUE(RegisterMessagePlugin(1000904, String(), 0, new CoreMessageRecorder([](Int32 id) {
                                              if (id == MSG_ZIZUZA_DEVICE_MESSAGE)
                                                  showDeviceMessages();
                                          })));
        startWith({true});
        manager.disableAllDevices();
        bool passed = true;
        std::thread sender([&] { passed = manager.checkGpus(); });
        // The join orders the thread's write to passed before the read below, so a plain bool is
        // enough.
        sender.join();
        EXPECT_FALSE(passed);
        EXPECT_EQ(dialogs(), 0u) << "not from the checking thread";
        ASSERT_TRUE(waitFor([&] { return dialogs() == 1; }));
        EXPECT_EQ(session->questions().back().second, "There is no CUDA device which is selected...");
        EXPECT_TRUE(session->violations().empty());
    });
}

// The engine never activates a device it does not support, so such a device is never
// reported; the supported one renders.
TEST_F(DeviceManagerTest, AnUnsupportedDeviceStaysInactiveAndIsNotReported)
{
    inFreshProcess([&] {
        startWith({false, true});
        EXPECT_FALSE(ApiRenderEngine::isSupportedDevice(0));
        EXPECT_EQ(activity(), (std::vector<bool> {false, true}));
        // One supported, active device is enough for the check to pass; the inactive unsupported
        // one does not count against it.
        EXPECT_TRUE(manager.checkGpus());
        EXPECT_EQ(dialogs(), 0u);
    });
}

// Slots end at 16: a seventeenth device keeps what the engine gave it.
TEST_F(DeviceManagerTest, DevicesBeyondTheSixteenSlotsAreLeftAsTheEngineHasThem)
{
    inFreshProcess([&] {
        // Indices run from 0 to 16, so device 16 is the first without a slot in the manager.
        startWith(std::vector<bool>(17, true));
        ApiRenderEngine::setRenderDeviceActivity(0, false);
        ApiRenderEngine::setRenderDeviceActivity(16, true);
        ASSERT_TRUE(ApiRenderEngine::getRenderDeviceActivity(16));
        manager.saveDeviceActivity();
        manager.disableAllDevices();
        // The count is taken over the engine's devices, not over the slots: the 1 left is device
        // 16, which disableAllDevices passed over.
        EXPECT_EQ(manager.activeGpuCount(), 1);
        EXPECT_TRUE(ApiRenderEngine::getRenderDeviceActivity(16));
        // Switched off by hand, so that the restore would have to turn it on again if it reached
        // past the slots.
        ApiRenderEngine::setRenderDeviceActivity(16, false);
        manager.restoreDeviceStates(RENDERSTATUS_READY);
        EXPECT_FALSE(ApiRenderEngine::getRenderDeviceActivity(16));
        // An index beyond the slots reads as inactive, although the device was active at the time
        // of the save.
        EXPECT_FALSE(manager.savedActivity(16));
        // Device 16 is off, so these 11 are the devices in slots 0 to 15 that were active when the
        // choice was saved.
        EXPECT_EQ(manager.activeGpuCount(), 11);
    });
}

// The engine never activates a device it does not support, so the report of such devices is
// judged on the states alone.
TEST(DeviceVerdict, ActiveUnsupportedDevicesAreReportedOneLineEach)
{
    // Each state gives name, active, supported, in that order. The first row shows that one active
    // unsupported device stops rendering even beside a good one; the third shows that the same
    // device, inactive, is ignored.
    const struct
    {
        std::vector<DeviceState> devices;
        bool renders;
        const char* dialog;
    } cases[] = {
        {{{String("Old"), true, false}, {String("New"), true, true}}, false, "Old is not supported by Zizuza Render.\n"},
        {{{String("A"), true, false}, {String("B"), true, false}}, false, "A is not supported by Zizuza Render.\nB is not supported by Zizuza Render.\n"},
        {{{String("Old"), false, false}, {String("New"), true, true}}, true, ""},
        {{{String("New"), false, true}}, false, "There is no CUDA device which is selected..."},
        {{{String("New"), true, true}}, true, ""},
    };
    for (const auto& c : cases)
    {
        const DeviceVerdict verdict = judgeDevices(c.devices);
        // The expected dialog text is printed on failure to tell which row of the table failed.
        EXPECT_EQ(verdict.renders, c.renders) << c.dialog;
        EXPECT_EQ(verdict.dialog.GetStdString(), c.dialog);
    }
}

} // namespace plugintest

namespace plugintest {

// The settings dialog shows a row per engine device up to 16, where its two id ranges would
// meet; a toggled row reaches the engine through the hub's device message.
TEST_F(DeviceManagerTest, TheSettingsDialogShowsSixteenDeviceRowsAtMost)
{
    inFreshProcess([&] {
        startWith(std::vector<bool>(17, true));
        ASSERT_TRUE(RegisterFloatSlider());
        RVLLIVE = new zizuzaLive();
        RVLLIVE->interfaceReady.store(1);
        RVLLIVE->setStatus(RENDERSTATUS_READY, 0);
        ASSERT_TRUE(openSettingsDialog());
        Int32 rows = 0;
        // The loop goes one past the limit on purpose. Id 16 of the active range is already the
        // first row's priority box, so a gadget is found there; the "Gpu" prefix test keeps it out
        // of the count, which would otherwise be 17.
        for (Int32 i = 0; i < 17; ++i)
        {
            const C4DGadget* active = setDlg->HostGadget(SETDLG_DEVICE_ACTIVE + i);
            if (active != nullptr && active->text.GetStdString().rfind("Gpu", 0) == 0)
                ++rows;
        }
        EXPECT_EQ(rows, 16);
        EXPECT_EQ(setDlg->HostGadget(SETDLG_DEVICE_PRIORITY)->text.GetStdString(), "Use Pri.") << "the first row's own box";

        // Read before the press, as the expectations after it compare against the opposite of this
        // state.
        Bool shown = false;
        setDlg->GetBool(SETDLG_DEVICE_ACTIVE + 1, shown);
        EXPECT_EQ(ApiRenderEngine::getRenderDeviceActivity(1), shown) << "the row shows the engine's state";
        ASSERT_TRUE(session->pressGadget(*setDlg, SETDLG_DEVICE_ACTIVE + 1));
        SettingsMessages hub;
        // The press changes the dialog's box; the test then hands the device message to the hub
        // itself, and only after that is the engine expected to have followed.
        EXPECT_TRUE(hub.coreMessage(MSG_SETTINGS_DEVICES, BaseContainer()));
        EXPECT_EQ(ApiRenderEngine::getRenderDeviceActivity(1), !shown);
        // The dialog is closed while RVLLIVE still exists, and the object is deleted afterwards.
        closeSettingsDialog();
        delete RVLLIVE;
    });
}

} // namespace plugintest
