# Run by `cmake --install`, around the rules of each installed part: before
# anything is installed, notes which of the folders an install may make are
# there already; after each part, writes the part's manifest (the files it
# put on disk and the folders it made) and registers its uninstall command.
# Functions, not macros: registry keys hold backslashes. They keep the
# project's policies, which the install script itself does not set.
cmake_policy(VERSION 3.25)

# corvane_install_probe(<folders> <tree source> <tree destination>), before
# anything is installed (later calls do nothing): <folders> are the
# destination folders below the prefix; every folder of <tree source> lands
# below <tree destination>.
function(corvane_install_probe folders tree_source tree_destination)
  if(CORVANE_INSTALL_STARTED)
    return()
  endif()
  cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE prefix)
  string(REGEX REPLACE "(.)/+$" "\\1" prefix "${prefix}")
  # The registered command quotes its paths, and a manifest has a path a line.
  if(prefix MATCHES "[\"\n]")
    message(FATAL_ERROR "Corvane cannot be installed under a path that holds a double quote or a line break: ${prefix}")
  endif()
  set(base "${prefix}")
  if(base STREQUAL "/")
    set(base "")
  endif()

  set(relative ${folders})
  file(GLOB_RECURSE tree LIST_DIRECTORIES true RELATIVE "${tree_source}" "${tree_source}/*")
  foreach(entry IN LISTS tree)
    if(IS_DIRECTORY "${tree_source}/${entry}")
      list(APPEND relative "${tree_destination}/${entry}")
    endif()
  endforeach()
  set(probed "${prefix}")
  foreach(folder IN LISTS relative)
    string(REPLACE "/" ";" parts "${folder}")
    set(path "${base}")
    foreach(part IN LISTS parts)
      set(path "${path}/${part}")
      list(APPEND probed "${path}")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES probed)
  set(before "")
  foreach(folder IN LISTS probed)
    if(IS_DIRECTORY "$ENV{DESTDIR}${folder}")
      list(APPEND before "${folder}")
    endif()
  endforeach()

  set(CORVANE_INSTALL_STARTED TRUE PARENT_SCOPE)
  set(CORVANE_PREFIX "${prefix}" PARENT_SCOPE)
  set(CORVANE_BASE "${base}" PARENT_SCOPE)
  set(CORVANE_FOLDERS_PROBED "${probed}" PARENT_SCOPE)
  set(CORVANE_FOLDERS_BEFORE "${before}" PARENT_SCOPE)
endfunction()

# corvane_install_mark(), before a part's rules: what the part installs is
# listed from here on.
function(corvane_install_mark)
  list(LENGTH CMAKE_INSTALL_MANIFEST_FILES mark)
  set(CORVANE_PART_MARK ${mark} PARENT_SCOPE)
endfunction()

# corvane_install_finish(<manifest> <registry key> <helper> <registry tool>)
# after a part's rules; <manifest> and <helper> are relative to the prefix.
function(corvane_install_finish manifest key helper registry_tool)
  list(SUBLIST CMAKE_INSTALL_MANIFEST_FILES ${CORVANE_PART_MARK} -1 files)
  set(manifest "${CORVANE_BASE}/${manifest}")
  set(staged "$ENV{DESTDIR}${manifest}")

  # Installing again keeps what the last install listed and is still there:
  # its folders were made by it, and a file it copied that this one does
  # not (or a link CMake finds up to date and leaves unlisted) is still ours.
  # Only plain paths inside the prefix: whatever else the old manifest holds
  # is not this installation's.
  set(folders "")
  if(EXISTS "${staged}")
    file(STRINGS "${staged}" old)
    list(POP_FRONT old header)
    if(header STREQUAL "# Corvane manifest 1")
      foreach(line IN LISTS old)
        if(line MATCHES "^(file|folder) (/.*)$")
          set(kind "${CMAKE_MATCH_1}")
          set(path "${CMAKE_MATCH_2}")
          cmake_path(NORMAL_PATH path OUTPUT_VARIABLE plain)
          string(FIND "${path}" "${CORVANE_BASE}/" at)
          if(NOT plain STREQUAL path OR path MATCHES "/$" OR
             NOT (at EQUAL 0 OR (kind STREQUAL "folder" AND path STREQUAL CORVANE_PREFIX)))
            continue()
          endif()
          if(kind STREQUAL "folder" AND IS_DIRECTORY "$ENV{DESTDIR}${path}")
            list(APPEND folders "${path}")
          elseif(kind STREQUAL "file" AND (EXISTS "$ENV{DESTDIR}${path}" OR IS_SYMLINK "$ENV{DESTDIR}${path}"))
            list(APPEND files "${path}")
          endif()
        endif()
      endforeach()
    endif()
  endif()
  list(REMOVE_ITEM files "${manifest}")
  list(REMOVE_DUPLICATES files)
  list(SORT files)

  # The folders this install made: walking up from each file, those that
  # were not there before it, up to the first that was.
  foreach(entry IN LISTS files manifest)
    if(entry MATCHES "\n")
      message(FATAL_ERROR "A file name with a line break cannot be listed: ${entry}")
    endif()
    get_filename_component(folder "${entry}" DIRECTORY)
    while(folder IN_LIST CORVANE_FOLDERS_PROBED AND NOT folder IN_LIST CORVANE_FOLDERS_BEFORE)
      list(APPEND folders "${folder}")
      if(folder STREQUAL CORVANE_PREFIX)
        break()
      endif()
      get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  list(SORT folders)

  set(text "# Corvane manifest 1\nprefix ${CORVANE_PREFIX}\nkey ${key}\n")
  foreach(file IN LISTS files)
    string(APPEND text "file ${file}\n")
  endforeach()
  foreach(folder IN LISTS folders)
    string(APPEND text "folder ${folder}\n")
  endforeach()
  message(STATUS "Manifest: ${staged}")
  file(WRITE "${staged}" "${text}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${manifest}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)

  # Registering is for the machine the files are on: a staged install
  # leaves it to the machine it lands on.
  set(helper "${CORVANE_BASE}/${helper}")
  set(command "\"${helper}\" -f\"${manifest}\"")
  if(NOT "$ENV{DESTDIR}" STREQUAL "")
    message(STATUS "Staged: on the target machine, run corvane-reg set '${key}' UninstallString sz '${command}'")
  elseif(NOT EXISTS "${helper}")
    message(WARNING "${helper} is not installed, so no uninstall command is registered for ${manifest}")
  else()
    execute_process(COMMAND "${registry_tool}" set "${key}" UninstallString sz "${command}"
      RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
    if(result EQUAL 0)
      message(STATUS "Registered: ${key}")
    else()
      string(STRIP "${error}" error)
      message(WARNING "The uninstall command could not be registered (${error}); to uninstall, run: ${command}")
    endif()
  endif()
endfunction()
