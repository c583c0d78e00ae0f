# Build for the WebAssembly System Interface with Debian's clang-19, lld-19,
# libc++-19-dev-wasm32, libclang-rt-19-dev-wasm32 and wasi-libc, and binaryen's
# wasm-opt; the page runs the module in a browser:
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake
# gives build-web/series-solver.wasm and build-web/series-solver.html. Its tests
# run the module under Node's WASI (see web/README.md).
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
# Platform/WASI.cmake, which CMake versions before 3.27 lack.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})

set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# Debian keeps the WASI C library and libc++ under /usr: lib/wasm32-wasi and
# include/wasm32-wasi. The host's own headers there (a host libc++ in
# include/c++/v1, glibc's in include) must not be searched, so the standard
# include directories are named here instead of left to the driver.
set(CMAKE_SYSROOT /usr)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES /usr/include/wasm32-wasi/c++/v1 /usr/include/wasm32-wasi)
# No exceptions in this libc++; signal() for the SIGPIPE setting comes from WASI's
# emulation library.
set(CMAKE_CXX_FLAGS_INIT "-nostdlibinc -fno-exceptions -D_WASI_EMULATED_SIGNAL")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-lwasi-emulated-signal")

# Programs (wasm-opt, Node) are the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
