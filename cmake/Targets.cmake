# SPDX-License-Identifier: LGPL-2.1-or-later
# Sets `out` to every target defined in `directory` and the directories below it.
function(quavex_targets_below out directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    quavex_targets_below(below ${subdirectory})
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()
