// SPDX-License-Identifier: LGPL-2.1-or-later
// Corvale: the tag library's tutorial as a Qt Quick window on an animated 3D layer. An optional
// file name on the command line is put into the file name field.
#include <QApplication>
#include <QQuickStyle>

#include "CorvaleWindow.h"

int main(int argc, char** argv) {
    // Message boxes and file dialogs are Qt's widget dialogs: the application is a QApplication.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvale"));
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    TCorvaleForm form;
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) form.Control("Edit1")->setProperty("text", arguments.at(1));
    return QApplication::exec();
}
