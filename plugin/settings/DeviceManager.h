// The plug-in's choice of render devices: which of the engine's devices render, which follow
// the render priority, and the priority itself. The plug-in switches every device off while it
// is idle and brings the chosen set back when it renders; the choice lives in memory only.
// Every operation takes the manager's lock: the main, send and render threads use it.
#pragma once

#include <array>
#include <mutex>
#include <vector>

#include "c4d.h"

// One engine device as the check before a render sees it.
struct DeviceState
{
    String name;
    bool active;
    bool supported;
};

// The check's verdict on devices the engine has: whether rendering may start and the text of
// the message dialog (empty: none). An active device that is not supported fails the check,
// whatever else is active; an inactive one is not reported.
struct DeviceVerdict
{
    bool renders;
    String dialog;
};
DeviceVerdict judgeDevices(const std::vector<DeviceState>& devices);

class DeviceManager
{
public:
    // Slots for the saved state; a device of a higher index is left as the engine has it.
    static constexpr Int32 kSlots = 16;

    void saveDeviceActivity();
    void saveDevicePriority();
    // The device gadgets of the settings dialog into the saved state; the engine is untouched.
    void getDeviceParamsFromDlg(GeDialog* dialog);
    // Brings the engine to the saved activity, priority use and render priority, and saves the
    // engine's device configuration when anything changed; status 1 (not initialised) does
    // nothing.
    void restoreDeviceStates(Int32 status);
    void restoreDeviceActivity(Int32 status);
    void disableAllDevices();
    void enableAllRenderDevices();
    Int32 activeGpuCount() const;
    // True when at least one device is active and every active device is supported. Its
    // message dialogs appear on the main thread: from another thread they go there through
    // the core message MSG_ZIZUZA_DEVICE_MESSAGE.
    bool checkGpus();

    bool activitySaved() const;
    bool savedActivity(Int32 index) const;
    bool savedUsesPriority(Int32 index) const;
    Int32 savedRenderPriority() const;

private:
    void restore(Int32 status, bool everything);

    mutable std::mutex mutex_;
    std::array<Int32, kSlots> savedActivity_ {};
    std::array<Int32, kSlots> savedUsesPriority_ {};
    Int32 savedRenderPriority_ = 0;
    Int32 activitySaved_ = 0;
};

// Main thread, on the core message MSG_ZIZUZA_DEVICE_MESSAGE: shows the device messages other
// threads queued, oldest first.
void showDeviceMessages();
