# SPDX-License-Identifier: LGPL-2.1-or-later
# quavex_check_header_version(HEADER PREFIX VERSION): the version macros PREFIX_MAJOR, _MINOR and
# _PATCH of a public header must say VERSION (the library's version in CMake), so that the header,
# the soname, the pkg-config file and the CMake package never disagree.
function(quavex_check_header_version header prefix version)
  set(found "")
  foreach(part MAJOR MINOR PATCH)
    file(STRINGS ${header} line REGEX "^#define ${prefix}_${part} [0-9]+$")
    string(REGEX REPLACE ".* " "" number "${line}")
    list(APPEND found "${number}")
  endforeach()
  list(JOIN found "." found)
  if(NOT found STREQUAL version)
    message(FATAL_ERROR "${header} says version ${found} (${prefix}_*), the build ${version}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
endfunction()
