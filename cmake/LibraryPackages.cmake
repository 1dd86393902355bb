# SPDX-License-Identifier: LGPL-2.1-or-later
# What `cmake --install` puts under the prefix for the two shared libraries, with a CMake package
# and a pkg-config module each:
#
#   lib/<triplet>/libQuavexLibrary.so.1 ...  the display library (component display_runtime)
#   lib/<triplet>/libquavexaudio.so.1 ...    the audio engine (component audio_runtime)
#   include/quavex/                  QuavexLibraryDefs.h; QuavexAudio.h and QuavexAudioVersion.h (C), AudioBackend.h and
#                                    SampleCache.h (C++) of the audio engine
#   lib/cmake/QuavexLibrary/         find_package(QuavexLibrary) -> QuavexLibrary::QuavexLibrary
#   lib/cmake/QuavexAudio/           find_package(QuavexAudio)   -> QuavexAudio::QuavexAudio
#   lib/pkgconfig/quavexlibrary.pc, quavexaudio.pc
#
# The headers, the unversioned links, the CMake packages and the pkg-config files are the
# components audio_dev and display_dev. Only the pkg-config files name the prefix.
include(CMakePackageConfigHelpers)

set(QUAVEX_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/quavex)

# The display library finds the audio engine beside itself in a moved prefix; in the system's
# library folder the loader finds it anyway.
set_target_properties(QuavexLibrary PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS audio LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        COMPONENT audio_runtime NAMELINK_COMPONENT audio_dev)
install(TARGETS QuavexLibrary LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        COMPONENT display_runtime NAMELINK_COMPONENT display_dev)
install(FILES ${PROJECT_SOURCE_DIR}/display/api/QuavexLibraryDefs.h
        DESTINATION ${QUAVEX_INSTALL_INCLUDEDIR} COMPONENT display_dev)
install(FILES ${PROJECT_SOURCE_DIR}/audio/QuavexAudio.h
              ${PROJECT_SOURCE_DIR}/audio/QuavexAudioVersion.h
              ${PROJECT_SOURCE_DIR}/audio/AudioBackend.h
              ${PROJECT_SOURCE_DIR}/toolkit/SampleCache.h
        DESTINATION ${QUAVEX_INSTALL_INCLUDEDIR} COMPONENT audio_dev)

include(${CMAKE_CURRENT_LIST_DIR}/PkgConfigInstall.cmake)
set(QUAVEX_PC_PREFIX "@QUAVEX_PC_PREFIX@")

# quavex_library_package(NAME LIBRARY SONAME VERSION COMPONENT DESCRIPTION): the CMake package NAME
# (imported target NAME::NAME) and the pkg-config module of the shared library libLIBRARY.so.
function(quavex_library_package name library soname version component description)
  set(QUAVEX_PACKAGE_NAME ${name})
  set(QUAVEX_PACKAGE_LIBRARY ${library})
  set(QUAVEX_PACKAGE_SONAME ${soname})
  set(QUAVEX_PACKAGE_DESCRIPTION "${description}")
  set(QUAVEX_PACKAGE_VERSION ${version})
  set(cmakedir ${CMAKE_INSTALL_LIBDIR}/cmake/${name})
  set(out ${PROJECT_BINARY_DIR}/packaging/${name})
  configure_package_config_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/packaging/SharedLibraryConfig.cmake.in
    ${out}/${name}Config.cmake INSTALL_DESTINATION ${cmakedir}
    PATH_VARS CMAKE_INSTALL_LIBDIR QUAVEX_INSTALL_INCLUDEDIR)
  write_basic_package_version_file(${out}/${name}ConfigVersion.cmake
    VERSION ${version} COMPATIBILITY SameMajorVersion)
  install(FILES ${out}/${name}Config.cmake ${out}/${name}ConfigVersion.cmake
          DESTINATION ${cmakedir} COMPONENT ${component})
  string(TOLOWER ${name} module)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/packaging/library.pc.in ${out}/${module}.pc @ONLY)
  quavex_install_pkgconfig(${out}/${module}.pc ${component})
endfunction()

get_target_property(QUAVEX_LIBRARY_VERSION QuavexLibrary VERSION)
quavex_library_package(QuavexLibrary QuavexLibrary libQuavexLibrary.so.1 ${QUAVEX_LIBRARY_VERSION} display_dev
  "Waveform display library: 23 C functions, for hosts in any language")
quavex_library_package(QuavexAudio quavexaudio libquavexaudio.so.1 ${PROJECT_VERSION} audio_dev
  "Audio engine: file streams, tracker music, playback; a C and a C++ interface")
