# `cmake --install` of the engine library for clients: the exported header with the record
# headers it includes (under include/zizuza, by the same paths as in engine/), the library with its
# resource file zizuza.dat beside it (the library reads the file from its own folder), and the
# CMake package "zizuza" with the imported target zizuza::zizuza. A client then builds with
#     find_package(zizuza REQUIRED)
#     target_link_libraries(client PRIVATE zizuza::zizuza)
# as examples/client does.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZIZUZA_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/zizuza)
set(ZIZUZA_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/zizuza)

# api/zizuza.h and every engine header it includes; the client test compiles against exactly
# these, so a missing one fails it.
set(ZIZUZA_CLIENT_HEADERS
    api/zizuza.h base/ApiRecords.h image/ImageType.h image/RenderPassId.h nodes/ApiInfoRecords.h
    nodes/AttributeIds.h nodes/NodeTypes.h nodes/PinIds.h render/RenderPassStats.h)
foreach(_header IN LISTS ZIZUZA_CLIENT_HEADERS)
  get_filename_component(_folder ${_header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/engine/${_header} DESTINATION ${ZIZUZA_INSTALL_INCLUDEDIR}/${_folder})
endforeach()

# The library file libzizuza.so.MAJOR.MINOR (its soname) with the link name libzizuza.so.
install(TARGETS libzizuza LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/zizuza.dat DESTINATION ${CMAKE_INSTALL_LIBDIR})

# A library built with sanitizers needs its clients linked with the same runtime.
set(ZIZUZA_CLIENT_LINK_OPTIONS "")
if(ZIZUZA_SANITIZE)
  set(ZIZUZA_CLIENT_LINK_OPTIONS "-fsanitize=address,undefined")
elseif(ZIZUZA_TSAN)
  set(ZIZUZA_CLIENT_LINK_OPTIONS "-fsanitize=thread")
endif()
set(ZIZUZA_LIBRARY_FILE $<TARGET_FILE_NAME:libzizuza>)
set(ZIZUZA_LIBRARY_SONAME $<TARGET_SONAME_FILE_NAME:libzizuza>)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zizuzaConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/zizuzaConfig.cmake.configured
                              INSTALL_DESTINATION ${ZIZUZA_INSTALL_CMAKEDIR}
                              PATH_VARS ZIZUZA_INSTALL_INCLUDEDIR CMAKE_INSTALL_LIBDIR)
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/zizuzaConfig.cmake
     INPUT ${CMAKE_CURRENT_BINARY_DIR}/zizuzaConfig.cmake.configured)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/zizuzaConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zizuzaConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/zizuzaConfigVersion.cmake
        DESTINATION ${ZIZUZA_INSTALL_CMAKEDIR})
