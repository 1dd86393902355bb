// SPDX-License-Identifier: LGPL-2.1-or-later
// Quavexbench: drives the waveform display library from a row of buttons.
//
//   quavexbench                   the window; Button1 asks for a file to open
//   quavexbench FILE              opens FILE at start, as Button1 would
//   quavexbench --tour DIR FILE   a scripted visit with a screenshot after each step, then exits
//   quavexbench --first-frame FILE
//                                 opens FILE, prints "first-frame" once the waveform has been
//                                 presented, and exits (used by the start-up benchmark)
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QTimer>

#include "Tour.h"
#include "QuavexbenchWindow.h"

using namespace quavexbench;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: quavexbench [FILE] | --tour DIR FILE | --first-frame FILE\n");
    return 2;
}

// Boxes become lines on stderr where nobody is there to close them.
TDemoDialogs UnattendedDialogs() {
    TDemoDialogs d;
    d.Message = [](QWidget*, TBoxKind kind, const QString& text) {
        std::fprintf(stderr, "quavexbench: %s%s\n", kind == TBoxKind::Error ? "error: " : "", qPrintable(text));
    };
    d.OpenFile = [](QWidget*, const QString&) { return QString(); };
    d.SaveFile = [](QWidget*, const QString&, const QString&) { return QString(); };
    return d;
}

}  // namespace

constexpr char kHelp[] =
    "Usage: quavexbench [FILE]\n"
    "  or:  quavexbench --tour DIR FILE\n"
    "  or:  quavexbench --first-frame FILE\n"
    "Show an audio file on the Quavex waveform display; select, zoom, play and save parts of it.\n"
    "\n"
    "Options:\n"
    "  FILE                    open FILE at start, as the Open button would\n"
    "  --tour DIR FILE         open FILE, visit every button with a screenshot (PNG) in DIR\n"
    "                          after each step, and exit\n"
    "  --first-frame FILE      open FILE, print \"first-frame\" once its waveform is shown,\n"
    "                          and exit\n"
    "  --help                  show this help and exit\n"
    "  --version               show the version and exit\n";

int main(int argc, char** argv) {
    // --help and --version are answered before the application starts: they need no display.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return std::fputs(kHelp, stdout) < 0;
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        return std::printf("quavexbench %s\n", QUAVEX_VERSION) < 0;
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    enum class Mode { Window, Tour, FirstFrame } mode = Mode::Window;
    QString file, dir;
    if (args.size() == 3 && args[0] == QLatin1String("--tour")) {
        mode = Mode::Tour;
        dir = args[1];
        file = args[2];
    } else if (args.size() == 2 && args[0] == QLatin1String("--first-frame")) {
        mode = Mode::FirstFrame;
        file = args[1];
    } else if (args.size() == 1 && !args[0].startsWith(QLatin1String("--"))) {
        file = args[0];
    } else if (!args.isEmpty()) {
        return Usage();
    }

    TForm1 form(mode == Mode::Window ? InteractiveDialogs() : UnattendedDialogs());
    if (!form.FormCreate()) return 1;
    form.show();

    int status = 0;
    switch (mode) {
    case Mode::Window:
        if (!file.isEmpty()) QTimer::singleShot(0, &form, [&] { form.OpenFile(file); });
        return app.exec();
    case Mode::Tour:
        QTimer::singleShot(0, &form, [&] {
            status = RunTour(form, dir, file);
            app.exit(status);
        });
        app.exec();
        return status;
    case Mode::FirstFrame: {
        QTimer poll;
        QTimer::singleShot(0, &form, [&] {
            if (!form.OpenFile(file)) app.exit(1);
            poll.start(1);
        });
        QObject::connect(&poll, &QTimer::timeout, &form, [&] {
            if (form.Library.Functions().Quavex_GetStreamLength(form.Handle, 0) > 0) {
                std::printf("first-frame\n");
                std::fflush(stdout);
                poll.stop();
                app.exit(0);
            }
        });
        return app.exec();
    }
    }
    return status;
}
