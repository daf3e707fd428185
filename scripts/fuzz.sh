#!/usr/bin/env bash
# Fuzzes one harness with libFuzzer (clang), starting from its kept corpus,
# for the given number of seconds (default 600). The harnesses:
#   elevation  the elevation readers' open paths (tests/grid/fuzz)
#   link       the downlink: receiver and decoder, read by read (tests/link/fuzz)
#   tindrel    the satellite scene handler: header and side files, and the
#              reading they describe (tests/grid/fuzz)
#   identify   the image loader's identification (tests/grid/fuzz/corpus-identify)
#   pcx        the PCX format library, reading and writing (tests/grid/fuzz/corpus-pcx)
#   tga        the TGA format library (tests/grid/fuzz/corpus-tga)
#   bmp        the BMP format library (tests/grid/fuzz/corpus-bmp)
#   tiff       the TIFF format library over libtiff (tests/grid/fuzz/corpus-tiff)
#   gif        the GIF format library over giflib (tests/grid/fuzz/corpus-gif)
#   jpeg       the JPEG format library over libjpeg-turbo (tests/grid/fuzz/corpus-jpeg)
#   rostevin   the image handler end to end: a file by name through the
#              loader and the format library it chooses, drawn as the map
#              draws it (tests/grid/fuzz/corpus-rostevin)
#   route      the route file reader (tests/route/fuzz)
#   settings   the reading of Setting.ini (tests/settings/fuzz)
#   flightlog  the flight-log reader and its lines (tests/record/fuzz)
#   geoset     a geoset and its vector and places layers (tests/terrova/fuzz)
# New inputs that reach new code go to build-fuzz/corpus-<harness>; crashes,
# inputs slower than 30 s and ones that take more than 2 GB to build-fuzz/.
# Installs clang with apt-get when it is missing.
#   scripts/fuzz.sh [harness] [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
harness=${1:-elevation}
seconds=${2:-600}
case "$harness" in
  elevation) corpus="$root/tests/grid/fuzz/corpus"; maxlen=65536 ;;
  link) corpus="$root/tests/link/fuzz/corpus"; maxlen=4096 ;;
  tindrel) corpus="$root/tests/grid/fuzz/tindrel-corpus"; maxlen=70000 ;; # room for a row longer than a block
  identify|pcx|tga|bmp|tiff|gif|jpeg|rostevin) corpus="$root/tests/grid/fuzz/corpus-$harness"; maxlen=65536 ;;
  route) corpus="$root/tests/route/fuzz/corpus"; maxlen=8192 ;;
  settings) corpus="$root/tests/settings/fuzz/corpus"; maxlen=8192 ;;
  flightlog) corpus="$root/tests/record/fuzz/corpus"; maxlen=8192 ;;
  geoset) corpus="$root/tests/terrova/fuzz/corpus"; maxlen=65536 ;;
  *) echo "fuzz.sh: no harness '$harness' (elevation, link, tindrel, identify, pcx, tga, bmp, tiff, gif, jpeg, rostevin, route, settings, flightlog, geoset)" >&2
     exit 2 ;;
esac
if ! command -v clang++ >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq clang
fi
out="$root/build-fuzz"
"$root/scripts/build.sh" "$out" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_FUZZ=ON -DCORVANE_BENCH=OFF -- "${harness}_fuzzer"
mkdir -p "$out/corpus-$harness"
cp -n "$corpus"/* "$out/corpus-$harness/" 2>/dev/null || true
cd "$out"
"$out/bin/${harness}_fuzzer" -max_total_time="$seconds" -max_len="$maxlen" -rss_limit_mb=2048 -timeout=30 \
  "corpus-$harness"
