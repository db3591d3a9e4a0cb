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

-- Where scripts write their files: the global "outputFolder" when a caller set it, else the
-- folder of the saved project, else the home directory (never the working directory, which
-- depends on how the application was started).
function helpers.outputFolder()
    local chosen = rawget(_G, "outputFolder")
    if type(chosen) == "string" and chosen ~= "" then
        return chosen
    end
    local project = zizuza.project.getCurrentProject()
    if project ~= nil and project ~= "" then
        return zizuza.file.getParentDirectory(project)
    end
    return zizuza.file.getSpecialDirectories().userHomeDirectory
end

-- Saves a finished render's image under the name in the output folder. The image module picks
-- the format: PNG for 8-bit images, EXR for HDR ones, with the suffix to match; returns the
-- path written.
function helpers.saveResult(result, name)
    local suffix = zizuza.image.getProperties(result.image).isHdr and ".exr" or ".png"
    local path = zizuza.file.join(helpers.outputFolder(), (string.gsub(name, "%.[^./]*$", "")) .. suffix)
    zizuza.image.save(result.image, path)
    return path
end

rawset(_G, "helpers", helpers)
