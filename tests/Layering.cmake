# SPDX-License-Identifier: LGPL-2.1-or-later
# Checks that each module includes only its own headers and the public headers of the modules
# below it (toolkit below tag and audio, those below the display's libraries, the component above
# subsongs, render and wavexport, the shared library above the component): nothing from a module
# above, and nothing from another module's src/. The device layer's headers are named with their
# folder ("render/Render.h"), so modules that use it resolve from display/; the rules below then
# make sure that root does not reach into the component.
# Run as: cmake -DROOT=<source tree> -P Layering.cmake
set(modules toolkit tag audio display/subsongs display/render display/wavexport display/quavex display/api)

set(allowed_toolkit toolkit)
set(allowed_tag tag tag/src toolkit)
set(allowed_audio audio audio/src toolkit)
set(allowed_display/subsongs display/subsongs display/subsongs/src tag toolkit)
set(allowed_display/render display display/render/src toolkit)
set(allowed_display/wavexport display/wavexport display/wavexport/src audio toolkit)
set(allowed_display/quavex display/quavex display/quavex/src display display/subsongs display/wavexport
                           tag audio toolkit)
set(allowed_display/api display/api display/api/src display/quavex display display/subsongs tag audio toolkit)

# Folders a module must never include from, whatever root resolved the header.
set(never_toolkit tag)
set(never_display/subsongs display/quavex display/api)
set(never_display/render display/quavex display/api display/subsongs display/wavexport)
set(never_display/wavexport display/quavex display/api)
set(never_display/quavex display/api)

set(failures "")
foreach(module ${modules})
  file(GLOB_RECURSE sources "${ROOT}/${module}/*.h" "${ROOT}/${module}/*.cpp")
  foreach(source ${sources})
    file(STRINGS "${source}" lines REGEX "^#include \"")
    foreach(line ${lines})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
      set(resolved "")
      foreach(dir ${allowed_${module}})
        if(NOT resolved AND EXISTS "${ROOT}/${dir}/${header}")
          get_filename_component(resolved "${ROOT}/${dir}/${header}" ABSOLUTE)
        endif()
      endforeach()
      if(NOT resolved)
        list(APPEND failures "${source}: ${header}")
        continue()
      endif()
      foreach(dir ${never_${module}})
        string(FIND "${resolved}" "${ROOT}/${dir}/" at)
        if(at EQUAL 0)
          list(APPEND failures "${source}: ${header} (from ${dir})")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "includes from outside the module and the modules below it:\n  ${text}")
endif()
