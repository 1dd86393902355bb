# SPDX-License-Identifier: LGPL-2.1-or-later
# `cpack -G DEB` in the build folder (./run package): Debian packages of what `cmake --install`
# installs, one per install component, under /usr (libraries in /usr/lib/<multiarch triplet>):
#
#   libquavexaudio1        the audio engine, libquavexaudio.so.1 (component audio_runtime)
#   libquavexaudio-dev     its headers, link name, CMake package, pkg-config file, documentation
#                          and the C player example (audio_dev)
#   libquavexlibrary1      the display library, libQuavexLibrary.so.1 (display_runtime)
#   libquavexlibrary-dev   its header, link name, CMake package, pkg-config file, documentation
#                          and the C and Python hosts (display_dev)
#   libtagwell-dev         the static tag library Tagwell with its headers, CMake package,
#                          pkg-config file and an example (tag_dev)
#   tagwell                the tagwell tool with its decoding module, manual and completion (tools)
#   quavexbench            the waveform display's demo window (quavexbench)
#   quavex-tutorials       Tagbench and Corvale, the tag library's tutorial windows (tutorials)
#
# dpkg-shlibdeps gives the dependencies on the system's libraries; those between the packages and
# on what is loaded at run time are named here. Build with Debian's hardening flags
# (-DQUAVEX_DEBIAN_BUILDFLAGS=ON, as ./run package does).
#
# Who the packages come from is said once, here: the maintainer field of every package, the
# changelog's sign-off, the vendor and the holder in the copyright file. A packager who builds
# packages of their own names themselves with -DQUAVEX_MAINTAINER="Name <address>"; the owners
# of the project set the Homepage and Source fields with -DQUAVEX_HOMEPAGE=URL and
# -DQUAVEX_SOURCE_PACKAGE=NAME.
set(QUAVEX_MAINTAINER "Quavex Audio Tools <packages@quavex-audio.org>"
    CACHE STRING "Who the Debian packages come from, as \"Name <address>\"")
if(NOT QUAVEX_MAINTAINER MATCHES "^([^<>]*[^<> ]) +<([^<> @]+@[^<> @]+\\.[^<> @]+)>$")
  message(FATAL_ERROR "QUAVEX_MAINTAINER must read \"Name <address>\", not \"${QUAVEX_MAINTAINER}\"")
endif()
set(QUAVEX_MAINTAINER_NAME "${CMAKE_MATCH_1}")
set(QUAVEX_HOMEPAGE "" CACHE STRING "The Homepage field of the Debian packages (none when empty)")
set(QUAVEX_SOURCE_PACKAGE quavex CACHE STRING "The Source field of the Debian packages")
if(QUAVEX_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUAVEX_HOMEPAGE}")
endif()
set(CPACK_DEBIAN_PACKAGE_SOURCE "${QUAVEX_SOURCE_PACKAGE}")
set(QUAVEX_MAINTAINER_ADDRESS "${CMAKE_MATCH_2}")
set(CPACK_PACKAGE_NAME quavex)
set(CPACK_PACKAGE_VENDOR "${QUAVEX_MAINTAINER_NAME}")
set(CPACK_PACKAGE_CONTACT "${QUAVEX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUAVEX_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# (cpack installs each component with CMAKE_INSTALL_PREFIX /usr into a staging DESTDIR, so what is
# written at install time, the pkg-config files, names /usr.)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL audio_runtime audio_dev display_runtime display_dev tag_dev tools quavexbench tutorials)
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
quavex_debian_package(audio_dev libquavexaudio-dev libdevel "Quavex audio engine: development files"
  "Headers (C and C++), CMake package QuavexAudio and pkg-config module\nquavexaudio of the Quavex audio engine, with its documentation and a C\nplayer as example.")
quavex_debian_package(display_runtime libquavexlibrary1 libs "Quavex waveform display library"
  "Embeds a waveform display of an audio file into a host's window: selection,\nzoom, playback, subsongs and WAV export, behind 23 C functions for hosts in\nany language.")
quavex_debian_package(display_dev libquavexlibrary-dev libdevel "Quavex waveform display library: development files"
  "The C header, CMake package QuavexLibrary and pkg-config module\nquavexlibrary of the Quavex waveform display library, with its\ndocumentation and two hosts as examples: a C program on a plain X11 window\nand a Python program in a Qt window.")
quavex_debian_package(tag_dev libtagwell-dev libdevel "ID3v2 and ID3v1 tag library (static, C++20)"
  "Tagwell reads, edits, writes and removes ID3v2.3/2.4 and ID3v1 tags: raw\nframe payloads, typed accessors, unsynchronisation, compression and the tag\nCRC. A static library with its headers, CMake package Tagwell, pkg-config\nmodule tagwell and an example.")
quavex_debian_package(tools tagwell sound "ID3 tag tool for audio files"
  "tagwell shows and edits ID3v2 and ID3v1 tags, computes the waveform of an\naudio file and stores it in its tag, and reads and writes subsong lists and\ncue sheets.")
quavex_debian_package(quavexbench quavexbench sound "Waveform display of audio files"
  "Quavexbench shows an audio file on the Quavex waveform display: select, zoom,\nplay and save parts of it as WAV, and add subsongs.")
quavex_debian_package(tutorials quavex-tutorials sound "ID3 tag editors: Tagbench and Corvale"
  "Tagbench (Qt Widgets) and Corvale (Qt Quick) read, edit and save the ID3\ntags of an audio file; the tutorial windows of the Tagwell tag library.")
# The runtime libraries install side by side for several architectures, as the distribution's own
# (the field is added by FinishDebianPackages.cmake: CPack has no setting for it).
set(CPACK_QUAVEX_MULTIARCH_SAME libquavexaudio1 libquavexlibrary1)
# Each library package tells the system to refresh the loader's cache (the trigger; no maintainer
# script, so nothing is left behind on removal) and carries the symbols file that tells which
# version of the package brought each exported name.
# CPack's own ldconfig scripts are taken out after it made the packages (FinishDebianPackages.cmake).
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/packaging/FinishDebianPackages.cmake)
foreach(runtime IN ITEMS audio display)
  string(TOUPPER ${runtime} upper)
  # A control file is named as it goes into the package: symbols.
  configure_file(${CMAKE_CURRENT_LIST_DIR}/packaging/${runtime}.symbols
                 ${PROJECT_BINARY_DIR}/packaging/${runtime}/symbols COPYONLY)
  set(CPACK_DEBIAN_${upper}_RUNTIME_PACKAGE_CONTROL_EXTRA
      ${CMAKE_CURRENT_LIST_DIR}/packaging/triggers ${PROJECT_BINARY_DIR}/packaging/${runtime}/symbols)
