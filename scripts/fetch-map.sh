#!/usr/bin/env bash
# Puts the default map's data beside its geoset, from public sources:
# Natural Earth land and borders from the npm package world-atlas, and the
# world image of Debian's xplanet-images. Safe to run again.
#   scripts/fetch-map.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
map="$root/data/Asia Map"
if [ ! -f "$map/land-50m.json" ] || [ ! -f "$map/countries-50m.json" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && npm pack --silent world-atlas@2.0.2 >/dev/null && tar xzf world-atlas-2.0.2.tgz)
  cp "$work/package/land-50m.json" "$work/package/countries-50m.json" "$map/"
  cp "$work/package/LICENSE" "$map/world-atlas.LICENSE"
fi
ln -sf /usr/share/xplanet/images/earth.jpg "$map/earth.jpg"
