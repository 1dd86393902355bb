// SPDX-License-Identifier: LGPL-2.1-or-later
#include "QuavexbenchWindow.h"

#include <string>

#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTimer>

#include "AudioBackend.h"

namespace quavexbench {

namespace {

// Where the panel and Button1 keep their distance to the right and bottom edges (anchors).
constexpr int kPanelLeft = 22, kPanelTop = 32, kPanelRightGap = 23, kPanelBottomGap = 46;
constexpr int kButton1Left = 22, kButton1BottomGap = 16;
constexpr int kButtonWidth = 75, kButtonHeight = 25;
// A caption keeps this many pixels free on either side inside its button; the button font is
// made no smaller than kSmallestButtonFont to get there.
constexpr int kCaptionAir = 4, kSmallestButtonFont = 7;

// The parent given to the QPushButton constructor owns the button, so nothing here deletes it.
// Callers choose only the position; the size is shared, which FitButtonFont relies on when it
// picks one font for the whole row.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int x, int y) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, kButtonWidth, kButtonHeight);
    return button;
}

}  // namespace

const QString TForm1::kOpenFilter = QStringLiteral(
    "All Supported Audio files (*.mp3 *.mp2 *.mp1 *.mpa *.wav *.mod *.mo3 *.it *.xm *.s3m *.mtm *.umx)");
const QString TForm1::kSaveFilter = QStringLiteral("WAV PCM (*.wav)");
// Button3Click proposes this name in its dialog, and the tour uses it for the file it writes into
// its folder.
const QString TForm1::kSaveFileName = QStringLiteral("Selection.wav");

TPanel::TPanel(QWidget* Parent) : QFrame(Parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
}

// The base class draws the frame first; the caption then goes into contentsRect, which leaves the
// frame out. Caption is a plain field, so assigning it does not itself cause a repaint.
void TPanel::paintEvent(QPaintEvent* Event) {
    QFrame::paintEvent(Event);
    QPainter painter(this);
    painter.drawText(contentsRect(), Qt::AlignCenter, Caption);
}

void TPanel::resizeEvent(QResizeEvent* Event) {
    QFrame::resizeEvent(Event);
    // Calling an empty std::function throws, hence the test: the panel can be resized before a
    // handler is assigned.
    if (OnResize) OnResize();
}

