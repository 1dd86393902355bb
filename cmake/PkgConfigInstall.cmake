# SPDX-License-Identifier: LGPL-2.1-or-later
# quavex_install_pkgconfig(FILE COMPONENT): installs the pkg-config file FILE (configured, with
# @QUAVEX_PC_PREFIX@ standing for the prefix) into <libdir>/pkgconfig, naming the prefix it is
# installed to as a plain path (prefix=/usr in the Debian packages). A tree installed elsewhere and
# moved afterwards is queried with `pkg-config --define-variable=prefix=NEW`.
function(quavex_install_pkgconfig file component)
  get_filename_component(name ${file} NAME)
  install(CODE "
    file(READ \"${file}\" text)
    string(REPLACE \"@QUAVEX_PC_PREFIX@\" \"\${CMAKE_INSTALL_PREFIX}\" text \"\${text}\")
    set(destination \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\")
    message(STATUS \"Installing: \${destination}/${name}\")
    file(WRITE \"\${destination}/${name}\" \"\${text}\")" COMPONENT ${component})
endfunction()
