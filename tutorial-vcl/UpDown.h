// SPDX-License-Identifier: LGPL-2.1-or-later
// A horizontal up-down control: two arrow buttons, "btPrev" on the left and "btNext" on the
// right, that report a click towards the previous or the next item.
#pragma once

#include <QWidget>

class TUpDown final : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);

signals:
    void Click(bool Next);
};