// Builds and wires the widgets only. The library and the audio output are left to FormCreate, so
// the buttons exist before there is anything to drive.
TForm1::TForm1(TDemoDialogs dialogs, QWidget* Parent) : QWidget(Parent), Dialogs(std::move(dialogs)) {
    setWindowTitle(QStringLiteral("Form1"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);
    // The children do not exist yet, and resizeEvent uses Panel1 and Button1. This works because
    // Qt holds back the resize event of a widget that is not visible until it is about to be
    // shown.
    resize(kClientWidth, kClientHeight);

    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->Caption = QStringLiteral("Panel1");
    // This is the size resizeEvent computes for the initial client area: 728 - 22 - 23 = 683 wide
    // and 341 - 32 - 46 = 263 high. Change the gaps or the client size and these literals must
    // follow.
    Panel1->setGeometry(kPanelLeft, kPanelTop, 683, 263);
    Button1 = MakeButton(this, "Button1", QStringLiteral("Button1"), kButton1Left, 300);
    Button2 = MakeButton(this, "Button2", QStringLiteral("GetSelection"), 22, 4);
    Button3 = MakeButton(this, "Button3", QStringLiteral("Save selection"), 98, 4);
    Button4 = MakeButton(this, "Button4", QStringLiteral("Zoom"), 174, 4);
    Button5 = MakeButton(this, "Button5", QStringLiteral("Show all"), 250, 4);
    Button6 = MakeButton(this, "Button6", QStringLiteral("Select all"), 326, 4);
    ButtonPlay = MakeButton(this, "ButtonPlay", QStringLiteral("Play all"), 402, 4);
    Button8 = MakeButton(this, "Button8", QStringLiteral("Play selection"), 478, 4);
    ButtonPause = MakeButton(this, "ButtonPause", QStringLiteral("Pause"), 554, 4);
    ButtonAddSubsong = MakeButton(this, "ButtonAddSubsong", QStringLiteral("Add Subsong"), 630, 4);
    // Must come after the last MakeButton call, because Buttons() reads all ten pointers.
    FitButtonFont();
    Timer1 = new QTimer(this);
    // About 30 frames a second. The timer is only configured here; FormCreate starts it once the
    // library is bound.
    Timer1->setInterval(33);

    Panel1->OnResize = [this] { Panel1Resize(); };
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    connect(ButtonPlay, &QPushButton::clicked, this, [this] { ButtonPlayClick(); });
    connect(Button8, &QPushButton::clicked, this, [this] { Button8Click(); });
    connect(ButtonPause, &QPushButton::clicked, this, [this] { ButtonPauseClick(); });
    connect(ButtonAddSubsong, &QPushButton::clicked, this, [this] { ButtonAddSubsongClick(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

// The child widgets are deleted later, by the QWidget base destructor, so Timer1 and Panel1 are
// still valid while FormDestroy runs.
TForm1::~TForm1() { FormDestroy(); }

void TForm1::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // Panel1 is anchored on all four sides, Button1 to the left and bottom.
    Panel1->setGeometry(kPanelLeft, kPanelTop, std::max(0, width() - kPanelLeft - kPanelRightGap),
                        std::max(0, height() - kPanelTop - kPanelBottomGap));
    // In a window 400 pixels high the button's top lands at 400 - 16 - 25 = 359.
    Button1->move(kButton1Left, height() - kButton1BottomGap - kButtonHeight);
}

std::vector<QPushButton*> TForm1::Buttons() const {
    return {Button1, Button2, Button3, Button4, Button5, Button6, ButtonPlay, Button8, ButtonPause, ButtonAddSubsong};
}

void TForm1::EnableButtons(bool Enabled) {
    for (QPushButton* b : Buttons()) b->setEnabled(Enabled);
}

// "MS Sans Serif" is seldom installed, and the font that stands in for it is wider: at 11 pixels
// "Save selection" is cut at both ends of its 75-pixel button. The buttons keep their size; their
// font shrinks a pixel at a time until every caption fits inside the button's frame with
// kCaptionAir to spare on either side.
void TForm1::FitButtonFont() {
    QFont buttonFont = font();
    // Begins at the 11 pixels set in the constructor and goes down, so the first size that fits is
    // also the largest. If none fits, the loop ends with the font at kSmallestButtonFont.
    for (int pixels = buttonFont.pixelSize(); pixels >= kSmallestButtonFont; --pixels) {
        buttonFont.setPixelSize(pixels);
        const QFontMetrics metrics(buttonFont);
        bool fits = true;
        for (QPushButton* b : Buttons()) {
            QStyleOptionButton option;
            option.initFrom(b);
            // The style is asked for the room inside the frame, since frame widths differ between
            // styles. With 69 pixels of room, a caption may be at most 69 - 8 = 61 pixels wide.
            const int room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b).width();
            fits = fits && metrics.horizontalAdvance(b->text()) + 2 * kCaptionAir <= room;
        }
        if (fits) break;
    }
    for (QPushButton* b : Buttons()) b->setFont(buttonFont);
}

// A library that fails to load is reported but does not end the program; only the wrong audio
// version returns false. A missing output device falls back to the no-sound one.
bool TForm1::FormCreate() {
    if (!Library.Load(LibraryFile.c_str())) {
        // Nothing may call a function that is not there: the buttons stay off and the timer idle.
        EnableButtons(false);
        Dialogs.Message(this, TBoxKind::Error,
                        QStringLiteral("The display library could not be used (%1).\nThe buttons are disabled.")
                            .arg(QString::fromStdString(Library.Error())));
    }
    // The upper 16 bits hold major and minor version, so 0x02040F00 gives 0x0204 and passes; the
    // lower bits are ignored.
    if ((audio::GetVersion() >> 16) != 0x0204) {
        Dialogs.Message(this, TBoxKind::Error, QStringLiteral("BASS version 2.4 was not loaded!"));
        return false;
    }
    if (audio::Init(audio::AUDIO_DEVICE_DEFAULT)) {
        audioStarted_ = true;
    } else {
        Dialogs.Message(this, TBoxKind::Error, QStringLiteral("Cannot start default audio device!"));
        // Go on without sound: channels of the no-sound device play against the clock, so the
        // cursor still moves.
        audioStarted_ = audio::Init(audio::AUDIO_DEVICE_NOSOUND);
    }
    // Ticks may begin before a file is open; Timer1Timer skips them while Handle is null.
    if (Library.Loaded()) Timer1->start();
    return true;
}

// The order matters. The timer stops first so that no render meets a freed handle, the slot is
// closed before Quavex_Free because that does not close it, the audio engine goes after the
// component whose channel it plays, and the module goes last because unloading clears the function
// pointers.
void TForm1::FormDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    Timer1->stop();
    if (Library.Loaded() && Handle) {
        Q().Quavex_Close(Handle, 0);
        Q().Quavex_Free(Handle);
    }
    Handle = nullptr;
    if (audioStarted_) {
        audio::Stop();
        audio::Free();
        audioStarted_ = false;
    }
    Library.Unload();
}

// True means that a component was made, not that the file could be read: decoding goes on after
// the return, and an unreadable file shows up as a stream length that stays 0. Each call replaces
// the component, so view, selection and settings start afresh.
bool TForm1::OpenFile(const QString& FileName) {
    if (!Library.Loaded()) return false;
    if (Handle) {
        Q().Quavex_Close(Handle, 0);
        Q().Quavex_Free(Handle);
        Handle = nullptr;
    }
    Handle = Q().Quavex_Create(static_cast<QuavexWindow>(Panel1->winId()));
    if (!Handle) return false;
    TQuavexSettings settings{};
    // Quavex_SetSettings applies every field, so the record is filled with the current values
    // before one is changed. Passing the zeroed record instead would switch off the defaults.
    Q().Quavex_GetSettings(Handle, &settings);
    settings.WriteSESC = QUAVEX_TRUE;
    Q().Quavex_SetSettings(Handle, &settings);
    // The local string keeps the UTF-16 buffer alive during the call; the library makes its own
    // copy.
    const std::u16string name = FileName.toStdU16String();
    Q().Quavex_Open(Handle, reinterpret_cast<QuavexText>(name.c_str()), 0, QUAVEX_STREAM_PRESCAN);
    Q().Quavex_SetActiveIndex(Handle, 0);
    return true;
}

void TForm1::Button1Click() {
    const QString file = Dialogs.OpenFile(this, kOpenFilter);
    // A cancelled dialog gives an empty name and leaves the current component as it is.
    if (!file.isEmpty()) OpenFile(file);
}

void TForm1::Button2Click() {
    if (!Library.Loaded()) return;
    // Before any file is opened Handle is null, the library refuses the call, and these zeros are
    // what the box shows.
    int64_t start = 0, end = 0;
    Q().Quavex_GetSelectionPosition(Handle, 0, &start, &end);
    const int64_t length = Q().Quavex_GetStreamLength(Handle, 0);
    Dialogs.Message(this, TBoxKind::Information,
                    QStringLiteral("Selection: %1-%2\r\nLength: %3").arg(start).arg(end).arg(length));
}

void TForm1::Button3Click() {
    if (!Library.Loaded()) return;
    const QString file = Dialogs.SaveFile(this, kSaveFileName, kSaveFilter);
    if (file.isEmpty()) return;
    int64_t start = 0, end = 0;
    // Read after the dialog has closed, so the range saved is the one selected at that moment.
    // Both positions are byte offsets in the decoded stream.
    Q().Quavex_GetSelectionPosition(Handle, 0, &start, &end);
    const std::u16string name = file.toStdU16String();
    Q().Quavex_StreamSaveWAV(Handle, reinterpret_cast<QuavexText>(name.c_str()), start, end);
}

void TForm1::Button4Click() {
    // Only the binding is tested here, as in the other button handlers: an unbound function
    // pointer must not be called, whereas a null Handle is turned down by the library itself.
    if (Library.Loaded()) Q().Quavex_Zoom(Handle);
}

void TForm1::Button5Click() {
    if (Library.Loaded()) Q().Quavex_ShowAll(Handle);
}

void TForm1::Button6Click() {
    if (Library.Loaded()) Q().Quavex_SelectAll(Handle);
}

void TForm1::ButtonPlayClick() {
    // Plays from byte 0 with a fade-in. The end position of 0 does not limit playback, as the
    // library treats it as informational.
    if (Library.Loaded()) Q().Quavex_Play(Handle, 0, 0, 0, QUAVEX_TRUE);
}

void TForm1::Button8Click() {
    if (Library.Loaded()) Q().Quavex_PlaySelection(Handle);
}

void TForm1::ButtonPauseClick() {
    // Works as a toggle: a second click resumes.
    if (Library.Loaded()) Q().Quavex_Pause(Handle, 0);
}

// The subsong starts at the selection's start, so nothing is added while the selection begins at
// byte 0, as it does just after opening.
void TForm1::ButtonAddSubsongClick() {
    if (Library.Loaded())
        Q().Quavex_AddSubsong(Handle, 0, reinterpret_cast<QuavexText>(u"Artist"),
                              reinterpret_cast<QuavexText>(u"Title"), reinterpret_cast<QuavexText>(u"Album"));
}

void TForm1::Panel1Resize() {
    if (Library.Loaded() && Handle) Q().Quavex_ReAlign(Handle, static_cast<QuavexWindow>(Panel1->winId()));
}

void TForm1::Timer1Timer() {
    // Besides drawing, this call takes in the worker thread's results, so a file being opened
    // becomes ready only while these ticks continue.
    if (Library.Loaded() && Handle) Q().Quavex_Render(Handle, 0);
}

}  // namespace quavexbench
