/*
 * Keeps one process-wide query for the render devices and runs it each time the current choice is
 * asked for, so no result is cached here.
 */
#include "nodetypes/RenderDeviceChoice.h"

#include <utility>

#include "base/ProcessHook.h"

namespace renderDeviceChoiceDetail
{
// The local static is built on first use, so a query can be registered before this file's other
// code has run.
ProcessHook<RenderDeviceQuery>& hook()
{
    static ProcessHook<RenderDeviceQuery> registered;
    return registered;
}
} // namespace renderDeviceChoiceDetail

void setRenderDeviceQuery(RenderDeviceQuery query)
{
    renderDeviceChoiceDetail::hook().set(std::move(query));
}

RenderDeviceChoice currentRenderDeviceChoice()
{
    // The local copy keeps the function alive during the call; calling an empty std::function
    // would throw, hence the test.
    const RenderDeviceQuery query = renderDeviceChoiceDetail::hook().get();
    return query ? query() : RenderDeviceChoice();
}
