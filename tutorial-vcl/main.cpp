// SPDX-License-Identifier: LGPL-2.1-or-later
// Tagbench: the tag library's tutorial window. An optional file name on the command line is put
// into the file name field.
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QLineEdit>

#include "TagbenchWindow.h"

constexpr char kHelp[] =
    "Usage: tagbench [FILE]\n"
    "Read, edit and save the ID3v2 and ID3v1 tags of an audio file in a Qt Widgets window.\n"
    "\n"
    "Options:\n"
    "  FILE                    put FILE into the window's file name field\n"
    "  --help                  show this help and exit\n"
    "  --version               show the version and exit\n";

int main(int argc, char** argv) {
    // --help and --version are answered before the application starts: they need no display.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return std::fputs(kHelp, stdout) < 0;
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        return std::printf("tagbench %s\n", QUAVEX_VERSION) < 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tagbench"));
    TTesterForm form;
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1)
        if (auto* edit = form.findChild<QLineEdit*>(QStringLiteral("Edit1"))) edit->setText(arguments.at(1));
    form.show();
    return QApplication::exec();
}
