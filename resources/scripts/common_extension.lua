-- @description Small helpers that every script can use; runs before each script.
-- @author zizuza
-- @version 1.0
-- @script-id common-extension-script

-- Everything is kept in one table so that a script's own globals are never touched.
local helpers = rawget(_G, "helpers") or {}

function helpers.clamp(value, low, high)
    if value < low then return low end
    if value > high then return high end
    return value
end

function helpers.lerp(a, b, t)
    return a + (b - a) * t
end

function helpers.round(value)
    return math.floor(value + 0.5)
end

-- "hh:mm:ss.ss" for a duration in seconds.
function helpers.formatDuration(seconds)
    local hours = math.floor(seconds / 3600)
    local minutes = math.floor((seconds % 3600) / 60)
    return string.format("%02d:%02d:%05.2f", hours, minutes, seconds % 60)
end

function helpers.printf(format, ...)
    print(string.format(format, ...))
end

-- The first node of a type in the current scene, or nil.
function helpers.findFirstSceneNode(nodeType)
    if type(zizuza) ~= "table" or type(zizuza.project) ~= "table" then
        return nil
    end
    local scene = zizuza.project.getSceneGraph()
    if scene == nil then
        return nil
    end
    local nodes = scene:findNodes(nodeType, true)
    return nodes and nodes[1] or nil
end

-- The render target that renders now, else the scene's first one; an error when there is none.
function helpers.requireRenderTarget()
    local target = zizuza.render.getRenderTargetNode() or helpers.findFirstSceneNode(zizuza.NT_RENDERTARGET)
    if target == nil then
        error("no render target in the current scene", 2)
    end
    return target
end

-- Saves a finished render's image as an 8-bit PNG.
function helpers.savePng(result, path)
    result.image:save(path, { type = zizuza.render.imageType.PNG8 })
end

rawset(_G, "helpers", helpers)
