#include "HostInput.h"

#include <algorithm>
#include <cstdlib>

#include "HostState.h"

HostInput& HostInput::get()
{
    static HostInput input;
    return input;
}

void HostInput::startGesture(Int32 channel, Int32 qualifier, std::vector<GestureSample> samples)
{
    if (samples.empty() || samples.back().held)
    {
        GestureSample release = samples.empty() ? GestureSample {pointerX_, pointerY_, false} : samples.back();
        release.held = false;
        samples.push_back(release);
    }
    samples_ = std::move(samples);
    next_ = 0;
    channel_ = channel;
    qualifier_ = qualifier;
    pointerX_ = samples_.front().x, pointerY_ = samples_.front().y;
}

void HostInput::startLiveGesture(Int32 channel, Int32 qualifier, std::function<void(GestureSample&)> next)
{
    samples_.clear();
    live_ = std::move(next);
    channel_ = channel;
    qualifier_ = qualifier;
}

void HostInput::endGesture()
{
    live_ = nullptr;
    if (!samples_.empty())
        pointerX_ = samples_.back().x, pointerY_ = samples_.back().y;
    samples_.clear();
    next_ = 0;
    channel_ = 0;
    qualifier_ = 0;
}

void HostInput::holdHotkey(Int32 hotkey, bool held)
{
    if (held)
        hotkeys_.insert(hotkey);
    else
        hotkeys_.erase(hotkey);
}

bool HostInput::doubleClick(const Press& before, const Press& now)
{
    return before.channel != 0 && before.channel == now.channel && now.timeMs >= before.timeMs && now.timeMs - before.timeMs <= 400 &&
           std::abs(now.x - before.x) <= 4 && std::abs(now.y - before.y) <= 4;
}

Bool IsHotkeyDown(Int32 hotkey)
{
    return HostState::get().requireMainThread("IsHotkeyDown") && HostInput::get().hotkeyHeld(hotkey);
}

BaseContainer HostInput::event(Int32 device, Int32 channel, Int32 x, Int32 y, Int32 value, Int32 qualifier, bool doubleClick)
{
    BaseContainer msg(BFM_INPUT);
    msg.SetInt32(BFM_INPUT_DEVICE, device);
    msg.SetInt32(BFM_INPUT_CHANNEL, channel);
    msg.SetFloat(BFM_INPUT_X, Float(x));
    msg.SetFloat(BFM_INPUT_Y, Float(y));
    msg.SetInt32(BFM_INPUT_VALUE, value);
    msg.SetInt32(BFM_INPUT_QUALIFIER, qualifier);
    if (doubleClick)
        msg.SetBool(BFM_INPUT_DOUBLECLICK, true);
    return msg;
}

void HostInput::state(Int32 device, Int32 channel, BaseContainer& res)
{
    Int32 value = 0;
    if (device == BFM_INPUT_MOUSE && channel == channel_ && live_)
    {
        GestureSample s {pointerX_, pointerY_, false};
        live_(s);
        pointerX_ = s.x, pointerY_ = s.y;
        value = s.held ? 1 : 0;
    }
    else if (device == BFM_INPUT_MOUSE && channel == channel_ && !samples_.empty())
    {
        const GestureSample& s = samples_[std::min(next_, samples_.size() - 1)];
        if (next_ < samples_.size())
            ++next_;
        pointerX_ = s.x, pointerY_ = s.y;
        value = s.held ? 1 : 0;
    }
    res = event(device, channel, pointerX_, pointerY_, value, qualifier_);
}
