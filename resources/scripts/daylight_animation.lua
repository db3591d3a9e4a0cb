-- @description Renders a day: the daylight environment's sun moves from sunrise to sunset.
-- @author zizuza
-- @version 1.0
-- @script-id daylight-animation

local firstHour, lastHour, frameCount = 6.0, 20.0, 29
local outputPattern = "daylight_%04d.png"

local renderTarget = helpers.requireRenderTarget()
local environment = renderTarget:getInputNode(zizuza.P_ENVIRONMENT)
-- Only a daylight environment has a sun pin: asking another environment for it is an error.
local daylight = environment ~= nil and environment.type == zizuza.NT_ENV_DAYLIGHT
local sun = daylight and environment:getInputNode(zizuza.P_SUN_DIR) or nil
if sun == nil then
    error("the render target has no daylight environment with a sun direction")
end

local startHour = sun:getPinValue(zizuza.P_HOUR)
for frame = 0, frameCount - 1 do
    local hour = helpers.lerp(firstHour, lastHour, frame / (frameCount - 1))
    sun:setPinValue(zizuza.P_HOUR, hour, true)
    local result = zizuza.render.start({ renderTargetNode = renderTarget })
    helpers.saveResult(result, string.format(outputPattern, frame))
    helpers.printf("%5.2f h rendered in %s", hour, helpers.formatDuration(result.renderTime))
end
sun:setPinValue(zizuza.P_HOUR, startHour, true)
