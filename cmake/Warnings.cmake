# The project's warnings as a usage requirement: the INTERFACE target quavex::warnings. Targets of
# this tree link it privately (quavex_link_warnings below), so code that uses the libraries from
# outside, by add_subdirectory or by the installed package, keeps its own warning options.
add_library(quavex_warnings INTERFACE)
add_library(quavex::warnings ALIAS quavex_warnings)
target_compile_options(quavex_warnings INTERFACE
  -Wall -Wextra -Wpedantic $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)

# Links quavex::warnings into every target built from the sources below `directory` (libraries,
# programs, tests, benchmarks), so that no target of the tree is built without them. Only the
# build tree sees the link: the installed package does not carry it.
function(quavex_link_warnings directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:quavex_warnings>)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    quavex_link_warnings(${subdirectory})
  endforeach()
endfunction()
