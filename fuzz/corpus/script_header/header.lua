-- @description Renders a turntable: the camera circles its target.
--   @author someone
-- @version 1.2
-- @script-id turntable
-- @shortcut ctrl + shift + T

local x = 1
