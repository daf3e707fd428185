# `cmake --install` puts Corvane where a Linux user looks for it, in two
# parts that each write a manifest of what they put on disk and register an
# uninstall command for Akeldun to run:
#
#   map    bin/           Corvane (the station, which hosts the map component),
#                         corvane-station (starts it in the user's own folder),
#                         corvane-sim, corvane-reg, akeldun
#          lib/corvane/   the map engine's modules, each beside the module that
#                         loads it (grid handlers beside the grid engine, format
#                         libraries beside the image loader); corvane-uninstall,
#                         the uninstall helper; map.manifest
#   data   share/corvane/ Asia Map/ (the default map); data.manifest
#
# Uninstalling runs Akeldun, which runs the data's command and then the map
# component's: `"<prefix>/lib/corvane/corvane-uninstall" -f"<manifest>"`,
# both paths quoted so that blanks and "-" in the prefix never matter.

set(CORVANE_MAP_MODULES quarnid hesquin larvesh ospreth tindrel rostevin calvrex umbrast wendimar halvorne ardwell
  cressop ostrey)
set(CORVANE_INSTALLED_TARGETS Corvane corvane-sim corvane-reg akeldun corvane-uninstall ${CORVANE_MAP_MODULES})
set(CORVANE_DATA_SOURCE "${PROJECT_SOURCE_DIR}/data/Asia Map")
set(CORVANE_UNINSTALL_KEY "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\Orvalis Terrova 5.0")

# Runs `call` at install time with the manifest macros at hand.
function(corvane_install_step component call)
  install(CODE "include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/InstallManifest.cmake\")\n${call}"
    COMPONENT ${component})
endfunction()

# The folders are noted before anything is installed, whichever parts are.
foreach(part map data)
  corvane_install_step(${part} "corvane_install_probe([==[bin;lib/corvane;share/corvane/Asia Map]==] [==[${CORVANE_DATA_SOURCE}]==] [==[share/corvane/Asia Map]==])")
endforeach()

corvane_install_step(map "corvane_install_mark()")
install(TARGETS Corvane corvane-sim corvane-reg akeldun RUNTIME DESTINATION bin COMPONENT map)
install(PROGRAMS cmake/corvane-station.sh DESTINATION bin RENAME corvane-station COMPONENT map)
install(TARGETS ${CORVANE_MAP_MODULES} LIBRARY DESTINATION lib/corvane COMPONENT map)
install(TARGETS corvane-uninstall RUNTIME DESTINATION lib/corvane COMPONENT map)
corvane_install_step(map "corvane_install_finish(lib/corvane/map.manifest [==[${CORVANE_UNINSTALL_KEY}]==] lib/corvane/corvane-uninstall [==[$<TARGET_FILE:corvane-reg>]==])")

corvane_install_step(data "corvane_install_mark()")
install(DIRECTORY "${CORVANE_DATA_SOURCE}" DESTINATION share/corvane COMPONENT data)
corvane_install_step(data "corvane_install_finish(share/corvane/data.manifest [==[${CORVANE_UNINSTALL_KEY} Data]==] lib/corvane/corvane-uninstall [==[$<TARGET_FILE:corvane-reg>]==])")
