// SPDX-License-Identifier: LGPL-2.1-or-later
// Reports of the thread sanitizer inside the uninstrumented libraries under Qt (Qt's own thread
// pool and font loading, Mesa's rendering threads, GLib, X): their synchronisation is invisible
// to the sanitizer. Races in the display library's own code have none of these frames and are
// still reported. Linked into the display tests that start Qt in the thread-sanitizer build.
extern "C" const char* __tsan_default_suppressions();
extern "C" const char* __tsan_default_suppressions() {
    return "race:libQt6Core.so\n"
           "race:libQt6Gui.so\n"
           "race:libQt6Widgets.so\n"
           "race:libQt6XcbQpa.so\n"
           "race:libQt6OpenGL.so\n"
           "race:libqxcb.so\n"
           "race:libqoffscreen.so\n"
           "race:libglib-2.0.so\n"
           "race:libfontconfig.so\n"
           "race:libxcb.so\n"
           "race:libX11.so\n"
           "race:swrast_dri.so\n"
           "race:libgallium\n"
           "race:libGLX_mesa.so\n"
           "race:libEGL_mesa.so\n"
           "race:libLLVM\n"
           "deadlock:libQt6Core.so\n"
           "called_from_lib:libQt6Core.so\n"
           "called_from_lib:libQt6Gui.so\n";
}
