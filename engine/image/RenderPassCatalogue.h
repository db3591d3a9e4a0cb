#pragma once
// The fixed description of every render pass the renderer can produce: its id, the pin of the
// render passes node that switches it on, its names, group and blending mode. Built once on
// first use and read-only afterwards, so any thread may ask it without locking.

#include <cstddef>

#include "image/RenderPassId.h"

constexpr size_t renderPassCount = 40;

// Unknown ids log "render pass ID %d not found" and give the beauty pass's record.
const Zizuza::ApiRenderPassInfo& renderPassInfo(RenderPassId id);
const char* renderPassName(RenderPassId id);
const char* renderPassShortName(RenderPassId id);
// The three layer shadow passes: they share one alpha buffer and are shown at unit exposure.
bool isShadowPass(RenderPassId id);
// The info passes with one value per pixel (Z-depth, ambient occlusion, the render layer mask):
// the value is in red (Z-depth leaves green and blue 0), and they are shown grey.
bool isSingleChannelPass(RenderPassId id);

// Absence is told only through the result: no log line. The beauty pass has the pin P_UNKNOWN.
bool findRenderPassIdForPinId(PinId pin, RenderPassId& id);
bool findPinIdForRenderPassId(RenderPassId id, PinId& pin);
// An unknown pin logs "invalid pin ID %d" and gives the beauty pass.
RenderPassId pinIdToRenderPassId(PinId pin);
// The ids in catalogue order (info passes not in numeric order); static, never freed by callers.
const RenderPassId* getAllRenderPassIds(size_t& count);

// Null after "Enum id %d not found" for a value outside the table.
const char* renderPassGroupName(RenderPassGroupId group);
const char* renderPassBlendingModeName(BlendingModeId mode);
