/*
 * Looks the handler up only on delivery, through the shared block it keeps alive, and passes on
 * either the failure or the new image.
 */
#include "lua/LuaRenderMessage.h"

#include "lua/LuaRenderCallbackHandler.h"
#include "lua/LuaRenderControl.h"

LuaRenderMessage::LuaRenderMessage(std::shared_ptr<LuaRenderControl> control, bool failure)
    : target(std::move(control)), isFailure(failure)
{
}

void LuaRenderMessage::messageCallback()
{
    LuaRenderCallbackHandler* handler = target->handler();
    if (handler == nullptr)
        return;
    if (isFailure)
        handler->onRenderFailure();
    else
        handler->onNewImage();
}
