-- @description Renders every render target of the current scene and saves the images.
-- @author zizuza
-- @version 1.0
-- @script-id batch-rendering

local scene = zizuza.project.getSceneGraph()
local targets = scene:findNodes(zizuza.NT_RENDERTARGET, true)
if #targets == 0 then
    error("the current scene has no render target")
end

for index, target in ipairs(targets) do
    local started = zizuza.util.getCurrentMillis()
    local result = zizuza.render.start({ renderTargetNode = target })
    local name = string.gsub(target.name, "[^%w_%-]", "_")
    local path = helpers.saveResult(result, string.format("%02d_%s.png", index, name))
    helpers.printf("%s: %d samples in %s -> %s", target.name, math.floor(result.samples),
                   helpers.formatDuration((zizuza.util.getCurrentMillis() - started) / 1000), path)
end
