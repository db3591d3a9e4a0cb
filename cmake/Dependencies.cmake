# Every library the system is built on, from the distribution's packages.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
# The one Boost library the build links; the rest of Boost it uses (asio, iostreams streams,
# multi_index, uuid, random) is header-only and comes with the component's headers.
find_package(Boost 1.74 REQUIRED COMPONENTS filesystem)
find_package(Imath CONFIG REQUIRED)
find_package(OpenEXR CONFIG REQUIRED)
find_package(tinyxml2 CONFIG REQUIRED)

pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
# The host stand-in draws its dialogs with Cairo, text through FreeType and fontconfig.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-ft fontconfig)
# Its dialogs shown in real windows (the driver's --show).
pkg_check_modules(CAIRO_XLIB REQUIRED IMPORTED_TARGET cairo-xlib x11)

find_path(FREEIMAGE_INCLUDE_DIR FreeImage.h REQUIRED)
find_library(FREEIMAGE_LIBRARY freeimage REQUIRED)
# The object wrapper classes (fipImage, fipMemoryIO) of libfreeimageplus-dev.
find_library(FREEIMAGEPLUS_LIBRARY freeimageplus REQUIRED)
add_library(zizuza_freeimage INTERFACE)
target_include_directories(zizuza_freeimage INTERFACE ${FREEIMAGE_INCLUDE_DIR})
# Debian's image library reads TIFF files with the system libtiff, whose messages go to stderr
# unless the process hands it handlers of its own.
find_package(TIFF REQUIRED)
target_link_libraries(zizuza_freeimage INTERFACE ${FREEIMAGEPLUS_LIBRARY} ${FREEIMAGE_LIBRARY} TIFF::TIFF)

find_path(OSD_INCLUDE_DIR opensubdiv/version.h REQUIRED)
find_library(OSD_CPU_LIBRARY osdCPU REQUIRED)
add_library(zizuza_opensubdiv INTERFACE)
target_include_directories(zizuza_opensubdiv INTERFACE ${OSD_INCLUDE_DIR})
target_link_libraries(zizuza_opensubdiv INTERFACE ${OSD_CPU_LIBRARY})

find_path(TCLAP_INCLUDE_DIR tclap/CmdLine.h REQUIRED)
add_library(zizuza_tclap INTERFACE)
target_include_directories(zizuza_tclap INTERFACE ${TCLAP_INCLUDE_DIR})

# The plug-in benchmarks start the plug-in through the plug-in tests' fixture, which needs GTest.
if(ZIZUZA_TESTS OR ZIZUZA_BENCHMARKS)
  find_package(GTest REQUIRED)
endif()
if(ZIZUZA_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
