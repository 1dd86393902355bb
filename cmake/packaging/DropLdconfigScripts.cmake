# SPDX-License-Identifier: LGPL-2.1-or-later
# Run by cpack after it made the Debian packages (CPACK_POST_BUILD_SCRIPTS). CPack gives every
# package with a library under /usr/lib a postinst and a postrm that only call ldconfig; the
# packages' ldconfig trigger does that already, and a postrm keeps a removed package in the
# config-files (rc) state until it is purged. Such scripts are taken out and the package is
# built again from its own contents.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb -R "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  set(dropped FALSE)
  foreach(script postinst postrm)
    set(path "${tree}/DEBIAN/${script}")
    if(EXISTS "${path}")
      file(READ "${path}" text)
      # Nothing but the shell line, `set -e`, tests of the script's argument and ldconfig.
      string(REGEX REPLACE "#![^\n]*\n|set -e|if|then|fi|ldconfig|\\[[^]]*\\]|[;\n\t ]" "" rest "${text}")
      if(rest STREQUAL "")
        file(REMOVE "${path}")
        set(dropped TRUE)
      else()
        message(FATAL_ERROR "${deb}: ${script} does more than call ldconfig:\n${text}")
      endif()
    endif()
  endforeach()
  if(dropped)
    execute_process(COMMAND dpkg-deb --root-owner-group -b "${tree}" "${deb}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
