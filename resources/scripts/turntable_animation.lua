-- @description Renders a turntable: the camera circles its target, one image per frame.
-- @author zizuza
-- @version 1.0
-- @script-id turntable-animation

local frameCount = 36
local samplesPerFrame = 0 -- 0: the render target's own maximum
local outputPattern = "turntable_%04d.png"

local renderTarget = helpers.requireRenderTarget()
local camera = renderTarget:getInputNode(zizuza.P_CAMERA)
if camera == nil then
    error("the render target has no camera")
end

local startPosition = camera:getPinValue(zizuza.P_POSITION)
local target = camera:getPinValue(zizuza.P_TARGET)
local offset = { startPosition[1] - target[1], startPosition[2] - target[2], startPosition[3] - target[3] }

local function orbit(angle)
    local c, s = math.cos(angle), math.sin(angle)
    return { target[1] + c * offset[1] + s * offset[3],
             target[2] + offset[2],
             target[3] - s * offset[1] + c * offset[3] }
end

for frame = 0, frameCount - 1 do
    camera:setPinValue(zizuza.P_POSITION, orbit(2 * math.pi * frame / frameCount), true)
    local result = zizuza.render.start({
        renderTargetNode = renderTarget,
        callback = function(partial)
            if samplesPerFrame > 0 and partial.samples >= samplesPerFrame then
                zizuza.render.callbackStop()
            end
        end,
    })
    helpers.saveResult(result, string.format(outputPattern, frame))
    helpers.progress((frame + 1) / frameCount)
end

camera:setPinValue(zizuza.P_POSITION, startPosition, true)
