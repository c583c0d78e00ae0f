#!/usr/bin/env bash
# The WebAssembly build's part of continuous integration: builds the page with the
# command the README gives, checks its size, and runs the build tree's tests: every
# program test on the module under Node's WASI, the spoken forms' test, the page's
# test in chromium, firefox-esr and WebKitGTK, and what the screen reader Orca says
# of the page in firefox-esr and chromium (each of which must run here, not be
# skipped). Installs
# Node.js and the test's npm packages only when they are missing, and stops where
# Node.js is too old; the compilers, binaryen, the browsers and Orca with its speech
# come from .ci/run's package list. Run from anywhere, with no standard input.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)

# Node.js at the major version that tests/browser/package.json's "engines" asks
# for, which its test drivers need. Where there is none, Debian's is installed; where
# the one there is older, the run says so and stops, as Debian 12's (18) is.
needed=$(sed -nE 's/^ *"node": *">=([0-9]+).*/\1/p' tests/browser/package.json)
node_major() { node -p 'process.versions.node.split(".")[0]'; }
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends nodejs npm >/dev/null
fi
if (($(node_major) < needed)); then
  echo "the page's tests need Node.js $needed or later, and this machine has $(node --version): install a newer Node.js and npm first"
  exit 1
fi
# The npm packages at the versions package.json pins, without a lockfile; never a
# browser of puppeteer's own: the test drives Debian's.
export PUPPETEER_SKIP_DOWNLOAD=1
pinned() {
  node -p 'const p = require("./tests/browser/package.json").dependencies;
    Object.keys(p).every((name) => { try { return require(`./tests/browser/node_modules/${name}/package.json`).version === p[name]; }
    catch { return false; } })'
}
if [[ $(pinned) != true ]]; then
  npm install --prefix tests/browser --no-package-lock --no-audit --no-fund --loglevel=error
fi
rm -rf build-web
cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake -DCMAKE_BUILD_TYPE=Release
cmake --build build-web -j2
size=$(stat -c %s build-web/series-solver.html)
echo "series-solver.html: $size bytes"
((size <= 300 * 1024)) || { echo "the page is larger than 300 KiB"; exit 1; }
SERIES_SOLVER_REQUIRE_BROWSER=1 ctest --test-dir build-web -j2 --output-on-failure --stop-on-failure --timeout 120
echo "the WebAssembly part took $(($(date +%s) - started)) s"
