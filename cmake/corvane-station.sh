#!/bin/sh
# Starts the installed station in the user's own folder, where it keeps
# Setting.ini, Command.log and its port links, with the installed map as
# its default map. A folder "Asia Map" of the user's own there is kept.
set -e
bin=$(dirname "$(readlink -f "$0")")
map="$(cd "$bin/.." && pwd)/share/corvane/Asia Map"
work="${XDG_DATA_HOME:-$HOME/.local/share}/corvane"
mkdir -p "$work"
cd "$work"
if [ -L "Asia Map" ] || [ ! -e "Asia Map" ]; then
  ln -sfn "$map" "Asia Map"
fi
exec "$bin/Corvane" "$@"
