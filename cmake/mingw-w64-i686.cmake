# Cross-compile for 32-bit Windows (x86) with Debian's MinGW-w64 (posix
# threads), with the wxBase that scripts/build-wxbase-mingw builds for it:
#
#   prefix=$(scripts/build-wxbase-mingw i686 | tail -n1)
#   cmake -S . -B build-win \
#       -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
#       -DwxWidgets_CONFIG_EXECUTABLE="$prefix/bin/wx-config"

set(CMAKE_SYSTEM_PROCESSOR i686)
set(_mingw_triple i686-w64-mingw32)
set(_mingw_wine wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