endforeach()
# PortAudio (with ALSA and JACK behind it) is loaded when a sound device is asked for; without it
# the engine plays on the no-sound device only.
set(CPACK_DEBIAN_AUDIO_RUNTIME_PACKAGE_RECOMMENDS libportaudio2)
set(CPACK_COMPONENT_AUDIO_DEV_DEPENDS audio_runtime)
set(CPACK_COMPONENT_DISPLAY_RUNTIME_DEPENDS audio_runtime)
# A host of the display starts the audio engine itself.
set(CPACK_COMPONENT_DISPLAY_DEV_DEPENDS display_runtime audio_dev)
# The static tag library's CMake package and pkg-config module ask for zlib's.
set(CPACK_DEBIAN_TAG_DEV_PACKAGE_DEPENDS "zlib1g-dev")
set(CPACK_COMPONENT_TOOLS_DEPENDS audio_runtime)
# Quavexbench loads the display library at run time, out of dpkg-shlibdeps' sight.
set(CPACK_COMPONENT_QUAVEXBENCH_DEPENDS audio_runtime display_runtime)
# Corvale's window is QML: the modules it imports are loaded at run time.
set(CPACK_DEBIAN_TUTORIALS_PACKAGE_DEPENDS "qml6-module-qtquick, qml6-module-qtquick-controls, \
qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtquick-templates, \
qml6-module-qtqml-workerscript")

# Every package carries the copyright file and a changelog in its documentation folder.
set(copyright ${PROJECT_BINARY_DIR}/packaging/copyright)
# The template's licence line is the source tree's own, not part of the copyright file.
file(READ ${CMAKE_CURRENT_LIST_DIR}/packaging/copyright.in copyright_text)
string(REGEX REPLACE "^# SPDX-License-Identifier:[^\n]*\n" "" copyright_text "${copyright_text}")
string(CONFIGURE "${copyright_text}" copyright_text @ONLY)
file(WRITE ${copyright} "${copyright_text}")
# The changelog comes from the project's history (cmake/packaging/changelog.py).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog)
execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/packaging/changelog.py
                        ${PROJECT_SOURCE_DIR} ${changelog} ${PROJECT_VERSION} "${QUAVEX_MAINTAINER}"
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND gzip -9nf ${changelog} RESULT_VARIABLE gzipped)
if(NOT gzipped EQUAL 0)
  message(FATAL_ERROR "gzip of ${changelog} failed")
endif()
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  install(FILES ${copyright} ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
  # What lintian reports of a package and is meant so, each with the reason, in the package.
  set(overrides ${CMAKE_CURRENT_LIST_DIR}/packaging/lintian/${package})
  if(EXISTS ${overrides})
    install(FILES ${overrides} DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
            COMPONENT ${component} EXCLUDE_FROM_ALL)
  endif()
endforeach()

include(CPack)
