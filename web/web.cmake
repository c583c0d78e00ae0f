# The WebAssembly build: series-solver.wasm, made able to wait for typing in a
# browser, and series-solver.html, one page that holds it with its runtime.
# Included by the top-level CMakeLists.txt, in its scope: the step after linking
# belongs to the directory that made the target.
set(web_dir ${CMAKE_CURRENT_LIST_DIR})
find_program(WASM_OPT wasm-opt REQUIRED)  # Debian: binaryen
find_package(Python3 REQUIRED COMPONENTS Interpreter)

target_sources(series-solver PRIVATE ${web_dir}/async_buffer.cpp ${web_dir}/check_exports.cpp)
# The page's check of pasted output runs the check's comparison in an instance of
# its own of this module (check_exports.cpp): its code is much of it the
# program's own. Compiled for size: it runs once a check, on text.
target_link_libraries(series-solver PRIVATE series_solver_compare_lib series_solver_warnings)
target_compile_options(series_solver_compare_lib PRIVATE -Oz)
set_source_files_properties(${web_dir}/check_exports.cpp PROPERTIES COMPILE_OPTIONS -Oz)
# After linking, in place: asyncify with fd_read as the one import that may wait
# (see async_buffer.cpp), optimised again, without debug sections and names. The
# module under Node and the one in the page are the same bytes.
add_custom_command(TARGET series-solver POST_BUILD
  COMMAND ${WASM_OPT} $<TARGET_FILE:series-solver> --asyncify
          --pass-arg=asyncify-imports@wasi_snapshot_preview1.fd_read
          -O2 --strip-debug --strip-producers -o $<TARGET_FILE:series-solver>
  VERBATIM)

