# SPDX-License-Identifier: LGPL-2.1-or-later
# The project's warnings as a usage requirement: the INTERFACE target quavex::warnings. Every
# target of the tree links it privately (see quavex_link_warnings), so code that uses the libraries
# from outside, by add_subdirectory or through the installed package, keeps its own options.
add_library(quavex_warnings INTERFACE)
add_library(quavex::warnings ALIAS quavex_warnings)
target_compile_options(quavex_warnings INTERFACE
  -Wall -Wextra -Wpedantic $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)

# Links quavex::warnings into target when it is compiled (a library or a program). Only the build
# tree sees the link: the installed package does not carry it.
function(quavex_link_warnings target)
  get_target_property(type ${target} TYPE)
  if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
    target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:quavex_warnings>)
  endif()
endfunction()
