-- @description A script whose header lines end in CRLF
-- @shortcut alt + cursor left
-- @version
-- @script-id 
--@author nobody
print(1)
-- @description not a header line any more
