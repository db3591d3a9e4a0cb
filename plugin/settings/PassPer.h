// One render pass as the plug-in sees it: the settings switch that enables it, the engine pin
// and render pass it is, and its display name.
#pragma once

#include "api/zizuza.h"
#include "c4d.h"

class PassPer
{
public:
    PassPer(Int32 dialogId, Int32 containerId, Zizuza::PinId pinId, Zizuza::RenderPassId passId, const String& name,
            void* enabled, Zizuza::NodeType nodeType)
        : dialogId(dialogId), containerId(containerId), pinId(pinId), passId(passId), name(name), enabled(enabled),
          nodeType(nodeType)
    {
    }

    // Only rows of this node type are pass switches.
    bool isSwitch() const { return nodeType == NT_BOOL; }
    bool flag() const { return enabled != nullptr && *static_cast<const bool*>(enabled); }
    void setFlag(bool on)
    {
        if (enabled != nullptr)
            *static_cast<bool*>(enabled) = on;
    }

    // The check box of the settings dialog; also the key of Settings::setParameter("pass", id).
    Int32 dialogId;
    // The enable flag in the settings and video-post containers.
    Int32 containerId;
    // The bool pin of the render passes node.
    Zizuza::PinId pinId;
    Zizuza::RenderPassId passId;
    String name;
    // The flag in the owning settings; not owned, so a copied row points at the same flag.
    void* enabled;
    Zizuza::NodeType nodeType;
};
