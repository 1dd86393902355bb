# SPDX-License-Identifier: LGPL-2.1-or-later
# Every library of the tree is built with hidden symbols (quavex_hide_symbols below): a shared
# object exports only what its headers mark with their export macro (AUDIO_API in
# libquavexaudio.so, QUAVEX_EXPORT in libQuavexLibrary.so), and the static libraries (the tag and
# subsong libraries, the display component) stay inside the shared object that links them.
# Programs keep default visibility: the sanitizer runtimes find hooks such as
# __lsan_default_suppressions in the test programs through their dynamic symbol table.

# The standard library's templates keep default visibility; GCC emits their static data and
# typeinfo names as GNU unique symbols, which the linker keeps in a shared object's dynamic symbol
# table (as local entries) whatever its version script says. As weak symbols instead, the version
# scripts of the shared objects keep them out. Every object is compiled so, since any static
# library may end up inside a shared object.
add_compile_options($<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-fno-gnu-unique>)

# Hidden visibility for target when it is a library.
function(quavex_hide_symbols target)
  get_target_property(type ${target} TYPE)
  if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
    set_target_properties(${target} PROPERTIES
      C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endif()
endfunction()
