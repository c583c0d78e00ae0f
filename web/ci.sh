#!/usr/bin/env bash
# The WebAssembly build's part of continuous integration: builds the page with the
# command the README gives, checks its size, and runs the build tree's tests: every
# program test on the module under Node's WASI, the plot's maths on the module's
# runs, the page's test in chromium, firefox-esr and WebKitGTK, and what the
# screen reader Orca says of the page in firefox-esr and chromium (each of which
# must run here, not be skipped). Installs Node.js when it is missing, and stops
# where it is too old; installs the test's npm packages from their lockfile; the
# compilers, binaryen, the browsers and Orca with its speech come from the package
# list in .ci/install-packages. (The Node tests of the page's modules that need no
# module run in the README's test command; their mutation check, Stryker's fixed
# set, here, as Stryker comes with the npm packages.) Run from anywhere, with no
# standard input.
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
# The npm packages exactly as tests/browser/package-lock.json lists them, each
# checked against the lock's hash, so that every run tests with the same ones;
# never a browser of puppeteer's own: the test drives Debian's. npm ci starts
# node_modules afresh; it is skipped while the lockfile is the one last installed.
# Changing the packages is a commit of package.json and a lockfile made with
# `npm install --package-lock-only --omit-lockfile-registry-resolved` there (the
# lockfile names no registry: npm ci takes each package from the one configured).
export PUPPETEER_SKIP_DOWNLOAD=1
installed_lock=tests/browser/node_modules/.installed-package-lock.json
if ! cmp -s tests/browser/package-lock.json "$installed_lock"; then
  timeout 600 npm ci --prefix tests/browser --no-audit --no-fund --loglevel=error ||
    { echo "npm ci in tests/browser failed or took over 600 s"; exit 1; }
  cp tests/browser/package-lock.json "$installed_lock"
fi
# The mutation check of the page's modules, its fixed set (doc/DEVELOPING.md), with
# the Stryker just installed and the native program of the tests' build.
if [[ ! -x build/series-solver ]]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
  cmake --build build -j2 --target series-solver
fi
timeout 600 /usr/bin/python3 tools/page_mutation.py --program build/series-solver --ci
rm -rf build-web
cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake -DCMAKE_BUILD_TYPE=Release
cmake --build build-web -j2
size=$(stat -c %s build-web/series-solver.html)
echo "series-solver.html: $size bytes"
((size <= 300 * 1024)) || { echo "the page is larger than 300 KiB"; exit 1; }
SERIES_SOLVER_REQUIRE_BROWSER=1 ctest --test-dir build-web -j2 --output-on-failure --stop-on-failure --timeout 120
echo "the WebAssembly part took $(($(date +%s) - started)) s"
