/*
 * Keeps one replaceable query for the current device choice behind a mutex, and answers with a
 * default choice while none is set.
 */
#include "render/RenderDeviceChoice.h"

#include <mutex>
#include <utility>

namespace renderDeviceChoiceDetail
{
std::mutex& lock()
{
    static std::mutex mutex;
    return mutex;
}

RenderDeviceQuery& registered()
{
    static RenderDeviceQuery query;
    return query;
}
} // namespace renderDeviceChoiceDetail

void setRenderDeviceQuery(RenderDeviceQuery query)
{
    std::lock_guard<std::mutex> guard(renderDeviceChoiceDetail::lock());
    renderDeviceChoiceDetail::registered() = std::move(query);
}

RenderDeviceChoice currentRenderDeviceChoice()
{
    RenderDeviceQuery query;
    {
        std::lock_guard<std::mutex> guard(renderDeviceChoiceDetail::lock());
        // Copied so that the call runs unlocked: the query may take locks of its own or register
        // another.
        query = renderDeviceChoiceDetail::registered();
    }
    return query ? query() : RenderDeviceChoice();
}
