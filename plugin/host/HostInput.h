// Pointer and key input of user areas: the ids of an input event's container, and the host's
// input state that GetInputState reads. A scripted gesture is a list of samples that ends in a
// release; while the area handles the press, each read of the button's state takes the next
// sample, and every read past the end reports the release, so that polling loops end.
// Internal to the host and its session; main thread only.
#pragma once

#include <functional>
#include <set>
#include <vector>

#include "BaseContainer.h"
#include "HostIds.h"

enum : Int32 {
    BFM_INPUT = HostFourCC("inpt"),  // stand-in choice: the id of an input event's container
    BFM_INPUT_DEVICE = HostFourCC("ipdv"),
    BFM_INPUT_CHANNEL = HostFourCC("ipca"),
    BFM_INPUT_X = HostFourCC("ipvx"),
    BFM_INPUT_Y = HostFourCC("ipvy"),
    BFM_INPUT_QUALIFIER = HostFourCC("ipqa"),
    BFM_INPUT_VALUE = HostFourCC("ipva"),
    BFM_INPUT_DOUBLECLICK = HostFourCC("ipdc"),  // stand-in choice: true in the press of a double click
    BFM_INPUT_MOUSE = HostFourCC("mous"),
    BFM_INPUT_KEYBOARD = HostFourCC("keyb"),
    BFM_INPUT_CHANNEL_QUALIFIERS = HostFourCC("kasc"),
    BFM_INPUT_MOUSELEFT = 1,
    BFM_INPUT_MOUSERIGHT = 2,
    BFM_INPUT_MOUSEMIDDLE = 3,
    BFM_INPUT_MOUSEWHEEL = 100,  // stand-in choice; the value is the wheel's delta
    KEY_DELETE = 61823,  // the key channels of letters are their capitals, 'A' ... 'Z'
    QSHIFT = 1,
    QCTRL = 2,
    QALT = 4,
};

// One position of a gesture, the button held or not.
struct GestureSample
{
    Int32 x = 0, y = 0;
    bool held = true;
};

class HostInput
{
public:
    static HostInput& get();

    // The gesture of the button channel, window coordinates; a last sample that still holds
    // the button gets a release at its position.
    void startGesture(Int32 channel, Int32 qualifier, std::vector<GestureSample> samples);
    // A gesture of a real window: each read of the button's state takes the window's next
    // pointer sample from next (which waits for it).
    void startLiveGesture(Int32 channel, Int32 qualifier, std::function<void(GestureSample&)> next);
    void endGesture();
    void setPointer(Int32 x, Int32 y) { pointerX_ = x, pointerY_ = y; }
    void setQualifier(Int32 q) { qualifier_ = q; }
    // Host hotkeys (by their command ids) the user holds down.
    void holdHotkey(Int32 hotkey, bool held);
    bool hotkeyHeld(Int32 hotkey) const { return hotkeys_.count(hotkey) != 0; }
    // The state as GetInputState answers it (window coordinates).
    void state(Int32 device, Int32 channel, BaseContainer& res);
    // An event's container.
    static BaseContainer event(Int32 device, Int32 channel, Int32 x, Int32 y, Int32 value, Int32 qualifier, bool doubleClick = false);
    // Whether a press of a real window continues the press before it as a double click: the
    // same button, at most 400 ms of the display's time later and 4 pixels away (stand-in
    // choice of both).
    struct Press
    {
        Int32 channel = 0, x = 0, y = 0;
        unsigned long timeMs = 0;
    };
    static bool doubleClick(const Press& before, const Press& now);

private:
    std::vector<GestureSample> samples_;
    std::function<void(GestureSample&)> live_;
    size_t next_ = 0;
    Int32 channel_ = 0;
    Int32 qualifier_ = 0;
    Int32 pointerX_ = 0, pointerY_ = 0;
    std::set<Int32> hotkeys_;
};

// Whether the user holds the host hotkey down (as the host's view keys pan and zoom while held).
// Main thread.
Bool IsHotkeyDown(Int32 hotkey);
