# The MinGW-w64 cross toolchain for either Windows target; included by
# mingw-w64-x86_64.cmake and mingw-w64-i686.cmake after they set
# CMAKE_SYSTEM_PROCESSOR, _mingw_triple and _mingw_wine.
#
# wxBase for each target comes from scripts/build-wxbase-mingw; the
# toolchain files show how to point FindwxWidgets at its wx-config. That
# wx-config belongs to a cross build and already knows its host and prefix,
# so neither --host nor --prefix is needed in wxWidgets_CONFIG_OPTIONS. Its prefix is added to the find root below:
# FindwxWidgets looks for wx-config and resolves each -lwx... it prints
# with find_program/find_library, which search only inside the find root.

set(CMAKE_SYSTEM_NAME Windows)

# The -posix variants: wxBase is built with them, and std::thread and
# friends need the winpthreads-based runtime.
set(CMAKE_C_COMPILER ${_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw_triple}-windres)
# Makes the delay-import libraries of the top CMakeLists.txt.
set(CMAKE_DLLTOOL ${_mingw_triple}-dlltool)

# Headers and libraries only from the MinGW sysroot, build tools from the
# host.
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw_triple})
if(wxWidgets_CONFIG_EXECUTABLE)
    get_filename_component(_wx_bindir "${wxWidgets_CONFIG_EXECUTABLE}" DIRECTORY)
    get_filename_component(_wx_prefix "${_wx_bindir}" DIRECTORY)
    list(APPEND CMAKE_FIND_ROOT_PATH "${_wx_prefix}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Link the GCC runtime, libstdc++ and winpthreads statically so that the
# .exe depends on Windows system DLLs only and runs under Wine (or on a
# bare Windows) without shipping MinGW DLLs next to it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Lets ctest run the cross-built test programs through Wine.
find_program(MINGW_WINE NAMES ${_mingw_wine} PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(MINGW_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${MINGW_WINE})
endif()
