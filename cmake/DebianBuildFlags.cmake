# SPDX-License-Identifier: LGPL-2.1-or-later
# Debian's compiler and linker flags for packages (dpkg-buildflags, with every hardening feature:
# fortified functions, stack protector, read-only relocations, immediate binding), added to every
# target of the tree. ./run package builds with them (-DQUAVEX_DEBIAN_BUILDFLAGS=ON).
find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                          ${DPKG_BUILDFLAGS} --get ${kind}
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(DEBIAN_${kind} UNIX_COMMAND "${flags}")
endforeach()
add_compile_options(${DEBIAN_CPPFLAGS}
                    "$<$<COMPILE_LANGUAGE:C>:${DEBIAN_CFLAGS}>"
                    "$<$<COMPILE_LANGUAGE:CXX>:${DEBIAN_CXXFLAGS}>")
add_link_options(${DEBIAN_LDFLAGS})
