#!/usr/bin/env bash
# Sets up, builds and runs every test: the whole suite, then the whole suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer (the widgets'
# tests too: a drawing that writes past a line shows only there).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" test
"$root/scripts/check-format.sh"

"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd "$root/build" && ctest --output-on-failure -j2)

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$root/scripts/build.sh" "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON -DCORVANE_BENCH=OFF
(cd "$root/build-sanitize" && ctest --output-on-failure -j2)