# The page's two scripts, each bundled by esbuild from its entry and every module
# it imports (web/*.js are ES modules): start.js for the page (the bundle
# page.js), worker.js for the worker that runs the module. Minified: the browser
# parses the page's script before its first line runs, the one that starts the
# worker, and half the text takes less time. Run from web/, so that the bundles'
# bytes depend only on the sources and esbuild's version, not on where the tree is.
find_program(ESBUILD esbuild REQUIRED)  # Debian: esbuild
file(GLOB web_modules CONFIGURE_DEPENDS ${web_dir}/*.js)
set(bundles ${PROJECT_BINARY_DIR}/page-scripts)
set(esbuild_options --bundle --minify --format=iife --charset=utf8 --log-level=warning)
add_custom_command(OUTPUT ${bundles}/page.js ${bundles}/worker.js
  COMMAND ${ESBUILD} start.js ${esbuild_options} --outfile=${bundles}/page.js
  COMMAND ${ESBUILD} worker.js ${esbuild_options} --outfile=${bundles}/worker.js
  DEPENDS ${web_modules}
  WORKING_DIRECTORY ${web_dir}
  VERBATIM)
# The page: its size printed, and refused past 300 KiB (the README states the
# bound).
set(page ${PROJECT_BINARY_DIR}/series-solver.html)
add_custom_command(OUTPUT ${page}
  COMMAND ${Python3_EXECUTABLE} ${web_dir}/make_page.py --page-script ${bundles}/page.js
          --worker-script ${bundles}/worker.js --module $<TARGET_FILE:series-solver> --output ${page} --limit 300
  DEPENDS series-solver ${web_dir}/make_page.py ${web_dir}/page.html ${web_dir}/page.css
          ${bundles}/page.js ${bundles}/worker.js
  WORKING_DIRECTORY ${web_dir}
  VERBATIM)
add_custom_target(page ALL DEPENDS ${page})

if(NOT BUILD_TESTING)
  return()
endif()
find_program(NODE_PROGRAM NAMES node nodejs)
if(NOT NODE_PROGRAM)
  message(WARNING "Node.js not found (Debian: nodejs): the module's tests are left out")
  return()
endif()
# The black-box program test on the module under Node's WASI.
add_test(NAME program COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/program_test.py
                              $<TARGET_FILE:series-solver>)
set_tests_properties(program PROPERTIES TIMEOUT 300 ENVIRONMENT NODE=${NODE_PROGRAM})
# The plot's maths (plot_math.js) on the entries and series lines of this module
# run under Node's WASI, against tests/plot_math_table.json, made with mpmath. The
# page's modules that need no program are tested in the native build
# (tests/web), wherever Node.js is.
add_test(NAME plot_math_program COMMAND ${NODE_PROGRAM} ${PROJECT_SOURCE_DIR}/tests/plot_math_program_test.mjs
                                        $<TARGET_FILE:series-solver>)
set_tests_properties(plot_math_program PROPERTIES TIMEOUT 120)
# The native side of the check of the page's table of coefficients: the
# recurrence's own source, compiled for this machine by its C++ compiler.
find_program(SERIES_SOLVER_HOST_CXX NAMES c++ g++ clang++)
if(SERIES_SOLVER_HOST_CXX)
  set(coefficient_bits ${PROJECT_BINARY_DIR}/native/coefficient_bits)
  add_custom_command(OUTPUT ${coefficient_bits}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/native
    COMMAND ${SERIES_SOLVER_HOST_CXX} -std=c++20 -O2 -Wall -Wextra -Wconversion -Wdouble-promotion
            -I${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests/coefficient_bits.cpp
            ${PROJECT_SOURCE_DIR}/src/series/coefficients.cpp -o ${coefficient_bits}
    DEPENDS ${PROJECT_SOURCE_DIR}/tests/coefficient_bits.cpp ${PROJECT_SOURCE_DIR}/src/series/coefficients.cpp
            ${PROJECT_SOURCE_DIR}/src/series/coefficients.h
    VERBATIM)
  add_custom_target(coefficient_bits ALL DEPENDS ${coefficient_bits})
else()
  message(WARNING "no C++ compiler for this machine (c++): the check of the page's table of coefficients is left out")
endif()
# The page's test in each engine: Debian's chromium and firefox-esr, and WebKitGTK
# (tests/browser: `npm ci` there first, as web/ci.sh does); skipped when an
# engine cannot start, unless SERIES_SOLVER_REQUIRE_BROWSER=1. Each engine's test
# may run beside another engine's (ctest -j2), as most of a run is waiting for the
# page; each limit is about twice the run's time here with another beside it
# (Chromium's loads a page opened with a fragment of 1 MB, a lecture link
# refused, in 8 to 15 s).
# Each run leaves the plot's CSV downloads in plot-data/ENGINE for plot_check.py,
# which checks them against mpmath's Airy functions with Debian's python3-mpmath
# (hence /usr/bin/python3), after that engine's test; and the table of
# coefficients' CSVs in table-data/ENGINE for table_check.py, which checks them
# against the native recurrence and Python's fractions.
# A test's COST is about its time in seconds here: with ctest -j2 the costliest
# start first, and Orca's two, one at a time, follow the first page test to end.
foreach(engine_and_limit chromium:360:120 firefox:420:130 webkit:480:100)
  string(REPLACE ":" ";" engine_and_limit ${engine_and_limit})
  list(GET engine_and_limit 0 engine)
  list(GET engine_and_limit 1 limit)
  list(GET engine_and_limit 2 cost)
  set(plot_data ${PROJECT_BINARY_DIR}/plot-data/${engine})
  set(table_data ${PROJECT_BINARY_DIR}/table-data/${engine})
  add_test(NAME browser_${engine} COMMAND ${NODE_PROGRAM} ${PROJECT_SOURCE_DIR}/tests/browser/page_test.mjs
                                          --engine ${engine} --plot-data ${plot_data} --table-data ${table_data} ${page})
  set_tests_properties(browser_${engine} PROPERTIES TIMEOUT ${limit} COST ${cost} SKIP_RETURN_CODE 77
                                                    RESOURCE_LOCK browser_${engine} FIXTURES_SETUP plot_data_${engine})
  add_test(NAME plot_data_${engine} COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/browser/plot_check.py ${plot_data})
  set_tests_properties(plot_data_${engine} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77
                                                      FIXTURES_REQUIRED plot_data_${engine})
  if(SERIES_SOLVER_HOST_CXX)
    add_test(NAME table_data_${engine} COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/browser/table_check.py
                                               ${coefficient_bits} ${table_data})
    set_tests_properties(table_data_${engine} PROPERTIES TIMEOUT 60 SKIP_RETURN_CODE 77
                                                         FIXTURES_REQUIRED plot_data_${engine})
  endif()
endforeach()
# What the screen reader Orca says of the worked example in Firefox ESR and in
# Chromium, then of the plot read by the keys and of the method reached by Tab,
# one session an engine (tests/screen_reader/orca_test.py; Debian: orca
# at-spi2-core dbus-x11 speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
# xvfb xdotool openbox python3-pyatspi); skipped where those are missing, unless
# SERIES_SOLVER_REQUIRE_BROWSER=1. One Orca on the machine (Orca refuses to start
# beside another of the same user's), beside at most one page test of another
# engine, which runs headless, off Orca's display.
foreach(engine firefox chromium)
  add_test(NAME screen_reader_${engine} COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/screen_reader/orca_test.py
                                                --browser ${engine} ${page})
  set_tests_properties(screen_reader_${engine} PROPERTIES TIMEOUT 150 COST 55 SKIP_RETURN_CODE 77
                                                          RESOURCE_LOCK "orca;browser_${engine}")
endforeach()
