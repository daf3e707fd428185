#!/usr/bin/env bash
# Fuzzes the elevation readers' open paths with libFuzzer (clang), starting
# from the kept corpus, for the given number of seconds (default 600).
# New inputs that reach new code go to build-fuzz/corpus; crashes to
# build-fuzz/. Installs clang with apt-get when it is missing.
#   scripts/fuzz.sh [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
if ! command -v clang++ >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq clang
fi
out="$root/build-fuzz"
mkdir -p "$out/corpus"
cp -n "$root"/tests/grid/fuzz/corpus/* "$out/corpus/" 2>/dev/null || true
e="$root/src/grid/elevation"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -DELEVATION_FUZZER \
  -I"$e" -I"$root/src/grid/include" -I"$root/src" \
  "$root/tests/grid/fuzz/ElevationFuzz.cpp" "$e/ElevationHandler.cpp" "$e/MappedFile.cpp" \
  "$e/Dted.cpp" "$e/UsgsDem.cpp" "$e/Gtopo30.cpp" "$root/src/platform/Module.cpp" \
  -ldl -o "$out/elevation_fuzzer"
cd "$out"
./elevation_fuzzer -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 corpus
