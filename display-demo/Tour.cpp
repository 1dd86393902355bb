// SPDX-License-Identifier: LGPL-2.1-or-later
#include "Tour.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "AudioBackend.h"
#include "QuavexbenchWindow.h"

namespace quavexbench {

namespace {

// The condition is tested before the deadline, so it gets a last look after the final pause.
// Pausing through Wait keeps the event loop running, which lets the form's render timer bring in
// the result being waited for.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        Wait(20);
    }
    return true;
}

// The display draws into a native OpenGL window inside the panel; pointer events go there.
QWindow* SurfaceAt(TForm1& form, QPoint panelPoint) {
    const QPoint global = form.Panel1->mapToGlobal(panelPoint);
    for (QWindow* w : QGuiApplication::allWindows()) {
        // Top-level windows are passed over, leaving visible OpenGL windows embedded in another
        // window.
        if (w->surfaceType() != QSurface::OpenGLSurface || !w->isVisible() || w->isTopLevel()) continue;
        const QPoint local = w->mapFromGlobal(global);
        if (QRect(QPoint(0, 0), w->size()).contains(local)) return w;
    }
    return nullptr;
}

// Sends a press and a release at a point given in panel coordinates; false when neither a surface
// nor a child widget lies there. sendEvent delivers synchronously, so the events can live on the
// stack and have been handled when this returns.
bool Press(TForm1& form, QPoint panelPoint, Qt::MouseButton button) {
    const QPointF global = form.Panel1->mapToGlobal(QPointF(panelPoint));
    QWindow* surface = SurfaceAt(form, panelPoint);
    if (!surface) {
        // No drawing surface (yet): the widget under the point takes the press.
        QWidget* widget = form.Panel1->childAt(panelPoint);
        if (!widget) return false;
        const QPointF local = widget->mapFromGlobal(global);
        QMouseEvent down(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &down);
        // The buttons argument describes the state after the event, hence NoButton for a release.
        QMouseEvent up(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &up);
        return true;
    }
    const QPointF local = surface->mapFromGlobal(global);
    QMouseEvent down(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &up);
    return true;
}

// Why File cannot be shown, or nothing when it can: the system's reason when it cannot be opened
// or is not a regular file (a folder, a FIFO, a device), else whether the audio engine decodes it.
// The display itself shows such a file as an empty stream, which the tour would wait for in vain.
std::string Unshowable(const QString& File) {
    const QByteArray path = QFile::encodeName(File);
    // Without O_NONBLOCK, opening a FIFO that has no writer would block before fstat could
    // identify it.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    // Saved at once because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (!statted) return std::strerror(error);
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    const std::u16string name = File.toStdU16String();
    // A trial opening in decode mode, which plays nothing. Sampled audio is tried first, then
    // tracker music; whichever handle is obtained is freed again, and the empty string returned
    // means the file can be shown.
    if (const uint32_t stream = audio::StreamCreateFile(false, name.c_str(), 0, 0, audio::AUDIO_UNICODE | audio::AUDIO_STREAM_DECODE)) {
        audio::StreamFree(stream);
        return {};
    }
    if (const uint32_t music = audio::MusicLoad(false, name.c_str(), 0, 0, audio::AUDIO_UNICODE | audio::AUDIO_STREAM_DECODE, 0)) {
        audio::MusicFree(music);
        return {};
    }
    const int code = audio::ErrorGetCode();
    if (code == audio::AUDIO_ERROR_FORMAT) return "not an audio file the engine decodes";
    return "the audio engine cannot open it (error " + std::to_string(code) + ")";
}

}  // namespace

