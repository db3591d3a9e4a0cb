# The layers of the plug-in, bottom to top: each folder of plugin/ with the plug-in folders its
# code may include besides its own (the engine only through api/zizuza.h and the host stand-in
# through its own headers, which layering.plugin checks). A folder names only folders listed
# before it, so no two folders include each other. The custom GUIs and drawing-surface widgets
# (widgets/) sit just above core, under the settings dialog, the node editor and the live viewer
# that draw with them. The live controller (live/zizuzaLive.h) is above everything that exports, converts and
# edits nodes: what lower folders read of it is in core/LiveState.h, core/PluginState.h and, for
# the export, export/ExportState.h, which the controller derives from and fills. The host plug-in
# classes (src/) use the controller; the entry (entry/Main.cpp) registers the plug-ins of every
# folder and puts in place the hooks by which a lower folder calls a higher one, so it is the top.
# docs/architecture.md describes the folders.
set(ZIZUZA_PLUGIN_LAYERS
    "host:"
    "core: host"
    "widgets: host core"
    "settings: host core widgets"
    "materials: host core settings"
    "export: host core materials"
    "nodeeditor: host core widgets materials"
    "live: host core widgets settings materials export nodeeditor"
    "src: host core widgets settings materials export live"
    "entry: host core widgets settings materials export nodeeditor live src"
    "testing: host core")

# Test code may reach up into what its test binary links (all of the plug-in), except for the
# host stand-in, whose tests link only the host.
set(ZIZUZA_PLUGIN_LAYER_TESTS
    "host: host")

# What makes a file test code (as in the engine's table).
set(ZIZUZA_TEST_CODE_REGEX "(_test\\.cpp|Test[A-Za-z]*\\.h|Testing\\.h|StandIns\\.h)$")

# Includes the table still owes, file by file: each is an arrow against the layers, kept until
# its code moves or a lower header takes what it reads. A new include of a higher layer fails
# whatever these rows say. None is left.
set(ZIZUZA_PLUGIN_LAYER_EXCEPTIONS "")
