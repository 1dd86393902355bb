// SPDX-License-Identifier: LGPL-2.1-or-later
// Quavexbench driven as a person uses it: its window loads the real libQuavexLibrary.so; each
// function pointer it bound is wrapped so that the test sees the calls every button makes, while
// the calls still reach the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include "AudioBackend.h"
#include "DemoSupport.h"
#include "Tour.h"
#include "QuavexbenchWindow.h"

namespace quavextest {
namespace {

using quavexbench::TBoxKind;
using quavexbench::TForm1;
using quavexbench::TQuavexFunctions;

// What the wrapped functions saw.
struct CallLog {
    // Holds the names in the order of the calls. The wrappers append to it and Take empties it.
    std::vector<std::string> names;
    // The unwrapped pointers. The tests also call through them directly when a query of their own
    // must not show up in names.
    TQuavexFunctions real;
    int32_t writeSESC = 0;
    // Starts at -1 because 0 is a value the demo passes: a recorded 0 proves that Quavex_Play was
    // called.
    int64_t playStart = -1, playEnd = -1;
    QuavexBool playFadeIn = 0;
    std::u16string subsongArtist, subsongTitle, subsongAlbum, savedName;
};
// The wrappers are lambdas without captures, so they can reach their record only through something
// global. There is one log per process, and WrapAll resets it for each test that starts the
// window.
CallLog& Log() {
    static CallLog log;
    return log;
}

// A null pointer gives an empty string. Otherwise the text is read as UTF-16 up to its terminating
// zero and copied, so the record does not depend on the caller's buffer after the call.
std::u16string Text(QuavexText t) { return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u""; }

// Assigns to f.NAME, so a table called f must be in scope. The lambda captures nothing and
// therefore converts to a plain function pointer; its parameter types are deduced from the member
// it is assigned to. The name is logged before the call is passed on, so nested calls would appear
// after their caller.
#define QUAVEX_WRAP(NAME)                      \
    f.NAME = [](auto... a) {                   \
        Log().names.push_back(#NAME);          \
        return Log().real.NAME(a...);          \
    }

// Replaces every listed pointer in the table the window calls through. It must run once per
// freshly bound table: on a table already wrapped, real would hold the wrappers themselves and
// each call would recurse without end.
void WrapAll(TQuavexFunctions& f) {
    Log() = CallLog{};
    // The copy has to be taken before the first pointer below is replaced, since the wrappers
    // forward to it.
    Log().real = f;
    QUAVEX_WRAP(Quavex_Create);
    QUAVEX_WRAP(Quavex_Open);
    QUAVEX_WRAP(Quavex_Render);
    QUAVEX_WRAP(Quavex_Free);
    QUAVEX_WRAP(Quavex_Close);
    // Written out instead of using the macro because the test needs an argument as well as the
    // name. A null settings pointer is recorded as 0 and still passed on.
    f.Quavex_SetSettings = [](TQuavexHandle h, const TQuavexSettings* s) {
        Log().names.push_back("Quavex_SetSettings");
        Log().writeSESC = s ? s->WriteSESC : 0;
        return Log().real.Quavex_SetSettings(h, s);
    };
    QUAVEX_WRAP(Quavex_GetSettings);
    QUAVEX_WRAP(Quavex_GetSelectionPosition);
    f.Quavex_StreamSaveWAV = [](TQuavexHandle h, QuavexText name, int64_t s, int64_t e) {
        Log().names.push_back("Quavex_StreamSaveWAV");
        Log().savedName = Text(name);
        return Log().real.Quavex_StreamSaveWAV(h, name, s, e);
    };
    QUAVEX_WRAP(Quavex_StreamSaveWAV32);
    QUAVEX_WRAP(Quavex_Clear);
    QUAVEX_WRAP(Quavex_Zoom);
    QUAVEX_WRAP(Quavex_ShowAll);
    QUAVEX_WRAP(Quavex_SelectAll);
    QUAVEX_WRAP(Quavex_PlaySelection);
    QUAVEX_WRAP(Quavex_GetStreamLength);
    QUAVEX_WRAP(Quavex_ReAlign);
    QUAVEX_WRAP(Quavex_GetProgress);
    // Keeps the range and the fade flag, which tell "Play all" apart from other ways of starting
    // playback.
    f.Quavex_Play = [](TQuavexHandle h, int32_t i, int64_t s, int64_t e, QuavexBool fade) {
        Log().names.push_back("Quavex_Play");
        Log().playStart = s;
        Log().playEnd = e;
        Log().playFadeIn = fade;
        return Log().real.Quavex_Play(h, i, s, e, fade);
    };
    QUAVEX_WRAP(Quavex_Pause);
    QUAVEX_WRAP(Quavex_GetBASSChannel);
    f.Quavex_AddSubsong = [](TQuavexHandle h, int32_t i, QuavexText artist, QuavexText title, QuavexText album) {
        Log().names.push_back("Quavex_AddSubsong");
        Log().subsongArtist = Text(artist);
        Log().subsongTitle = Text(title);
        Log().subsongAlbum = Text(album);
        return Log().real.Quavex_AddSubsong(h, i, artist, title, album);
    };
    QUAVEX_WRAP(Quavex_SetActiveIndex);
}

// The calls since the last Take, without the timer's renders.
std::vector<std::string> Take() {
    // How many renders the timer makes depends on how long a step took, so they are dropped to let
    // tests compare the rest exactly.
    std::vector<std::string> calls;
    for (const std::string& n : Log().names)
        if (n != "Quavex_Render") calls.push_back(n);
    // Clears the renders too, so a test that wants to count them has to look at Log().names before
    // calling Take.
    Log().names.clear();
    return calls;
}

using Calls = std::vector<std::string>;

// Pixels of the up colour of the waveform (0x00BB00: green) inside Rect of Image.
int GreenPixels(const QImage& image, const QRect& rect) {
    // QRect's right and bottom are the last pixels inside it, hence the <= in both loops: a
    // rectangle at x 22 with width 683 covers 22 to 704.
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Green has to stand out from both other channels. 0x00BB00 has green 187 against 0
            // and 0 and counts, as do darker shades of it down to 61; white fails because 255 is
            // not above 255 + 40.
            if (c.green() > 60 && c.green() > c.red() + 40 && c.green() > c.blue() + 40) ++count;
        }
    return count;
}

// Gives each test a new window whose dialogs are replaced by lambdas, so no modal box waits for a
// person. A test calls Start first, then OpenSample if it needs a stream, and clicks from there.
class DemoFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs the application object before the first widget is constructed.
        App();
        quavexbench::TDemoDialogs dialogs;
        dialogs.Message = [this](QWidget*, TBoxKind kind, const QString& text) { boxes.push_back({kind, text}); };
        dialogs.OpenFile = [this](QWidget*, const QString& filter) {
            // The answer is whatever the test put into fileToOpen before the click; the filter is
            // kept for checking.
            openFilter = filter;
            return fileToOpen;
        };
        dialogs.SaveFile = [this](QWidget*, const QString& name, const QString& filter) {
            saveProposal = name;
            saveFilter = filter;
            return fileToSave;
        };
        form = std::make_unique<TForm1>(dialogs);
    }
    // The dialog lambdas point into this fixture, so the window goes while the members they write
    // to still exist.
    void TearDown() override { form.reset(); }

