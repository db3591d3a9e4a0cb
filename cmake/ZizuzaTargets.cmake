# Shared compile settings and the helpers that turn folders into targets.
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

if(ZIZUZA_SANITIZE)
  # The sanitized build exists to run the tests: -O1 with line tables compiles in about two
  # thirds of the time of -O2 with full debug information, and reports still name file and line.
  foreach(_lang C CXX)
    string(REPLACE "-O2 -g" "-O1 -g1" CMAKE_${_lang}_FLAGS_RELWITHDEBINFO "${CMAKE_${_lang}_FLAGS_RELWITHDEBINFO}")
  endforeach()
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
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

# One GoogleTest binary for a subsystem: every *_test.cpp under the given folders.
function(zizuza_add_tests name)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS" ${ARGN})
  set(_tests "")
  foreach(_dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE _found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${_dir}/*_test.cpp)
    list(APPEND _tests ${_found})
  endforeach()
  if(NOT _tests)
    return()
  endif()
  add_executable(${name} ${_tests})
  zizuza_setup_target(${name})
  target_compile_definitions(${name} PRIVATE ZIZUZA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(ZIZUZA_SANITIZE)
    # Test sources are mostly assertion macros, which the optimiser is slow on: -Og compiles
    # them in about half the time of -O1, and the work they drive runs in the library.
    target_compile_options(${name} PRIVATE -Og)
  endif()
  # Tests see no display unless they start their own: the toolkit falls back to ":0" when
  # DISPLAY is unset, which under a parallel ctest may be another test's fresh Xvfb.
  # Leaks are looked for in the whole run below, which runs every test too; the exit scan of
  # each suite's process would only repeat it. One ctest entry per suite (SuiteTests.cmake).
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
  # The whole binary once more as one process: state shared between test files (type ids,
  # registries, singletons) shows only there, since ctest runs each suite alone.
  add_test(NAME ${name}.whole COMMAND ${name})
  # The whole runs are the longest entries: a high cost starts them first, so that a run on few
  # cores does not end waiting for one of them.
  set_tests_properties(${name}.whole PROPERTIES TIMEOUT 900 COST 1000 ENVIRONMENT_MODIFICATION "DISPLAY=set::none")
endfunction()
