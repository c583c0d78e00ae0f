# What the Windows cross builds share. A toolchain file sets MINGW_TRIPLET (such as
# i686-w64-mingw32) and WINE_NAMES (the Wine loaders to look for) and then includes
# this file.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
# CMake enables the resource compiler for every Windows build, C++ only or not.
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static (no DLL beyond the system's own), with 32 MiB of stack reserved.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--stack,33554432")

find_program(WINE_PROGRAM NAMES ${WINE_NAMES} PATHS /usr/lib/wine)
if(WINE_PROGRAM)
  # Without Wine's own diagnostics, which would mix with the program's.
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all ${WINE_PROGRAM})
endif()