    // FormCreate, the pointers wrapped, the window shown.
    void Start() {
        ASSERT_TRUE(form->FormCreate());
        ASSERT_TRUE(form->Library.Loaded()) << form->Library.Error();
        // Comes after FormCreate because the pointers must be bound before they can be copied and
        // replaced. Calls made inside FormCreate are therefore not in the log, while those caused
        // by showing the window are.
        WrapAll(form->Library.MutableFunctions());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void OpenSample(double seconds = 3.0) {
        // Has to be set before the click, since the dialog lambda reads it while the click is
        // being handled.
        fileToOpen = QString::fromStdString(MakeWav(dir, "song.wav", 44100, 2, seconds, "pluck 220 pluck 330"));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        ASSERT_NE(form->Handle, nullptr);
        // The length stays 0 until the stream is ready. The loop asks for it through the real
        // pointer, which keeps the polling out of the log, and qWait runs the event loop so that
        // the window's timer goes on rendering. It gives up after 60 seconds.
        QElapsedTimer timer;
        timer.start();
        while (Log().real.Quavex_GetStreamLength(form->Handle, 0) == 0 && timer.elapsed() < 60000) QTest::qWait(20);
        ASSERT_GT(Log().real.Quavex_GetStreamLength(form->Handle, 0), 0);
    }
    void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    struct Box { TBoxKind kind; QString text; };
    std::vector<Box> boxes;
    // fileToOpen and fileToSave are the answers a test prepares; the other three record what the
    // window handed to the dialogs.
    QString fileToOpen, fileToSave, openFilter, saveProposal, saveFilter;
    TempDir dir;
    std::unique_ptr<TForm1> form;
};

TEST_F(DemoFixture, WindowControlsAsLaidOut) {
    EXPECT_EQ(form->windowTitle(), "Form1");
    EXPECT_EQ(form->size(), QSize(728, 341));
    EXPECT_EQ(form->font().pixelSize(), 11);
    EXPECT_EQ(form->Panel1->geometry(), QRect(22, 32, 683, 263));
    EXPECT_EQ(form->Panel1->Caption, "Panel1");
    // The top row steps by 76 pixels: 75 for a button and 1 for the gap. Its last button ends at
    // 630 + 75 = 705, the panel's right edge at 22 + 683. Button1 sits 5 below the panel: 32 + 263
    // + 5 = 300.
    struct Control { QPushButton* button; QRect place; const char* caption; };
    const Control table[] = {
        {form->Button1, {22, 300, 75, 25}, "Button1"},
        {form->Button2, {22, 4, 75, 25}, "GetSelection"},
        {form->Button3, {98, 4, 75, 25}, "Save selection"},
        {form->Button4, {174, 4, 75, 25}, "Zoom"},
        {form->Button5, {250, 4, 75, 25}, "Show all"},
        {form->Button6, {326, 4, 75, 25}, "Select all"},
        {form->ButtonPlay, {402, 4, 75, 25}, "Play all"},
        {form->Button8, {478, 4, 75, 25}, "Play selection"},
        {form->ButtonPause, {554, 4, 75, 25}, "Pause"},
        {form->ButtonAddSubsong, {630, 4, 75, 25}, "Add Subsong"},
    };
    for (const Control& c : table) {
        EXPECT_EQ(c.button->geometry(), c.place) << c.caption;
        EXPECT_EQ(c.button->text(), c.caption);
        // The caption fits inside the button's frame with room to spare on both sides, in the font
        // that stands in for "MS Sans Serif" here, and all buttons share one font.
        QStyleOptionButton option;
        option.initFrom(c.button);
        // The style reports the area left for the caption inside the frame, so the check follows
        // whatever style the test runs with.
        const QRect room = c.button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, c.button);
        // The 8 pixels are for both sides together, 4 each for a centred caption.
        EXPECT_LE(QFontMetrics(c.button->font()).horizontalAdvance(c.caption) + 8, room.width()) << c.caption;
        EXPECT_EQ(c.button->font(), form->Button3->font()) << c.caption;
    }
    EXPECT_GE(form->Button3->font().pixelSize(), 7);
    EXPECT_EQ(form->Timer1->interval(), 33);
    EXPECT_EQ(TForm1::kSaveFileName, "Selection.wav");
    EXPECT_TRUE(TForm1::kOpenFilter.startsWith("All Supported Audio files ("));
    for (const char* ext : {"*.mp3", "*.mp2", "*.mp1", "*.mpa", "*.wav", "*.mod", "*.mo3", "*.it", "*.xm", "*.s3m",
                            "*.mtm", "*.umx"})
        EXPECT_TRUE(TForm1::kOpenFilter.contains(ext)) << ext;
    EXPECT_EQ(TForm1::kSaveFilter, "WAV PCM (*.wav)");
}

