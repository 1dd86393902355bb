// SPDX-License-Identifier: LGPL-2.1-or-later
// The scripted visit of `quavexbench --tour DIR FILE`: opens FILE, waits for the waveform, selects
// a range with the pointer, zooms, plays the selection, shows all, adds a subsong and saves the
// selection as WAV, writing a screenshot of the window into DIR after each step.
#pragma once

#include <QString>
#include <QStringList>

namespace quavexbench {

class TForm1;

// The screenshots the tour writes, in order (file names inside DIR).
QStringList TourShotNames();

// Runs the tour on a shown window whose FormCreate succeeded; returns the process exit status
// (0 when every step did its work). Progress goes to stdout.
int RunTour(TForm1& Form, const QString& Dir, const QString& File);

// Lets the event loop run for Ms milliseconds.
void Wait(int Ms);

}  // namespace quavexbench
