# The Windows executable, cross-built with MinGW-w64 inside a build with
# tests, wherever x86_64-w64-mingw32-g++ is installed. So a fault in
# console_windows.cpp fails the build, with the end-to-end tests off too.
# The end-to-end tests run this executable under Wine, so they need it.
#   MAZEWALK_WINDOWS_BUILD=OFF   leaves it out
#   MAZEWALK_WINDOWS_DIR         where it is built: its app/mazewalk.exe
option(MAZEWALK_WINDOWS_BUILD "Cross-build the Windows executable where MinGW-w64 is installed" ON)
set(MAZEWALK_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)

if(NOT MAZEWALK_WINDOWS_BUILD)
    return()
endif()
find_program(MINGW_CXX_PROGRAM x86_64-w64-mingw32-g++)
if(NOT MINGW_CXX_PROGRAM)
    message(STATUS "No x86_64-w64-mingw32-g++: console_windows.cpp is not compiled")
    return()
endif()

include(ExternalProject)
ExternalProject_Add(mazewalk_windows
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${MAZEWALK_WINDOWS_DIR}
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
        -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
        -DBUILD_TESTING=OFF
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
