# SPDX-License-Identifier: LGPL-2.1-or-later
# Each development package's documentation and examples, in share/doc/<package>/ (the Debian
# package's own folder): the project's README (which documents the interfaces, their results and
# how to build against them) and examples that build from the installed files alone:
#
#   libquavexaudio-dev     examples/quavex_play.c    a command-line player over the C interface
#   libquavexlibrary-dev   examples/quavex_host.c    the display in a plain X11 window, in C
#                          examples/quavex_player.py the display in a PyQt6 window, through ctypes
#   libtagwell-dev         examples/tagwell_title.cpp, CMakeLists.txt   a title written and read
foreach(entry IN ITEMS audio_dev:libquavexaudio-dev display_dev:libquavexlibrary-dev tag_dev:libtagwell-dev)
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 component)
  list(GET entry 1 package)
  set(QUAVEX_DOCDIR_${component} ${CMAKE_INSTALL_DATADIR}/doc/${package})
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${QUAVEX_DOCDIR_${component}} COMPONENT ${component})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/examples/c/quavex_play.c
        DESTINATION ${QUAVEX_DOCDIR_audio_dev}/examples COMPONENT audio_dev)
install(FILES ${PROJECT_SOURCE_DIR}/examples/c/quavex_host.c ${PROJECT_SOURCE_DIR}/examples/python/quavex_player.py
        DESTINATION ${QUAVEX_DOCDIR_display_dev}/examples COMPONENT display_dev)
install(FILES ${PROJECT_SOURCE_DIR}/examples/tagwell/tagwell_title.cpp ${PROJECT_SOURCE_DIR}/examples/tagwell/CMakeLists.txt
        DESTINATION ${QUAVEX_DOCDIR_tag_dev}/examples COMPONENT tag_dev)
