# SPDX-License-Identifier: LGPL-2.1-or-later
# `cpack -G DEB` in the build folder (./run package): Debian packages of what `cmake --install`
# installs, one per install component, under /usr:
#
#   libquavexaudio1     the audio engine, libquavexaudio.so.1 (component audio_runtime)
#   libquavexlibrary1   the display library, libQuavexLibrary.so.1 (display_runtime)
#   libquavex-dev       headers, link names, CMake packages and pkg-config files of both, and the
#                       static tag library (dev)
#   tagwell             the tagwell tool with its decoding module, manual and completion (tools)
#   quavex-windows      Quavexbench, Tagbench and Corvale with desktop entries and icons (windows)
#
# dpkg-shlibdeps gives the dependencies on the system's libraries; those between the packages
# are named here (Quavexbench loads the display library at run time, which it cannot see).
#
# Who the packages come from is said once, here: the maintainer field of every package, the
# changelog's sign-off, the vendor and the holder in the copyright file. A packager who builds
# packages of their own names themselves with -DQUAVEX_MAINTAINER="Name <address>".
set(QUAVEX_MAINTAINER "Quavex Audio Tools <packages@quavex-audio.org>"
    CACHE STRING "Who the Debian packages come from, as \"Name <address>\"")
if(NOT QUAVEX_MAINTAINER MATCHES "^([^<>]*[^<> ]) +<([^<> @]+@[^<> @]+\\.[^<> @]+)>$")
  message(FATAL_ERROR "QUAVEX_MAINTAINER must read \"Name <address>\", not \"${QUAVEX_MAINTAINER}\"")
endif()
set(QUAVEX_MAINTAINER_NAME "${CMAKE_MATCH_1}")
set(QUAVEX_MAINTAINER_ADDRESS "${CMAKE_MATCH_2}")
set(CPACK_PACKAGE_NAME quavex)
set(CPACK_PACKAGE_VENDOR "${QUAVEX_MAINTAINER_NAME}")
set(CPACK_PACKAGE_CONTACT "${QUAVEX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUAVEX_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL audio_runtime display_runtime dev tools windows)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# dpkg-shlibdeps runs in each package's staging folder; the libraries of the other packages of
# this build are found in their staging folders beside it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  ../audio_runtime/${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}
  ../display_runtime/${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})

# name section summary (first line) and description, of each component.
function(quavex_debian_package component name section summary description)
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${name} PARENT_SCOPE)
  set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION ${section} PARENT_SCOPE)
  set(CPACK_COMPONENT_${upper}_DESCRIPTION "${summary}\n${description}" PARENT_SCOPE)
endfunction()
quavex_debian_package(audio_runtime libquavexaudio1 libs "Quavex audio engine"
  "Decodes MPEG audio, WAV, AIFF, FLAC, Ogg and tracker music and plays it through\nPortAudio or a no-sound device, with byte positions, spectra and position\nsynchronisations. A C interface (QuavexAudio_*) and a C++ one.")
quavex_debian_package(display_runtime libquavexlibrary1 libs "Quavex waveform display library"
  "Embeds a waveform display of an audio file into a host's window: selection,\nzoom, playback, subsongs and WAV export, behind 23 C functions for hosts in\nany language.")
quavex_debian_package(dev libquavex-dev libdevel "Quavex libraries: development files"
  "Headers, CMake packages (QuavexLibrary, QuavexAudio, Tagwell) and pkg-config\nfiles of the waveform display library and the audio engine, and the static\nID3 tag library Tagwell.")
quavex_debian_package(tools tagwell sound "ID3 tag tool for audio files"
  "tagwell shows and edits ID3v2 and ID3v1 tags, computes the waveform of an\naudio file and stores it in its tag, and reads and writes subsong lists and\ncue sheets.")
quavex_debian_package(windows quavex-windows sound "Quavex waveform display demo and tag editors"
  "Quavexbench shows an audio file on the waveform display; Tagbench (Qt\nWidgets) and Corvale (Qt Quick) read, edit and save the ID3 tags of a file.")
# The library packages tell the system to refresh the loader's cache once after installing.
set(CPACK_DEBIAN_AUDIO_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/packaging/triggers)
set(CPACK_DEBIAN_DISPLAY_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/packaging/triggers)
set(CPACK_COMPONENT_DISPLAY_RUNTIME_DEPENDS audio_runtime)
set(CPACK_COMPONENT_DEV_DEPENDS audio_runtime display_runtime)
set(CPACK_COMPONENT_TOOLS_DEPENDS audio_runtime)
set(CPACK_COMPONENT_WINDOWS_DEPENDS audio_runtime display_runtime)
# Corvale's window is QML: the modules it imports are loaded at run time, out of dpkg-shlibdeps' sight.
set(CPACK_DEBIAN_WINDOWS_PACKAGE_DEPENDS "qml6-module-qtquick, qml6-module-qtquick-controls, \
qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtquick-templates, \
qml6-module-qtqml-workerscript")

# Every package carries the copyright file and a changelog in its documentation folder.
set(copyright ${PROJECT_BINARY_DIR}/packaging/copyright)
# The template's licence line is the source tree's own, not part of the copyright file.
file(READ ${CMAKE_CURRENT_LIST_DIR}/packaging/copyright.in copyright_text)
string(REGEX REPLACE "^# SPDX-License-Identifier:[^\n]*\n" "" copyright_text "${copyright_text}")
string(CONFIGURE "${copyright_text}" copyright_text @ONLY)
file(WRITE ${copyright} "${copyright_text}")
set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog)
file(WRITE ${changelog} "quavex (${PROJECT_VERSION}) unstable; urgency=medium

  * Packages of the Quavex audio tools: the audio engine, the waveform display
    library, their development files, the tagwell tool and the windows.

 -- ${QUAVEX_MAINTAINER}  Wed, 16 Dec 2026 00:00:00 +0000
")
execute_process(COMMAND gzip -9nf ${changelog} RESULT_VARIABLE gzipped)
if(NOT gzipped EQUAL 0)
  message(FATAL_ERROR "gzip of ${changelog} failed")
endif()
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} upper)
  install(FILES ${copyright} ${changelog}.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

include(CPack)
