#include "render/OutOfCorePreferences.h"

#include <atomic>
#include <cmath>
#include <limits>

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"

namespace outOfCorePreferencesDetail
{
std::atomic<bool> preferredEnabled{false};
std::atomic<float> preferredHeadroom{OutOfCorePreferences::Values{}.gpuHeadroom};
std::atomic<float> preferredRamLimit{OutOfCorePreferences::Values{}.ramLimit};
} // namespace outOfCorePreferencesDetail

void OutOfCorePreferences::refreshFrom(const Node* localPreferences)
{
    Values values;
    if (localPreferences != nullptr)
    {
        const AttributeContainer& attributes = localPreferences->attributes();
        if (const AttributeValue* enabled = attributes.find(A_OUT_OF_CORE_ENABLED))
            values.enabled = enabled->getBool();
        if (const AttributeValue* headroom = attributes.find(A_OUT_OF_CORE_GPU_HEADROOM))
            values.gpuHeadroom = headroom->getFloat();
        if (const AttributeValue* limit = attributes.find(A_OUT_OF_CORE_RAM_LIMIT))
            values.ramLimit = limit->getFloat();
    }
    set(values);
}

void OutOfCorePreferences::set(const Values& values)
{
    using namespace outOfCorePreferencesDetail;
    preferredEnabled = values.enabled;
    preferredHeadroom = values.gpuHeadroom;
    preferredRamLimit = values.ramLimit;
}

OutOfCorePreferences::Values OutOfCorePreferences::current()
{
    using namespace outOfCorePreferencesDetail;
    return {preferredEnabled.load(), preferredHeadroom.load(), preferredRamLimit.load()};
}

std::uint64_t OutOfCorePreferences::ramLimitBytes()
{
    const double limit = outOfCorePreferencesDetail::preferredRamLimit.load();
    if (std::isnan(limit) || limit <= 0.0)
        return 0;
    // 2^64 is exactly representable; anything at or above it saturates.
    if (limit >= 18446744073709551616.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(limit);
}
