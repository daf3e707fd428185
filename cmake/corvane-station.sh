#!/bin/sh
# Starts the installed station in the user's own folder, where it keeps
# Setting.ini, Command.log and its port links, with the installed map as
# its default map. A folder "Asia Map" of the user's own there is kept.
# The link names the map by the prefix's real path, as the uninstaller
# looks for it once the map is gone.
set -e
bin=$(dirname "$(readlink -f "$0")")
prefix=$(cd "$bin/.." && pwd -P)
map="${prefix%/}/share/corvane/Asia Map"
work="${XDG_DATA_HOME:-$HOME/.local/share}/corvane"
mkdir -p "$work"
cd "$work"
if [ -L "Asia Map" ] || [ ! -e "Asia Map" ]; then
  ln -sfn "$map" "Asia Map"
fi
exec "$bin/Corvane" "$@"
