// SPDX-License-Identifier: LGPL-2.1-or-later
// Corvale: the tag library's tutorial as a Qt Quick window on an animated 3D layer. An optional
// file name on the command line is put into the file name field.
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QQuickStyle>

#include "CorvaleWindow.h"

constexpr char kHelp[] =
    "Usage: corvale [FILE]\n"
    "Read, edit and save the ID3v2 and ID3v1 tags of an audio file in a Qt Quick window.\n"
    "\n"
    "Options:\n"
    "  FILE                    put FILE into the window's file name field\n"
    "  --help                  show this help and exit\n"
    "  --version               show the version and exit\n";

int main(int argc, char** argv) {
    // --help and --version are answered before the application starts: they need no display.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return std::fputs(kHelp, stdout) < 0;
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        return std::printf("corvale %s\n", QUAVEX_VERSION) < 0;
    // Message boxes and file dialogs are Qt's widget dialogs: the application is a QApplication.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvale"));
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    TCorvaleForm form;
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) form.Control("Edit1")->setProperty("text", arguments.at(1));
    return QApplication::exec();
}