TEST_F(DemoFixture, FormCreateBindsTheLibraryAndFallsBackToTheNoSoundDevice) {
    Start();
    EXPECT_TRUE(form->Timer1->isActive());
    // This machine has no sound hardware: the box says so and the demo goes on without sound.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, TBoxKind::Error);
    EXPECT_EQ(boxes[0].text, "Cannot start default audio device!");
    for (QPushButton* b : {form->Button1, form->Button2, form->ButtonPause}) EXPECT_TRUE(b->isEnabled());
}

TEST_F(DemoFixture, MissingLibraryOrFunctionDisablesTheButtons) {
    struct Case { const char* file; const char* named; };
    // The two cases fail at different stages: in the first the message names the file, in the
    // second it names a function the given library does not offer.
    for (const Case& c : {Case{"libQuavexNoSuchLibrary.so", "libQuavexNoSuchLibrary.so"},
                          Case{"libquavexaudio.so", "Quavex_Create"}}) {
        SCOPED_TRACE(c.file);
        // Both cases share the vector, and boxes[0] below must belong to the current one.
        boxes.clear();
        // The open and save dialogs are left empty because no step of this test reaches them.
        form = std::make_unique<TForm1>(quavexbench::TDemoDialogs{
            [this](QWidget*, TBoxKind kind, const QString& text) { boxes.push_back({kind, text}); }, {}, {}});
        // Must be set before FormCreate, which loads the library.
        form->LibraryFile = c.file;
        // A library that cannot be used does not make FormCreate fail; the window stays, with its
        // buttons disabled.
        ASSERT_TRUE(form->FormCreate());
        EXPECT_FALSE(form->Library.Loaded());
        ASSERT_GE(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.contains(c.named)) << boxes[0].text.toStdString();
        for (QPushButton* b : {form->Button1, form->Button2, form->Button3, form->Button4, form->Button5,
                               form->Button6, form->ButtonPlay, form->Button8, form->ButtonPause,
                               form->ButtonAddSubsong})
            EXPECT_FALSE(b->isEnabled());
        EXPECT_FALSE(form->Timer1->isActive());
        // Nothing calls through a missing pointer, also not opening from the command line.
        EXPECT_FALSE(form->OpenFile("x.mp3"));
        // The handlers are called directly because a disabled button would swallow the click
        // before its handler ran.
        form->Timer1Timer();
        form->Button2Click();
        form->FormDestroy();
    }
}