// Runs a nested event loop, so timers, painting and input continue during the pause and handlers
// may run before it returns.
void Wait(int Ms) {
    QEventLoop loop;
    QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The order must match the step calls in RunTour, which take the names by position: eight names
// for eight steps.
QStringList TourShotNames() {
    return {QStringLiteral("01-open.png"),          QStringLiteral("02-waveform.png"),
            QStringLiteral("03-select.png"),        QStringLiteral("04-zoom.png"),
            QStringLiteral("05-play-selection.png"), QStringLiteral("06-show-all.png"),
            QStringLiteral("07-add-subsong.png"),   QStringLiteral("08-save-wav.png")};
}

// A failed step is recorded and the tour goes on. Only an unloaded library, a folder that cannot
// be made or a file that cannot be shown ends it early.
int RunTour(TForm1& Form, const QString& Dir, const QString& File) {
    const QStringList shots = TourShotNames();
    const auto& q = Form.Library.Functions();
    int status = 0;
    int shot = 0;
    auto step = [&](const char* what, bool ok) {
        // Gives the window time to repaint before it is captured.
        Wait(150);
        const QString path = QDir(Dir).filePath(shots[shot++]);
        QScreen* screen = Form.screen();
        // Captured from the screen, so that the native OpenGL child window is in the picture too.
        const bool saved = screen && screen->grabWindow(Form.winId()).save(path);
        std::printf("tour: %-22s %s  -> %s\n", what, ok ? "ok" : "FAILED", qPrintable(path));
        std::fflush(stdout);
        // Either a failed action or an unsaved picture sets the exit status to 1, and later
        // successes do not reset it.
        if (!ok || !saved) status = 1;
    };
    if (!Form.Library.Loaded()) {
        std::fprintf(stderr, "tour: the display library is not loaded: %s\n", Form.Library.Error().c_str());
        return 1;
    }
    if (!QDir().mkpath(Dir)) {
        std::fprintf(stderr, "tour: cannot make the folder %s\n", qPrintable(Dir));
        return 1;
    }

    // A file that cannot be shown ends the tour at once, with the reason.
    const std::string problem = Unshowable(File);
    if (!problem.empty()) {
        std::printf("tour: cannot show %s: %s\n", qPrintable(File), problem.c_str());
        step("open", false);
        return status;
    }
    step("open", Form.OpenFile(File));
    // OpenFile returns before the waveform is computed; a positive length marks the slot as ready.
    // The limit is two minutes.
    const bool shown = WaitUntil([&] { return q.Quavex_GetStreamLength(Form.Handle, 0) > 0; }, 120000);
    Wait(1200);  // the start-up turn of the waveform
    step("waveform", shown);

    const int w = Form.Panel1->width(), h = Form.Panel1->height();
    // The left button sets the selection start and the right one its end. In a panel of 683 by 263
    // the points are (170, 131) and (409, 131). The right press is not sent if the left one found
    // no target.
    bool pressed = Press(Form, QPoint(w / 4, h / 2), Qt::LeftButton) && Press(Form, QPoint(w * 3 / 5, h / 2), Qt::RightButton);
    int64_t start = 0, end = 0;
    q.Quavex_GetSelectionPosition(Form.Handle, 0, &start, &end);
    const int64_t length = q.Quavex_GetStreamLength(Form.Handle, 0);
    std::printf("tour: selection %lld-%lld of %lld bytes\n", static_cast<long long>(start),
                static_cast<long long>(end), static_cast<long long>(length));
    // A freshly opened stream is selected whole, from 0 to its length, so the strict comparisons
    // show that both ends have moved.
    step("select a range", pressed && start > 0 && end > start && end < length);

    // click() runs the same handler as a user's click and returns after it. The handler reports no
    // result, so this step is always marked ok.
    Form.Button4->click();
    Wait(900);
    step("zoom", true);

    Form.Button8->click();
    Wait(1500);
    step("play the selection", q.Quavex_GetBASSChannel(Form.Handle, 0) != 0);

    Form.Button5->click();
    Wait(900);
    step("show all", true);

    // Relies on the earlier range selection: with a start above 0 the library has a position at
    // which to add the subsong.
    Form.ButtonAddSubsong->click();
    Wait(300);
    step("add a subsong", true);

    const QString wav = QDir(Dir).filePath(TForm1::kSaveFileName);
    // A file left from an earlier run would otherwise satisfy the size check below.
    QFile::remove(wav);
    auto saveDialog = Form.Dialogs.SaveFile;
    // Button3Click then follows its usual path with this name in place of a dialog. The lambda
    // refers to the local wav, so the former callback is put back right after the click.
    Form.Dialogs.SaveFile = [&](QWidget*, const QString&, const QString&) { return wav; };
    Form.Button3->click();
    Form.Dialogs.SaveFile = saveDialog;
    std::printf("tour: %s, %lld bytes\n", qPrintable(wav), static_cast<long long>(QFileInfo(wav).size()));
    // A plain PCM WAV header takes 44 bytes, so a larger file holds samples as well.
    step("save the selection", QFileInfo(wav).size() > 44);

    Form.ButtonPause->click();
    return status;
}

}  // namespace quavexbench
