/*
 * Keeps a pass id and an export name as writable entries; the accessors read the entries on each
 * call, so they return what a script last wrote rather than the constructor's arguments.
 */
#include "lua/LuaRenderPassResultExportInfo.h"

#include "lua/LuaReadOnlyEntries.h"

LuaRenderPassResultExportInfo::LuaRenderPassResultExportInfo(RenderPassId id, const char* exportName)
{
    luaAddWritable(*this, {
                              {"renderPassId", "Id of the render pass to export.", LuaValue(int32_t(id))},
                              {"exportName", "The export name of the render pass.", LuaValue(exportName)},
                          });
}

int32_t LuaRenderPassResultExportInfo::renderPassId() const { return get("renderPassId").value().getInt(); }

std::string LuaRenderPassResultExportInfo::exportName() const { return get("exportName").value().getString(); }