TEST_F(DemoFixture, EachButtonMakesItsCall) {
    Start();
    OpenSample();
    EXPECT_EQ(openFilter, TForm1::kOpenFilter);
    // The whole opening sequence in order. The length queries made by OpenSample are absent since
    // they bypass the wrappers.
    EXPECT_EQ(Take(), (Calls{"Quavex_Create", "Quavex_GetSettings", "Quavex_SetSettings", "Quavex_Open",
                             "Quavex_SetActiveIndex"}));
    EXPECT_EQ(Log().writeSESC, QUAVEX_TRUE);
    // 200 ms leaves room for about six ticks of 33 ms; asking for only two tolerates a slow
    // machine. The count has to come before the next Take, which discards the renders.
    QTest::qWait(200);
    EXPECT_GE(std::count(Log().names.begin(), Log().names.end(), "Quavex_Render"), 2) << "the 33 ms timer renders";

    Click(form->Button6);
    EXPECT_EQ(Take(), (Calls{"Quavex_SelectAll"}));
    // Removes the box about the audio device that Start produced, so that the next one is at index
    // 0.
    boxes.clear();
    Click(form->Button2);
    EXPECT_EQ(Take(), (Calls{"Quavex_GetSelectionPosition", "Quavex_GetStreamLength"}));
    // 44100 frames a second, 3 seconds, 4 bytes a frame (two channels of 16 bits): 529200 bytes.
    // Selection and length are both in bytes.
    const int64_t length = 44100 * 3 * 4;
    ASSERT_EQ(boxes.size(), 1u);
    // One arg call fills both places marked %1, as everything is selected: the selection ends at
    // 529200, which is also the length.
    EXPECT_EQ(boxes[0].text, QString("Selection: 0-%1\r\nLength: %1").arg(length));

    fileToSave = QString::fromStdString(dir.Path("saved.wav"));
    Click(form->Button3);
    EXPECT_EQ(Take(), (Calls{"Quavex_GetSelectionPosition", "Quavex_StreamSaveWAV"}));
    EXPECT_EQ(saveProposal, "Selection.wav");
    EXPECT_EQ(saveFilter, TForm1::kSaveFilter);
    EXPECT_EQ(Log().savedName, fileToSave.toStdU16String());
    // A 44 byte WAV header and the samples: 529244 bytes.
    EXPECT_EQ(ReadBytes(dir.Path("saved.wav")).size(), static_cast<size_t>(44 + length));
    // A cancelled save dialog saves nothing.
    fileToSave.clear();
    Click(form->Button3);
    // Not even the selection is queried, so the window asks for the file name first and stops
    // there when it gets none.
    EXPECT_EQ(Take(), Calls{});

    Click(form->Button4);
    EXPECT_EQ(Take(), (Calls{"Quavex_Zoom"}));
    Click(form->Button5);
    EXPECT_EQ(Take(), (Calls{"Quavex_ShowAll"}));
    Click(form->ButtonPlay);
    EXPECT_EQ(Take(), (Calls{"Quavex_Play"}));
    // Start and end are both 0 for "Play all"; the window passes no explicit end position.
    EXPECT_EQ(Log().playStart, 0);
    EXPECT_EQ(Log().playEnd, 0);
    EXPECT_EQ(Log().playFadeIn, QUAVEX_TRUE);
    Click(form->Button8);
    EXPECT_EQ(Take(), (Calls{"Quavex_PlaySelection"}));
    Click(form->ButtonPause);
    EXPECT_EQ(Take(), (Calls{"Quavex_Pause"}));
    Click(form->ButtonAddSubsong);
    EXPECT_EQ(Take(), (Calls{"Quavex_AddSubsong"}));
    EXPECT_EQ(Log().subsongArtist, u"Artist");
    EXPECT_EQ(Log().subsongTitle, u"Title");
    EXPECT_EQ(Log().subsongAlbum, u"Album");

    // Opening again replaces the component.
    Click(form->Button1);
    const Calls reopen = Take();
    // Only the first three calls matter here: the old slot is closed and its component freed
    // before a new one is created.
    ASSERT_GE(reopen.size(), 3u);
    EXPECT_EQ(reopen[0], "Quavex_Close");
    EXPECT_EQ(reopen[1], "Quavex_Free");
    EXPECT_EQ(reopen[2], "Quavex_Create");

    // Called by hand so that the calls can be checked while the window object still exists;
    // TearDown deletes it afterwards.
    form->FormDestroy();
    EXPECT_EQ(Take(), (Calls{"Quavex_Close", "Quavex_Free"}));
    EXPECT_FALSE(form->Library.Loaded());
}

