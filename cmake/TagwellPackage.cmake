# SPDX-License-Identifier: LGPL-2.1-or-later
# What `cmake --install` puts under the prefix: the tag library as the CMake package Tagwell
# (find_package(Tagwell) gives Tagwell::tagwell) and as the pkg-config module tagwell (component
# tag_dev), and the tagwell tool with its decoding module (component tools; the audio engine the
# module loads is installed by LibraryPackages.cmake).
#
#   include/tagwell/          the public headers of the package's libraries (flat)
#   lib/<triplet>/libtagwell.a  the package's static libraries
#   lib/<triplet>/cmake/Tagwell/       TagwellConfig.cmake, its version file, the export set TagwellTargets
#   lib/<triplet>/pkgconfig/tagwell.pc
#   bin/tagwell, lib/<triplet>/tagwell/tagwell-decoding.so
include(CMakePackageConfigHelpers)

# The static libraries of the package, each before the libraries it links. Each one is installed
# into the export set with the headers beside its CMakeLists.txt, and named in tagwell.pc.
set(TAGWELL_PACKAGE_LIBRARIES tagwell quavex_toolkit)

set(TAGWELL_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/tagwell)
set(TAGWELL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tagwell)

# Installs a static library of the package. Its include folders are source folders, which an
# installed target cannot name: they become build-tree-only, and the installed target names
# include/tagwell instead, where its public headers go.
function(tagwell_package_library target)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(include_dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  set(relocated "$<INSTALL_INTERFACE:${TAGWELL_INSTALL_INCLUDEDIR}>")
  foreach(dir IN LISTS include_dirs)
    if(dir MATCHES "^\\$<")
      list(APPEND relocated "${dir}")
    else()
      list(APPEND relocated "$<BUILD_INTERFACE:${dir}>")
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${relocated}")

  file(GLOB headers CONFIGURE_DEPENDS ${source_dir}/*.h)
  install(FILES ${headers} DESTINATION ${TAGWELL_INSTALL_INCLUDEDIR} COMPONENT tag_dev)
  install(TARGETS ${target} EXPORT TagwellTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT tag_dev)
  # A stripped install (cpack, `cmake --install --strip`) strips the archive as Debian's dh_strip
  # does: debug sections and compiler notes out, deterministic member headers.
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug --remove-section=.comment
      --remove-section=.note --enable-deterministic-archives
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${target}>\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()" COMPONENT tag_dev)
endfunction()

set(TAGWELL_PC_LIBS "")
foreach(library IN LISTS TAGWELL_PACKAGE_LIBRARIES)
  tagwell_package_library(${library})
  get_target_property(output_name ${library} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${library})
  endif()
  string(APPEND TAGWELL_PC_LIBS " -l${output_name}")
endforeach()

install(EXPORT TagwellTargets NAMESPACE Tagwell:: DESTINATION ${TAGWELL_INSTALL_CMAKEDIR} COMPONENT tag_dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/TagwellConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/TagwellConfig.cmake INSTALL_DESTINATION ${TAGWELL_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/TagwellConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/TagwellConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/TagwellConfigVersion.cmake
  DESTINATION ${TAGWELL_INSTALL_CMAKEDIR} COMPONENT tag_dev)

# The pkg-config file names the prefix it is installed to (quavex_install_pkgconfig,
# PkgConfigInstall.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/PkgConfigInstall.cmake)
set(QUAVEX_PC_PREFIX "@QUAVEX_PC_PREFIX@")
configure_file(${CMAKE_CURRENT_LIST_DIR}/tagwell.pc.in ${CMAKE_CURRENT_BINARY_DIR}/tagwell.pc @ONLY)
quavex_install_pkgconfig(${CMAKE_CURRENT_BINARY_DIR}/tagwell.pc tag_dev)

# The tool's decoding module is a private module in <libdir>/tagwell/, where the tool looks for it
# (tools/tagwell/CMakeLists.txt); the module finds the audio backend in the library folder above.
install(TARGETS tagwell-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
set_target_properties(tagwell-decoding PROPERTIES INSTALL_RPATH "$ORIGIN/..")
# The module calls nothing of the C library itself, so an optimised link leaves libc out of its
# needed libraries; a shared object of a Debian package names it (lintian: an error otherwise).
target_link_options(tagwell-decoding PRIVATE LINKER:--push-state,--no-as-needed,-lc,--pop-state)
install(TARGETS tagwell-decoding LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/tagwell COMPONENT tools)
