# Cross build for Windows on 32-bit x86 with Debian's g++-mingw-w64-i686-posix:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake
# Arithmetic uses SSE2, so that a double quotient is a true double before it is
# rounded to float, as on x86-64; x87 would keep wider intermediates.
# Tests run under 32-bit Wine: tools/with-win32 ctest --test-dir build-windows
set(CMAKE_SYSTEM_PROCESSOR x86)
set(MINGW_TRIPLET i686-w64-mingw32)
set(WINE_NAMES wine)
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
