#!/usr/bin/env bash
# The station's long flight: the simulated aircraft at ten times real speed
# for an hour (six hundred simulated minutes) by default, the station
# connected and recording, its resident memory printed once a minute. The
# curve must stay flat after warm-up. On a virtual screen (Xvfb, 1600x1000)
# when there is no display.
#   scripts/soak.sh [minutes] [speed]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" station
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -- soak_run
if [ -n "${DISPLAY:-}" ]; then
  exec "$root/build/bin/soak_run" "${1:-60}" "${2:-10}"
fi
exec xvfb-run -a -s "-screen 0 1600x1000x24" "$root/build/bin/soak_run" "${1:-60}" "${2:-10}"
