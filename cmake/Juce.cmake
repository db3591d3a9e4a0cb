# The GUI toolkit's modules, compiled once from the distribution's module sources into one
# static library that the engine links. The toolkit's own CMake helpers make interface
# targets that would recompile the modules into every consumer, so they are not used.
set(JUCE_MODULES_DIR /usr/share/juce/modules CACHE PATH "Folder of the GUI toolkit's module sources")
set(ZIZUZA_JUCE_MODULES core events data_structures graphics gui_basics gui_extra opengl cryptography)

set(_juce_sources "")
set(_juce_defines
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_DARK_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_USE_XRANDR=1
    JUCE_USE_XINERAMA=1
    JUCE_USE_XSHM=1
    JUCE_USE_XRENDER=1
    JUCE_USE_XCURSOR=1)
foreach(_module IN LISTS ZIZUZA_JUCE_MODULES)
  list(APPEND _juce_sources ${JUCE_MODULES_DIR}/juce_${_module}/juce_${_module}.cpp)
  list(APPEND _juce_defines JUCE_MODULE_AVAILABLE_juce_${_module}=1)
endforeach()

add_library(zizuza_juce STATIC ${_juce_sources})
set_target_properties(zizuza_juce PROPERTIES POSITION_INDEPENDENT_CODE ON UNITY_BUILD OFF)
target_compile_definitions(zizuza_juce PUBLIC ${_juce_defines} $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1> $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1>)
target_include_directories(zizuza_juce SYSTEM PUBLIC ${JUCE_MODULES_DIR})
target_compile_options(zizuza_juce PRIVATE -w)
# The toolkit is not instrumented: its own code is not what the sanitizers are here for.
# ThreadSanitizer is the exception: a thread's end reaches the thread that stops it only through
# the toolkit's atomics, and uninstrumented atomics are no synchronisation to it, so every delete
# of a stopped thread's object would be reported as a race.
# The fuzz build is the other: the toolkit's strings, XML and JSON readers see the outside bytes our
# readers hand them, so the fuzzer follows its coverage there and the address checks watch it.
if(ZIZUZA_TSAN)
  target_compile_options(zizuza_juce PRIVATE -fsanitize=thread)
elseif(ZIZUZA_FUZZ)
  target_compile_options(zizuza_juce PRIVATE -fno-sanitize=all -fsanitize=fuzzer-no-link,address)
else()
  target_compile_options(zizuza_juce PRIVATE -fno-sanitize=all)
endif()
find_package(X11 REQUIRED)
find_package(OpenGL REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(zizuza_juce PUBLIC
    PkgConfig::FREETYPE PNG::PNG JPEG::JPEG ZLIB::ZLIB OpenGL::GL
    X11::X11 X11::Xext X11::Xinerama X11::Xrandr X11::Xcursor
    ${CMAKE_DL_LIBS} Threads::Threads rt)
