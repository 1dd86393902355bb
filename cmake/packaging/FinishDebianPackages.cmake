# SPDX-License-Identifier: LGPL-2.1-or-later
# Run by cpack after it made the Debian packages (CPACK_POST_BUILD_SCRIPTS), for what CPack cannot
# say itself; a package that changes is built again from its own contents.
#
# - CPack gives every package with a library under /usr/lib a postinst and a postrm that only
#   call ldconfig. The packages' ldconfig trigger does that already, and a postrm keeps a removed
#   package in the config-files (rc) state until it is purged: such scripts are taken out.
# - The packages named in CPACK_QUAVEX_MULTIARCH_SAME get the field "Multi-Arch: same".
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb -R "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  set(changed FALSE)
  foreach(script postinst postrm)
    set(path "${tree}/DEBIAN/${script}")
    if(EXISTS "${path}")
      file(READ "${path}" text)
      # Nothing but the shell line, `set -e`, tests of the script's argument and ldconfig.
      string(REGEX REPLACE "#![^\n]*\n|set -e|if|then|fi|ldconfig|\\[[^]]*\\]|[;\n\t ]" "" rest "${text}")
      if(NOT rest STREQUAL "")
        message(FATAL_ERROR "${deb}: ${script} does more than call ldconfig:\n${text}")
      endif()
      file(REMOVE "${path}")
      set(changed TRUE)
    endif()
  endforeach()
  file(STRINGS "${tree}/DEBIAN/control" package REGEX "^Package: ")
  string(REPLACE "Package: " "" package "${package}")
  if(package IN_LIST CPACK_QUAVEX_MULTIARCH_SAME)
    file(READ "${tree}/DEBIAN/control" control)
    if(NOT control MATCHES "\nMulti-Arch:")
      string(STRIP "${control}" control)
      file(WRITE "${tree}/DEBIAN/control" "${control}\nMulti-Arch: same\n")
      set(changed TRUE)
    endif()
  endif()
  if(changed)
    execute_process(COMMAND dpkg-deb --root-owner-group -b "${tree}" "${deb}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