TEST_F(DemoFixture, PausePressedTwiceReturnsToPlaying) {
    Start();
    OpenSample(5.0);
    // Asked through the real pointer, so the log stays as the window made it. The channel is then
    // watched through the audio engine itself, independent of what the display reports.
    const uint32_t channel = Log().real.Quavex_GetBASSChannel(form->Handle, 0);
    ASSERT_NE(channel, 0u);
    Click(form->ButtonPlay);
    EXPECT_EQ(audio::ChannelIsActive(channel), audio::AUDIO_ACTIVE_PLAYING);
    Click(form->ButtonPause);
    EXPECT_EQ(audio::ChannelIsActive(channel), audio::AUDIO_ACTIVE_PAUSED);
    // The same button resumes, so the state has to go from paused back to playing rather than stay
    // paused or stop.
    Click(form->ButtonPause);
    EXPECT_EQ(audio::ChannelIsActive(channel), audio::AUDIO_ACTIVE_PLAYING);
}

TEST_F(DemoFixture, ResizingTheWindowResizesThePanelAndTheDisplay) {
    Start();
    OpenSample();
    // Throws away the calls made while opening, so that a Quavex_ReAlign found later comes from
    // the resize.
    Take();
    form->resize(900, 500);
    QTest::qWait(100);
    // The window grows by 900 - 728 = 172 and 500 - 341 = 159, and the panel takes up all of it:
    // 683 + 172 = 855 and 263 + 159 = 422.
    EXPECT_EQ(form->Panel1->geometry(), QRect(22, 32, 855, 422));
    // Button1 keeps its size and moves down with the panel's lower edge, 300 + 159 = 459, while
    // the top row stays put.
    EXPECT_EQ(form->Button1->geometry(), QRect(22, 459, 75, 25));
    EXPECT_EQ(form->Button4->geometry(), QRect(174, 4, 75, 25));
    const Calls calls = Take();
    // Searches instead of comparing the whole list, because a resize may lead to more than one
    // call.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Quavex_ReAlign"), calls.end());
    auto* display = form->Panel1->findChild<QFrame*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(display, nullptr);
    // A child's geometry is relative to its parent, so a display that fills the panel starts at 0,
    // 0.
    EXPECT_EQ(display->geometry(), QRect(0, 0, 855, 422));
}

