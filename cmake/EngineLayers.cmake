# The layers of the engine, bottom to top: each folder of engine/ with the folders its code may
# include besides its own (and libraries/). A folder names only folders listed before it, so no
# two folders include each other, directly or through others. docs/architecture.md lists
# the folders in this order.
set(ZIZUZA_ENGINE_LAYERS
    "base:"
    "contract: base"
    "nodes: base"
    "image: base nodes"
    "project: base nodes image"
    "import: base nodes project"
    "shaders: base contract nodes image project"
    "geometry: base contract nodes image import shaders"
    "nodetypes: base nodes image project import geometry"
    "render: base contract nodes image project shaders geometry nodetypes"
    "cuda: base contract nodes image shaders geometry render"
    "api: base nodes image project nodetypes render cuda"
    "net: base nodes project api"
    "ui: base nodes image project import nodetypes render"
    "lua: base nodes image project render api ui"
    "app: base contract nodes image project import shaders geometry nodetypes render cuda api net ui lua")

# Test code (Name_test.cpp and the test support headers) may reach up into what its test binary
# links: the whole library, except for these folders, whose tests link only the folders named.
set(ZIZUZA_ENGINE_LAYER_TESTS
    "base: base"
    "nodes: base nodes")

# What makes a file test code.
set(ZIZUZA_TEST_CODE_REGEX "(_test\\.cpp|Test[A-Za-z]*\\.h|Testing\\.h|StandIns\\.h)$")

# The stand-in kernels (a folder of cuda) are the code a GPU would run, so they include less than
# their layer: the kernel records of contract (and its record maths, such as the reference walk
# of a hierarchy), the driver's kernel interface, the wide hierarchy layout the driver makes for
# the launches and each other. Test code may reach what its test binary links.
set(ZIZUZA_KERNEL_FOLDER "cuda/standin/kernels")
set(ZIZUZA_KERNEL_INCLUDES "contract/" "cuda/standin/kernels/" "cuda/standin/KernelApi.h" "cuda/standin/WideBvh.h")
