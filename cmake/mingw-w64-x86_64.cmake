# Cross-compile for Windows x64 with Debian's MinGW-w64 (posix threads),
# with the wxBase that scripts/build-wxbase-mingw builds for it:
#
#   prefix=$(scripts/build-wxbase-mingw x86_64 | tail -n1)
#   cmake -S . -B build-win \
#       -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#       -DwxWidgets_CONFIG_EXECUTABLE="$prefix/bin/wx-config"

set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_mingw_triple x86_64-w64-mingw32)
set(_mingw_wine wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
