# Shared compile settings and the helpers that turn folders into targets.
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

if(ZIZUZA_SANITIZE)
  # The sanitized build exists to run the tests: -O1 with line tables compiles in about two
  # thirds of the time of -O2 with full debug information, and reports still name file and line.
  # (-Og compiles the library a third faster again, but the tests that render then run about
  # twice as long on two cores: more than the build gains.)
  foreach(_lang C CXX)
    string(REPLACE "-O2 -g" "-O1 -g1" CMAKE_${_lang}_FLAGS_RELWITHDEBINFO "${CMAKE_${_lang}_FLAGS_RELWITHDEBINFO}")
  endforeach()
  # Of the undefined-behaviour checks, those on every pointer use (null, alignment, object size,
  # pointer overflow) and the dynamic type check (vptr) cost the most to compile: with them a
  # library batch took 61 to 65 s, without them 36 s, against 37 s for AddressSanitizer alone;
  # AddressSanitizer still finds bad accesses, a null one crashes anyway. The checks on
  # arithmetic, shifts, bounds, enums, bools and returns stay.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr,alignment,null,object-size,pointer-overflow
                      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
# The fuzz build (a build directory of its own, configured with clang 14): every object of ours is
# instrumented for libFuzzer's coverage and for the address and undefined-behaviour checks, with
# the checks the sanitizer build leaves out left out here too; only the harnesses in fuzz/ link the
# fuzzer's driver. The sanitizer runtimes and the coverage callbacks come with each harness, so
# the shared libraries leave those symbols for the executable to define.
if(ZIZUZA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZIZUZA_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  foreach(_lang C CXX)
    string(REPLACE "-O2 -g" "-O1 -g1" CMAKE_${_lang}_FLAGS_RELWITHDEBINFO "${CMAKE_${_lang}_FLAGS_RELWITHDEBINFO}")
  endforeach()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                      -fno-sanitize=vptr,alignment,null,object-size,pointer-overflow
                      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  set(ZIZUZA_NO_UNDEFINED "")
else()
  set(ZIZUZA_NO_UNDEFINED -Wl,--no-undefined)
endif()
# A separate build directory for data-race checks of the threaded parts (the CPU driver's
# worker pools among them), e.g. build-tsan running test_cuda.
if(ZIZUZA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Warnings and the null-handle contract for every target of ours.
function(zizuza_setup_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -fno-delete-null-pointer-checks)
  target_compile_definitions(${target} PRIVATE ZIZUZA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(ZIZUZA_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
endfunction()

# Precompiled headers for the test binaries: their unity batches include the standard
# containers, the toolkit, GoogleTest and the node system's core, and at -Og parsing those was
# about a fifth of a batch's compile time; the test binaries share one precompiled header. The
# library's batches gain nothing from one (optimised, sanitized code generation dominates them,
# and loading the header cost the CPU driver's small files more than it saved), so it has none.
# ZIZUZA_PCH=OFF turns them off (to check that every test file includes what it uses).
set(ZIZUZA_PCH_TESTS
    <algorithm> <array> <atomic> <cmath> <cstdint> <cstring> <functional> <map> <memory> <mutex>
    <set> <string> <vector> <juce_core/juce_core.h> <juce_events/juce_events.h>
    <juce_graphics/juce_graphics.h> <juce_gui_basics/juce_gui_basics.h> <gtest/gtest.h> <gmock/gmock.h>
    [["base/Log.h"]] [["nodes/Node.h"]] [["nodes/AttributeContainer.h"]] [["nodes/RootNodeGraph.h"]])

function(zizuza_precompile target)
  if(ZIZUZA_PCH)
    foreach(_header IN LISTS ARGN)
      target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${_header}>")
    endforeach()
  endif()
endfunction()

# The sources of a folder tree, without its tests and benchmarks.
function(zizuza_collect_sources out_var)
  set(_all "")
  foreach(_dir IN LISTS ARGN)
    file(GLOB_RECURSE _found CONFIGURE_DEPENDS ${_dir}/*.cpp ${_dir}/*.c)
    list(APPEND _all ${_found})
  endforeach()
  list(FILTER _all EXCLUDE REGEX "_(test|bench)\\.cpp$")
  set(${out_var} ${_all} PARENT_SCOPE)
endfunction()

# One GoogleTest binary: every *_test.cpp under the given folders, except those under the
# EXCLUDE folders (subfolders that have a binary of their own); MATCHING keeps only the files
# whose name matches the expression, NOT_MATCHING drops them (one theme of a folder apart).
#
# Each binary is one ctest entry that runs it whole, as one process: state shared between test
# files (type ids, registries, singletons) shows only there, and every test runs once. Large
# subsystems are split by theme into several binaries so that none runs for long under the
# sanitizers and a few cores stay busy to the end. ZIZUZA_SUITE_ENTRIES adds one entry per test
# suite besides (SuiteTests.cmake), for developers who want ctest -R on a suite.
# Compile options of test sources.
function(zizuza_test_options target)
  target_compile_definitions(${target} PRIVATE ZIZUZA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(ZIZUZA_SANITIZE OR CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    # Test sources are mostly assertion macros, which the optimiser is slow on: -Og compiles
    # them in about half the time of -O1 (a fraction of -O3's), and the work they drive runs in
    # the library, which keeps the build type's optimisation.
    target_compile_options(${target} PRIVATE -Og)
  endif()
  if(ZIZUZA_SANITIZE)
    # AddressSanitizer checks the code under test: the library, the plug-in and the stand-ins are
    # instrumented, and every allocation a test makes goes through its allocator. Instrumenting
    # the test sources too cost a third of their compile time, which is most of the sanitizer
    # build, for checks of assertion code; they keep the undefined-behaviour checks.
    get_target_property(_options ${target} COMPILE_OPTIONS)
    list(TRANSFORM _options REPLACE "^-fsanitize=address,undefined$" "-fsanitize=undefined")
    set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "${_options}")
    # What a test needs to know of the process it runs in (the sanitizer's allocator reports
    # allocations through its hooks, not through a replaced operator new).
    target_compile_definitions(${target} PRIVATE ZIZUZA_UNDER_ADDRESS_SANITIZER=1)
  endif()
endfunction()

# The precompiled header every test binary reuses, compiled once with the test binaries' flags.
function(zizuza_add_test_pch)
  if(NOT ZIZUZA_PCH OR TARGET zizuza_test_pch)
    return()
  endif()
  set(_source ${CMAKE_BINARY_DIR}/zizuza_test_pch.cpp)
  # An executable of its own, so that the header is compiled position-independent the way the
  # test executables are (-fPIE); GCC ignores a precompiled header built with other settings.
  file(WRITE ${_source} "// The test binaries' precompiled header is compiled with this file.\n"
                        "int main() { return 0; }\n")
  add_executable(zizuza_test_pch ${_source})
  zizuza_setup_target(zizuza_test_pch)
  zizuza_test_options(zizuza_test_pch)
  target_link_libraries(zizuza_test_pch PRIVATE zizuza GTest::gtest GTest::gmock)
  zizuza_precompile(zizuza_test_pch ${ZIZUZA_PCH_TESTS})
endfunction()

function(zizuza_add_tests name)
  cmake_parse_arguments(ARG "NO_PCH" "COST;MATCHING;NOT_MATCHING" "DIRS;EXCLUDE;LIBS" ${ARGN})
  set(_tests "")
  foreach(_dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE _found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${_dir}/*_test.cpp)
    list(APPEND _tests ${_found})
  endforeach()
  foreach(_dir IN LISTS ARG_EXCLUDE)
    set(_kept "")
    foreach(_test IN LISTS _tests)
      string(FIND "${_test}" "${PROJECT_SOURCE_DIR}/${_dir}/" _at)
      if(NOT _at EQUAL 0)
        list(APPEND _kept ${_test})
      endif()
    endforeach()
    set(_tests ${_kept})
  endforeach()
  if(ARG_MATCHING)
    list(FILTER _tests INCLUDE REGEX "/(${ARG_MATCHING})[^/]*$")
  endif()
  if(ARG_NOT_MATCHING)
    list(FILTER _tests EXCLUDE REGEX "/(${ARG_NOT_MATCHING})[^/]*$")
  endif()
  if(NOT _tests)
    return()
  endif()
  add_executable(${name} ${_tests})
  zizuza_setup_target(${name})
  # Larger batches than the library's: a test batch spends a good part of its time reading the
  # precompiled header and the engine's headers, which a batch reads once however many files
  # it holds.
  if(ZIZUZA_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE 32)
  endif()
  # Test binaries share one precompiled header (zizuza_test_pch, compiled with their flags); the
  # base libraries' tests see neither the toolkit nor the engine.
  if(ZIZUZA_PCH AND NOT ARG_NO_PCH)
    target_precompile_headers(${name} REUSE_FROM zizuza_test_pch)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The test support shared by the engine's and the host's tests (support/...).
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  zizuza_test_options(${name})
  # Tests see no display unless they start their own: the toolkit falls back to ":0" when
  # DISPLAY is unset, which under a parallel ctest may be another test's fresh Xvfb.
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 1500 ENVIRONMENT_MODIFICATION "DISPLAY=set::none")
  # The longest binaries start first (ctest's own timing data replaces the figure once a run
  # has recorded it), so that a run on few cores does not end waiting for one of them.
  if(ARG_COST)
    set_tests_properties(${name} PROPERTIES COST ${ARG_COST})
  endif()
  if(ZIZUZA_SUITE_ENTRIES)
    set(_include ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
    file(GENERATE OUTPUT ${_include} CONTENT
"set(TEST_BINARY [==[$<TARGET_FILE:${name}>]==])
set(TEST_NAME ${name})
set(LIST_FILE [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.txt]==])
set(TEST_TIMEOUT 900)
set(CMAKE_BIN [==[${CMAKE_COMMAND}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/SuiteTests.cmake]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
  endif()
endfunction()
