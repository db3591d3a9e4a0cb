#include "DeviceManager.h"

#include <algorithm>
#include <deque>

#include "api/zizuza.h"
#include "core/CoreMessages.h"
#include "core/Logging.h"

using Zizuza::ApiRenderEngine;

namespace {

struct PendingMessages
{
    std::mutex mutex;
    std::deque<String> texts;
};

PendingMessages& pendingMessages()
{
    static PendingMessages pending;
    return pending;
}

// A message dialog belongs to the main thread.
void showMessage(const String& text)
{
    if (GeIsMainThread())
    {
        MessageDialog(text);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(pendingMessages().mutex);
        pendingMessages().texts.push_back(text);
    }
    SpecialEventAdd(MSG_ZIZUZA_DEVICE_MESSAGE, 0, 0);
}

Int32 slotCount()
{
    return Int32(std::min<uint32_t>(ApiRenderEngine::getDeviceCount(), DeviceManager::kSlots));
}

} // namespace

void showDeviceMessages()
{
    for (;;)
    {
        String text;
        {
            std::lock_guard<std::mutex> lock(pendingMessages().mutex);
            if (pendingMessages().texts.empty())
                return;
            text = pendingMessages().texts.front();
            pendingMessages().texts.pop_front();
        }
        MessageDialog(text);
    }
}

void DeviceManager::saveDeviceActivity()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (Int32 i = 0; i < slotCount(); ++i)
        savedActivity_[size_t(i)] = ApiRenderEngine::getRenderDeviceActivity(uint32_t(i)) ? 1 : 0;
    activitySaved_ = 1;
}

void DeviceManager::saveDevicePriority()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (Int32 i = 0; i < slotCount(); ++i)
        savedUsesPriority_[size_t(i)] = ApiRenderEngine::deviceUsesPriority(uint32_t(i)) ? 1 : 0;
}

void DeviceManager::getDeviceParamsFromDlg(GeDialog* dialog)
{
    if (dialog == nullptr)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    Int32 priority = savedRenderPriority_;
    if (dialog->GetInt32(10283, priority) && priority >= ApiRenderEngine::PRIORITY_LOW && priority <= ApiRenderEngine::PRIORITY_HIGH)
        savedRenderPriority_ = priority;
    for (Int32 i = 0; i < slotCount(); ++i)
    {
        Bool active = savedActivity_[size_t(i)] != 0, usesPriority = savedUsesPriority_[size_t(i)] != 0;
        dialog->GetBool(12001 + i, active);
        dialog->GetBool(12017 + i, usesPriority);
        savedActivity_[size_t(i)] = active ? 1 : 0;
        savedUsesPriority_[size_t(i)] = usesPriority ? 1 : 0;
    }
}

void DeviceManager::restore(Int32 status, bool everything)
{
    if (status == 1)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    bool changed = false;
    for (Int32 i = 0; i < slotCount(); ++i)
    {
        const uint32_t device = uint32_t(i);
        const bool active = savedActivity_[size_t(i)] != 0;
        if (ApiRenderEngine::getRenderDeviceActivity(device) != active)
        {
            ApiRenderEngine::setRenderDeviceActivity(device, active);
            changed = true;
        }
        if (!everything)
            continue;
        if (ApiRenderEngine::renderPriority() != savedRenderPriority_)
        {
            ApiRenderEngine::setRenderPriority(ApiRenderEngine::RenderPriority(savedRenderPriority_));
            changed = true;
        }
        const bool usesPriority = savedUsesPriority_[size_t(i)] != 0;
        if (ApiRenderEngine::deviceUsesPriority(device) != usesPriority)
        {
            ApiRenderEngine::setDeviceUsingPriority(device, usesPriority);
            changed = true;
        }
    }
    if (changed)
        ApiRenderEngine::saveRenderDeviceConfig();
}

void DeviceManager::restoreDeviceStates(Int32 status)
{
    restore(status, true);
}

void DeviceManager::restoreDeviceActivity(Int32 status)
{
    restore(status, false);
}

void DeviceManager::disableAllDevices()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (Int32 i = 0; i < slotCount(); ++i)
        ApiRenderEngine::setRenderDeviceActivity(uint32_t(i), false);
}

void DeviceManager::enableAllRenderDevices()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (Int32 i = 0; i < slotCount(); ++i)
        ApiRenderEngine::setRenderDeviceActivity(uint32_t(i), true);
    ApiRenderEngine::saveRenderDeviceConfig();
}

Int32 DeviceManager::activeGpuCount() const
{
    Int32 active = 0;
    const uint32_t count = ApiRenderEngine::getDeviceCount();
    for (uint32_t i = 0; i < count; ++i)
        active += ApiRenderEngine::getRenderDeviceActivity(i) ? 1 : 0;
    return active;
}

bool DeviceManager::checkGpus()
{
    const uint32_t count = ApiRenderEngine::getDeviceCount();
    if (count == 0)
    {
        info(String("There is no CUDA device which is supported by Zizuza Render..."));
        return false;
    }
    std::vector<DeviceState> devices;
    for (uint32_t i = 0; i < count; ++i)
    {
        const char* name = ApiRenderEngine::getDeviceName(i);
        devices.push_back({String(name != nullptr ? name : ""), ApiRenderEngine::getRenderDeviceActivity(i), ApiRenderEngine::isSupportedDevice(i)});
    }
    const DeviceVerdict verdict = judgeDevices(devices);
    if (verdict.dialog.Content())
        showMessage(verdict.dialog);
    return verdict.renders;
}

DeviceVerdict judgeDevices(const std::vector<DeviceState>& devices)
{
    String report;
    Int32 active = 0;
    for (const DeviceState& d : devices)
    {
        if (!d.active)
            continue;
        ++active;
        if (!d.supported)
            report += d.name + String(" is not supported by Zizuza Render.\n");
    }
    if (report.Content())
        return {false, report};
    if (active > 0)
        return {true, String()};
    return {false, String("There is no CUDA device which is selected...")};
}

bool DeviceManager::activitySaved() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return activitySaved_ != 0;
}

bool DeviceManager::savedActivity(Int32 index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return index >= 0 && index < kSlots && savedActivity_[size_t(index)] != 0;
}

bool DeviceManager::savedUsesPriority(Int32 index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return index >= 0 && index < kSlots && savedUsesPriority_[size_t(index)] != 0;
}

Int32 DeviceManager::savedRenderPriority() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return savedRenderPriority_;
}