TEST_F(DemoFixture, TourWritesScreenshotsThatShowTheWaveform) {
    Start();
    const std::string song = MakeWav(dir, "tour.wav", 44100, 2, 6.0, "pluck 220 pluck 330");
    const QString shots = QString::fromStdString(dir.Path("shots"));
    EXPECT_EQ(quavexbench::RunTour(*form, shots, QString::fromStdString(song)), 0);
    // Each screenshot has the size of the form, so the panel's place in the form can be used as it
    // is on the image.
    const QRect panel = form->Panel1->geometry();
    for (const QString& name : quavexbench::TourShotNames()) {
        const QImage shot(QDir(shots).filePath(name));
        ASSERT_FALSE(shot.isNull()) << name.toStdString();
        EXPECT_EQ(shot.size(), form->size());
        // The first picture is exempt from the waveform check; the others must show more than 500
        // green pixels in the panel.
        if (name != "01-open.png") {
            EXPECT_GT(GreenPixels(shot, panel), 500) << name.toStdString() << ": no waveform to be seen";
        }
    }
    // More than 44 bytes means that samples follow the WAV header.
    EXPECT_GT(ReadBytes(QDir(shots).filePath("Selection.wav").toStdString()).size(), 44u);
    // A copy of the screenshots for people to look at.
    const QString keep = QDir(QStringLiteral(QUAVEX_TEST_OUTPUT_DIR)).filePath("demo-tour");
    QDir().mkpath(keep);
    for (const QString& name : quavexbench::TourShotNames()) {
        // QFile::copy refuses to overwrite, so without this a picture from an earlier run would
        // stay in place.
        QFile::remove(QDir(keep).filePath(name));
        QFile::copy(QDir(shots).filePath(name), QDir(keep).filePath(name));
    }
}

// A file the display cannot show ends the tour at its first step, with the system's reason,
// instead of waiting for a waveform that never comes.
TEST_F(DemoFixture, TourOfAFileThatCannotBeShownStopsAtOnceWithTheReason) {
    Start();
    const std::string folder = dir.Path("folder.mp3");
    // A directory with an audio extension: the name looks right and only opening it as a file
    // fails.
    std::filesystem::create_directory(folder);
    const std::string text = dir.Path("text.mp3");
    testsupport::WriteBytes(text, std::vector<uint8_t>(4000, 'x'));
    const std::pair<std::string, std::string> cases[] = {
        {folder, "Is a directory"}, {dir.Path("missing.mp3"), "No such file or directory"}, {text, "not an audio file"}};
    for (const auto& [file, reason] : cases) {
        SCOPED_TRACE(file);
        // Each case writes to its own folder, such as shots-folder for folder.mp3, so a
        // 01-open.png from the case before cannot satisfy the check below.
        const QString shots = QString::fromStdString(dir.Path("shots-" + std::filesystem::path(file).stem().string()));
        // The tour prints its reason to standard output. The capture ends right after RunTour,
        // before the checks and before the next case starts another one.
        testing::internal::CaptureStdout();
        const int status = quavexbench::RunTour(*form, shots, QString::fromStdString(file));
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 1);
        EXPECT_NE(output.find(reason), std::string::npos) << output;
        // The first picture exists even for a failed tour; the absence of the second shows that it
        // stopped there.
        EXPECT_TRUE(QFileInfo::exists(QDir(shots).filePath("01-open.png")));
        EXPECT_FALSE(QFileInfo::exists(QDir(shots).filePath("02-waveform.png"))) << "the tour went on";
    }
}

}  // namespace
}  // namespace quavextest
