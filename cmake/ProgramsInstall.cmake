# SPDX-License-Identifier: LGPL-2.1-or-later
# What `cmake --install` puts under the prefix for the programs:
#
#   bin/quavexbench                                      the display's demo (component quavexbench)
#   bin/tagbench, bin/corvale                            the tag tutorials (component tutorials)
#   share/applications/org.quavex_audio.*.desktop        each window's desktop entry, AppStream
#   share/metainfo/org.quavex_audio.*.metainfo.xml       metainfo, icon and manual page
#   share/icons/hicolor/scalable/apps/*.svg
#   share/man/man1/{quavexbench,tagbench,corvale}.1.gz
#   share/man/man1/tagwell.1.gz                          the tagwell tool's manual (component tools;
#   share/bash-completion/completions/tagwell            the tool itself: TagwellPackage.cmake)
#
# The programs find the libraries of the prefix through a run path relative to themselves.
file(RELATIVE_PATH QUAVEX_BIN_TO_LIB /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})

# Quavexbench links the audio engine and loads the display library by its soname; its run path is
# written as DT_RPATH, which also serves that dlopen (display-demo/CMakeLists.txt).
set_target_properties(quavexbench PROPERTIES INSTALL_RPATH "$ORIGIN/${QUAVEX_BIN_TO_LIB}")
install(TARGETS quavexbench RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT quavexbench)
install(TARGETS tagbench corvale RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tutorials)
# Each window: its desktop entry and AppStream metainfo under its component id
# (org.quavex_audio.NAME), its icon, and a manual page made by help2man from its --help.
find_program(HELP2MAN help2man)
find_program(GZIP gzip)
set(quavexbench_whatis "show audio files on the Quavex waveform display")
set(tagbench_whatis "edit the ID3 tags of an audio file (Qt Widgets)")
set(corvale_whatis "edit the ID3 tags of an audio file (Qt Quick)")
foreach(window IN ITEMS display-demo/quavexbench:quavexbench:Quavexbench
                        tutorial-vcl/tagbench:tutorials:Tagbench tutorial-fmx/corvale:tutorials:Corvale)
  string(REPLACE ":" ";" window "${window}")
  list(GET window 0 path)
  list(GET window 1 component)
  list(GET window 2 title)
  get_filename_component(program ${path} NAME)
  install(FILES ${PROJECT_SOURCE_DIR}/${path}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          RENAME org.quavex_audio.${title}.desktop COMPONENT ${component})
  install(FILES ${PROJECT_SOURCE_DIR}/${path}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
          RENAME org.quavex_audio.${title}.metainfo.xml COMPONENT ${component})
  install(FILES ${PROJECT_SOURCE_DIR}/${path}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT ${component})
  if(HELP2MAN AND GZIP)
    set(man ${PROJECT_BINARY_DIR}/man/${program}.1)
    add_custom_command(OUTPUT ${man}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0
              ${HELP2MAN} --no-info --section=1 --source=Quavex --no-discard-stderr
              "--name=${${program}_whatis}" --include=${PROJECT_SOURCE_DIR}/${path}.h2m --output=${man} $<TARGET_FILE:${program}>
      COMMAND ${GZIP} -9nf ${man}
      DEPENDS ${program} ${PROJECT_SOURCE_DIR}/${path}.h2m
      VERBATIM)
    add_custom_target(${program}-man ALL DEPENDS ${man}.gz)
    install(FILES ${man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  endif()
endforeach()

# tagwell's manual page, made by help2man from `tagwell --help` and `--version` with the sections
# of tools/tagwell/tagwell.h2m (exit status, files, examples, see also) and every command's own
# --help (tools/tagwell/command_manual.py), and compressed as manual pages are installed.
if(HELP2MAN AND GZIP)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(man ${PROJECT_BINARY_DIR}/man/tagwell.1)
  add_custom_command(OUTPUT ${man}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    # A sanitizer build of the tool runs here too; its leak report is no part of the manual.
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/tagwell/command_manual.py
            $<TARGET_FILE:tagwell-cli> ${PROJECT_BINARY_DIR}/man/tagwell-commands.h2m
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            ${HELP2MAN} --no-info --section=1 --source=Quavex
            "--name=inspect and edit the ID3 tags of audio files"
            --include=${PROJECT_SOURCE_DIR}/tools/tagwell/tagwell.h2m
            --include=${PROJECT_BINARY_DIR}/man/tagwell-commands.h2m
            --output=${man} $<TARGET_FILE:tagwell-cli>
    COMMAND ${GZIP} -9nf ${man}
    DEPENDS tagwell-cli ${PROJECT_SOURCE_DIR}/tools/tagwell/tagwell.h2m
            ${PROJECT_SOURCE_DIR}/tools/tagwell/command_manual.py
    VERBATIM)
  add_custom_target(tagwell-man ALL DEPENDS ${man}.gz)
  install(FILES ${man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
else()
  message(STATUS "help2man or gzip not found: tagwell's manual page is not made (./run setup installs help2man)")
endif()
install(FILES ${PROJECT_SOURCE_DIR}/tools/tagwell/tagwell.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tagwell COMPONENT tools)
