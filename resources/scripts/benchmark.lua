-- @description Measures the render speed of the current scene on every device.
-- @author zizuza
-- @version 1.0
-- @script-id benchmark

local measureSeconds = 30

local renderTarget = helpers.requireRenderTarget()

local result = zizuza.render.start({ renderTargetNode = renderTarget, maxRenderTime = measureSeconds })
local devices = {}
for index = 1, zizuza.render.getDeviceCount() do
    local device = zizuza.render.getDeviceProperties(index)
    if device.active then
        devices[#devices + 1] = device.name
    end
end
helpers.printf("%.2f samples per second on %s", result.samplesSec, table.concat(devices, ", "))
return result.samplesSec
