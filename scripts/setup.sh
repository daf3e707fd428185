#!/usr/bin/env bash
# Installs what Corvane needs to build, run and test, with apt-get, and only
# when something is missing. Safe to run again.
#   scripts/setup.sh [station|test]
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core fonts-wqy-microhei
  libasound2-dev libgeographiclib-dev xplanet-images
  libgtest-dev libbenchmark-dev
  qt6-base-private-dev # the accessibility tests switch Qt's accessibility on as a screen reader does
  libtiff-dev libgif-dev libjpeg-dev # the TIFF, GIF and JPEG format libraries' codecs
)
if [ "${1:-}" = station ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  packages+=(xvfb xauth) # no desktop here: the station gets a virtual screen
fi

if [ "${1:-}" != station ]; then
  packages+=(gdal-bin) # the reference reader the elevation handlers are checked against
  packages+=(libgdal-dev) # GDAL's C API, which the scene handler's benchmark is timed against
  packages+=(imagemagick netpbm) # make and read back the image fixtures
  packages+=(clang-format) # the layout every source file is checked against
fi

# npm fetches the default map's vector data (the world atlas).
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

"$(dirname "$0")/fetch-map.sh"
