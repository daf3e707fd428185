#!/usr/bin/env bash
# Sets up and builds Corvane, starts the simulated aircraft on COM1 and runs
# the station beside it, in the folder run/ (Setting.ini, Command.log and
# the port links live there). Closing the station stops the aircraft.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" station
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -- Corvane corvane-sim quarnid hesquin larvesh ospreth

mkdir -p "$root/run"
cd "$root/run"
ln -sfn "$root/data/Asia Map" "Asia Map"
"$root/build/bin/corvane-sim" --port COM1 --ports-dir ports &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null || true' EXIT
sleep 0.5

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$root/build/bin/Corvane"
else
  echo "station: no desktop session; running on a virtual screen (xvfb-run)"
  xvfb-run -a -s "-screen 0 1600x900x24" "$root/build/bin/Corvane"
fi
