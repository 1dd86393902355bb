# Every library is built with hidden symbols: a shared object exports only what its headers mark
# with their export macro (AUDIO_API in libquavexaudio.so, QUAVEX_EXPORT in libQuavexLibrary.so),
# and code linked in statically (the tag and subsong libraries, the display component) stays
# inside the shared object that links it. Programs and tests are built the same way.
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# The standard library's templates keep default visibility; GCC emits their static data and
# typeinfo names as GNU unique symbols, which the linker keeps in a shared object's dynamic symbol
# table (as local entries) whatever its version script says. As weak symbols instead, the version
# scripts of the shared objects keep them out.
add_compile_options($<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-fno-gnu-unique>)
