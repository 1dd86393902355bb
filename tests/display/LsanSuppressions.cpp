// SPDX-License-Identifier: LGPL-2.1-or-later
// Leaks inside the system libraries under Qt (font configuration, X and GL drivers) that are
// not the display library's; the leak checker of the sanitizer builds skips them. Link this file
// into every display test binary that starts Qt.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:libxcb.so\n"
           "leak:libX11.so\n"
           "leak:libEGL_mesa.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:swrast_dri.so\n"
           "leak:libgallium\n"
           "leak:libglib-2.0.so\n";
}
