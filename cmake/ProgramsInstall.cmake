# SPDX-License-Identifier: LGPL-2.1-or-later
# What `cmake --install` puts under the prefix for the programs:
#
#   bin/quavexbench, bin/tagbench, bin/corvale          the windows (component windows), each with
#   share/applications/*.desktop                         a desktop entry and an icon
#   share/icons/hicolor/scalable/apps/*.svg
#   share/man/man1/tagwell.1.gz                          the tagwell tool's manual (component tools;
#   share/bash-completion/completions/tagwell            the tool itself: TagwellPackage.cmake)
#
# The programs find the libraries of the prefix through a run path relative to themselves.
file(RELATIVE_PATH QUAVEX_BIN_TO_LIB /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})

# Quavexbench links the audio engine and loads the display library by its soname; its run path is
# written as DT_RPATH, which also serves that dlopen (display-demo/CMakeLists.txt).
set_target_properties(quavexbench PROPERTIES INSTALL_RPATH "$ORIGIN/${QUAVEX_BIN_TO_LIB}")
install(TARGETS quavexbench tagbench corvale RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT windows)
foreach(window IN ITEMS display-demo/quavexbench tutorial-vcl/tagbench tutorial-fmx/corvale)
  install(FILES ${PROJECT_SOURCE_DIR}/${window}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT windows)
  install(FILES ${PROJECT_SOURCE_DIR}/${window}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT windows)
endforeach()

# tagwell's manual page, made by help2man from `tagwell --help` and `--version` with the sections
# of tools/tagwell/tagwell.h2m (exit status, files), and compressed as manual pages are installed.
find_program(HELP2MAN help2man)
find_program(GZIP gzip)
if(HELP2MAN AND GZIP)
  set(man ${PROJECT_BINARY_DIR}/man/tagwell.1)
  add_custom_command(OUTPUT ${man}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    # A sanitizer build of the tool runs here too; its leak report is no part of the manual.
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            ${HELP2MAN} --no-info --section=1 --source=Quavex
            "--name=inspect and edit the ID3 tags of audio files"
            --include=${PROJECT_SOURCE_DIR}/tools/tagwell/tagwell.h2m
            --output=${man} $<TARGET_FILE:tagwell-cli>
    COMMAND ${GZIP} -9nf ${man}
    DEPENDS tagwell-cli ${PROJECT_SOURCE_DIR}/tools/tagwell/tagwell.h2m
    VERBATIM)
  add_custom_target(tagwell-man ALL DEPENDS ${man}.gz)
  install(FILES ${man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
else()
  message(STATUS "help2man or gzip not found: tagwell's manual page is not made (./run setup installs help2man)")
endif()
install(FILES ${PROJECT_SOURCE_DIR}/tools/tagwell/tagwell.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tagwell COMPONENT tools)
