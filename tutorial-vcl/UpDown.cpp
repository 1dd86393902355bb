// SPDX-License-Identifier: LGPL-2.1-or-later
#include "UpDown.h"

#include <QHBoxLayout>
#include <QToolButton>

// Lays out two arrow buttons without gaps and merges their clicks into one signal that carries the
// direction.
TUpDown::TUpDown(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const bool next : {false, true}) {
        auto* button = new QToolButton(this);
        button->setObjectName(next ? QStringLiteral("btNext") : QStringLiteral("btPrev"));
        button->setArrowType(next ? Qt::RightArrow : Qt::LeftArrow);
        button->setAutoRaise(false);
        layout->addWidget(button);
        // Captures next by value because the loop variable is gone when a click arrives; btPrev
        // emits Click(false), btNext Click(true).
        connect(button, &QToolButton::clicked, this, [this, next] { emit Click(next); });
    }
}
