-- @description User interface helpers for scripts; runs before each script.
-- @author zizuza
-- @version 1.0
-- @script-id ui-extension-script

local helpers = rawget(_G, "helpers") or {}

-- Shows a message: the gui module offers no message dialog, so it is printed to the script's
-- output, which the script window shows.
function helpers.showMessage(title, text)
    print(title .. ": " .. text)
end

-- Prints a one-line progress bar, e.g. "[#####.....] 50%".
function helpers.progress(fraction, width)
    width = width or 20
    local done = math.floor(math.max(0, math.min(1, fraction)) * width + 0.5)
    print(string.format("[%s%s] %3d%%", string.rep("#", done), string.rep(".", width - done),
                        math.floor(fraction * 100 + 0.5)))
end

rawset(_G, "helpers", helpers)
