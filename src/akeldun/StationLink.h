#pragma once
// corvane-station links "Asia Map" in the user's station folder
// ($XDG_DATA_HOME/corvane, or ~/.local/share/corvane) to the installed map,
// <prefix>/share/corvane/Asia Map, with the prefix's real path. Once that
// map is gone the link leads nowhere.

#include <string>
#include <vector>

namespace akeldun {

// The link's target for the installation whose real path is `prefix`.
std::string stationMapOf(const std::string &prefix);

// Removes the link from the station folder of the user running this, and
// of the user who ran it through sudo, when it names the map of the
// installation at `prefix` and that map is gone. Whatever else bears the
// name stays: the user's own folder, a link to another map, a link to this
// map while it is still there. What could not be removed is added to
// `errors`.
void removeStationLinks(const std::string &prefix, std::vector<std::string> &errors);

} // namespace akeldun
