// SPDX-License-Identifier: LGPL-2.1-or-later
// Tagbench: the tag library's tutorial window. An optional file name on the command line is put
// into the file name field.
#include <QApplication>
#include <QLineEdit>

#include "TagbenchWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tagbench"));
    TTesterForm form;
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1)
        if (auto* edit = form.findChild<QLineEdit*>(QStringLiteral("Edit1"))) edit->setText(arguments.at(1));
    form.show();
    return QApplication::exec();
}
