-- @description User interface helpers for scripts; runs before each script.
-- @author zizuza
-- @version 1.0
-- @script-id ui-extension-script

local helpers = rawget(_G, "helpers") or {}

local function guiAvailable()
    return type(zizuza) == "table" and type(zizuza.gui) == "table"
end

-- Shows a message in a dialog where a window system is there, else prints it.
function helpers.showMessage(title, text)
    if guiAvailable() and type(zizuza.gui.showMessageBox) == "function" then
        zizuza.gui.showMessageBox(text, title)
    else
        print(title .. ": " .. text)
    end
end

-- Prints a one-line progress bar, e.g. "[#####.....] 50%".
function helpers.progress(fraction, width)
    width = width or 20
    local done = math.floor(math.max(0, math.min(1, fraction)) * width + 0.5)
    print(string.format("[%s%s] %3d%%", string.rep("#", done), string.rep(".", width - done),
                        math.floor(fraction * 100 + 0.5)))
end

rawset(_G, "helpers", helpers)
