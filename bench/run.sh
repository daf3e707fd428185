#!/usr/bin/env bash
# Builds and runs every benchmark, printing their figures.
#   bench/run.sh [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
cmake --build "$build" --target receiver_bench decoder_bench dx_bench tick_bench map_repaint_bench grid_bench tindrel_bench image_bench route_transfer_bench replay_bench
"$build/bin/receiver_bench" --benchmark_counters_tabular=true
"$build/bin/decoder_bench"
"$build/bin/dx_bench"
"$build/bin/map_repaint_bench" 100
"$build/bin/grid_bench" 5
"$build/bin/tindrel_bench" 5
"$build/bin/image_bench" 5
"$build/bin/route_transfer_bench"
"$build/bin/replay_bench"
"$build/bin/tick_bench" 60
cmake --build "$build" --target startup_bench
"$build/bin/startup_bench" 100
