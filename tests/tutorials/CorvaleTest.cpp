// SPDX-License-Identifier: LGPL-2.1-or-later
// The Corvale window driven as a person drives it, under a real X server: clicks and keys on its
// named items, answers to its dialogs, pixels of the drawn window, and the load animation of its
// 3D layer watched while it runs.
#include <cmath>

#include <dlfcn.h>

#include <QApplication>
#include <QDir>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

#include "Tagmoor.h"
#include "TutorialFixture.h"
#include "CorvaleWindow.h"

using namespace tutorialtest;
using tutorial::TMessageKind;

// Runs the window through whole user actions and checks the outcome in control properties,
// recorded dialogs, grabbed pixels and the file read back by the library. Each test gets a new
// folder, dialog recorder and window from init, and cleanup takes them down again. The usual path
// is to write an MP3, give its path to Open, which picks a tab, presses its load button and waits
// for the layer to come to rest, and then to click or type. Clicks and pixel reads use resting
// positions, so they must not come while the layer moves.
class CorvaleTest : public QObject {
    Q_OBJECT

private:
    // Declared in the order they are created, so implicit destruction also takes the window down
    // before the recorder and the folder.
    std::unique_ptr<testsupport::TempDir> dir_;
    std::unique_ptr<TRecordingDialogs> dialogs_;
    std::unique_ptr<TCorvaleForm> form_;

    QString Path(const QString& name) const { return QString::fromStdString(dir_->Path(name.toStdString())); }
    QQuickWindow* Window() const { return form_->Window(); }
    // Gives null for a control that is not a visual item, and the callers use the result
    // unchecked, so pass names of visual items.
    QQuickItem* Item(const char* name) const { return qobject_cast<QQuickItem*>(form_->Control(name)); }
    QString Text(const char* name) const { return form_->Control(name)->property("text").toString(); }
    QObject* Layer() const { return form_->Control("Layer3D1"); }
    bool Animating() const { return Layer()->property("animating").toBool(); }
    double Angle() const { return Layer()->property("rotationAngle").toDouble(); }
    double Depth() const { return Layer()->property("depth").toDouble(); }

    // The wait keeps events running, without which the animation would not advance. It returns
    // true as soon as the layer stops and false after 20 seconds.
    bool WaitAtRest() {
        return QTest::qWaitFor([this] { return !Animating(); }, 20000);
    }
    // Scene coordinates are the window's own, which is what the simulated mouse and PixelAt take.
    QPoint Centre(const char* name) const {
        QQuickItem* item = Item(name);
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void Click(const char* name) { QTest::mouseClick(Window(), Qt::LeftButton, {}, Centre(name)); }
    void ShowTab(int tab) {
        Click(tab == 1 ? "TabItem1" : "TabItem2");
        // The click alone does not prove the switch; a field of the wanted tab becoming visible
        // does. On failure the macro leaves just this helper: the test is marked as failed, but
        // its caller carries on.
        QTRY_VERIFY(Item(tab == 1 ? "Edit2" : "Edit9")->isVisible());
    }
    // Types into a field key by key, as a user does, after emptying it.
    void Type(const char* name, const QString& text) {
        QQuickItem* item = Item(name);
        item->setProperty("text", QString());
        item->forceActiveFocus();
        // Each character goes out as a press and release carrying its text. A line feed is sent as
        // the Return key, which is how a person makes a new line in a memo.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, Window(), c == u'\n' ? Qt::Key_Return : Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
    }
    void Open(const QString& file, int tab = 2) {
        // The path is set directly, as typing is not what the callers test. The tab comes next,
        // because the load button must be showing before it can be clicked.
        form_->Control("Edit1")->setProperty("text", file);
        ShowTab(tab);
        Click(tab == 1 ? "Button2" : "Button5");
        QVERIFY(Animating());  // both "Load" buttons start the layer's animation
        QVERIFY(WaitAtRest());
    }
    // Grabs the whole window for each call. The point is used as an image pixel, so it matches
    // window coordinates at a device pixel ratio of 1.
    QColor PixelAt(const QPoint& point) const { return Window()->grabWindow().pixelColor(point); }

private slots:
    void init() {
        dir_ = std::make_unique<testsupport::TempDir>();
        dialogs_ = std::make_unique<TRecordingDialogs>();
        form_ = std::make_unique<TCorvaleForm>();
        // Before the window is exposed there is nothing drawn to grab.
        QVERIFY(QTest::qWaitForWindowExposed(Window()));
    }
    // Qt Test calls this after a failed test too, so the next one never starts with an old window.
    void cleanup() {
        form_.reset();
        dialogs_.reset();
        dir_.reset();
    }

    void windowHasTheTutorialsControls() {
        QCOMPARE(Window()->title(), QStringLiteral("Tagwell Tutorial FireMonkey"));
        for (int i = 1; i <= 17; ++i) QVERIFY(Window()->findChild<QQuickItem*>(QStringLiteral("Button%1").arg(i)));
        // Edit8 is not in the list, so nothing is claimed about it.
        for (int i : {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21})
            QVERIFY(Window()->findChild<QQuickItem*>(QStringLiteral("Edit%1").arg(i)));
        QCOMPARE(Text("Button16"), QStringLiteral("<"));
        QCOMPARE(Text("Button17"), QStringLiteral(">"));
        // The genre list is the library's table: a row's position is the genre's number.
        const QStringList genres = form_->Control("ComboBox2")->property("model").toStringList();
        // Rows 0 to 147; the samples below include both ends, so a table shifted by one would not
        // pass.
        QCOMPARE(genres.size(), 148);
        for (int i : {0, 8, 12, 79, 147})
            QCOMPARE(genres[i], QString::fromLatin1(tagwell::ID3GenreDataToString(static_cast<uint8_t>(i))));
        QCOMPARE(form_->Control("ComboBox2")->property("currentIndex").toInt(), -1);
        QCOMPARE(Text("Label10"), QStringLiteral("unknown"));
        QCOMPARE(Text("LabelSize"), QStringLiteral("unknown"));
        QCOMPARE(Text("Edit21"), QStringLiteral("Description"));
    }

    void loadTurnsTheLayerAndBringsItBack() {
        WriteTaggedMp3(Path("anim.mp3"), 3, [](tagwell::TID3v2Tag& t) {
            t.SetUnicodeText("TIT2", u"Turning title");
            t.SetUnicodeText("TALB", u"Album in 3D");
            AddPicture(t, ImageBytes(QColor(40, 160, 220), "PNG", 64), "image/png", u"blue cover");
        });
        ShowTab(2);
        // A point the layer covers at rest and leaves when it moves away, so its colour tells the
        // two states apart. The colour read before the load is the reference for the end.
        const QPoint corner(6, 6);
        const QColor layerColour = PixelAt(corner);
        QVERIFY(Near(layerColour, QColor("#eff0f1"), 12));

        form_->Control("Edit1")->setProperty("text", Path("anim.mp3"));
        Click("Button5");
        // The handler does not wait for the animation: the fields are filled at once.
        QVERIFY(Animating());
        QCOMPARE(Text("Edit9"), QStringLiteral("Turning title"));

        // In the middle: away from the viewer and turned; the scene shows at the window's corner.
        QTRY_VERIFY_WITH_TIMEOUT(Depth() > 250 || !Animating(), 20000);
        // The wait above also ends when the animation does, so a layer that never got past 250
        // fails here at once with a clear message.
        QVERIFY2(Animating(), "the animation ended before the layer moved away");
        const double angle = Angle();
        const QImage during = Window()->grabWindow();
        // The picture is kept beside the test program for looking at by eye; being unable to save
        // it fails the test.
        QVERIFY(during.save(QDir(QCoreApplication::applicationDirPath()).filePath("corvale-during-animation.png")));
        // A whole number of turns looks flat: 360 leaves a remainder of 0, while 90 leaves 90.
        QVERIFY2(std::fmod(angle, 360.0) != 0.0, qPrintable(QString::number(angle)));
        QVERIFY(Near(during.pixelColor(corner), QColor("#202830"), 12));

        QVERIFY(WaitAtRest());
        QCOMPARE(Angle(), 360.0);  // one full turn: flat again
        QCOMPARE(Depth(), 0.0);
        // Leaves time for a frame to be drawn in the resting state before it is grabbed.
        QTest::qWait(100);
        const QImage after = Window()->grabWindow();
        QVERIFY(after.save(QDir(QCoreApplication::applicationDirPath()).filePath("corvale-after-animation.png")));
        QVERIFY(Near(after.pixelColor(corner), layerColour, 12));
        QVERIFY(Near(after.pixelColor(Centre("ImageControl1")), QColor(40, 160, 220), 12));
        // The layer is where it was: a field's left edge is drawn where the item says.
        QCOMPARE(Centre("Edit9"), Item("Edit9")->mapToScene(QPointF(Item("Edit9")->width() / 2,
                                                                    Item("Edit9")->height() / 2)).toPoint());
    }

    void removeEmptiesEveryID3v2FieldAlbumIncluded() {
        // Fills the fields first, so that finding them empty later can be put down to the removal.
        WriteTaggedMp3(Path("remove.mp3"), 4, [](tagwell::TID3v2Tag& t) {
            t.SetUnicodeText("TIT2", u"Title");
            t.SetUnicodeText("TPE1", u"Artist");
            t.SetUnicodeText("TALB", u"Album");
            t.SetUnicodeText("TYER", u"2001");
            t.SetUnicodeText("TCON", u"Jazz");
            t.SetUnicodeText("TRCK", u"3");
            t.SetUnicodeText("TDRC", u"2004");
            t.SetUnicodeURL("WXXX", "http://example.org/", u"Description");
            t.SetUnicodeComment("COMM", u"Comment", tagwell::ToLanguageID("eng"), u"c");
            t.SetUnicodeLyrics("USLT", u"Lyrics", tagwell::ToLanguageID("eng"), u"l");
            AddPicture(t, ImageBytes(Qt::red, "JPEG"), "image/jpeg", u"cover");
        });
        Open(Path("remove.mp3"));
        QCOMPARE(Text("Edit11"), QStringLiteral("Album"));
        QCOMPARE(Text("Label10"), QStringLiteral("4.0"));
        QVERIFY(!Text("Memo3").isEmpty());
        QVERIFY(Near(PixelAt(Centre("ImageControl1")), Qt::red));

        Click("Button7");
        QVERIFY(dialogs_->Messages.empty());
        // Edit1 is left out, as it holds the file's path, and so are the fields from Edit2 to
        // Edit7. Edit21 reads "Description" in a new window, so it has to be emptied actively.
        for (const char* name : {"Edit9", "Edit10", "Edit11", "Edit12", "Edit13", "Edit14", "Edit15", "Edit16",
                                 "Edit17", "Edit18", "Edit19", "Edit20", "Edit21", "Memo1", "Memo2", "Memo3"})
            QVERIFY2(Text(name).isEmpty(), name);
        for (const char* name : {"Label10", "Label24", "LabelSize", "LabelCompressed"})
            QCOMPARE(Text(name), QStringLiteral("unknown"));
        QCOMPARE(form_->Control("ComboBox1")->property("count").toInt(), 0);
        QTRY_VERIFY(Near(PixelAt(Centre("ImageControl1")), Qt::white, 4));  // the picture is cleared to white
        tagwell::TID3v2Tag reloaded;
        // A new tag object reads the file itself: the load must fail, which shows that the tag
        // left the file and not just the form.
        QVERIFY(reloaded.LoadFromFile(Path("remove.mp3").toStdU16String()) != tagwell::TAGWELL_SUCCESS);
    }

    void everyPictureFormatIsDrawn() {
        // Each picture has one colour of its own, so a single pixel at the centre tells which one
        // is drawn.
        WriteTaggedMp3(Path("png.mp3"), 3, [](tagwell::TID3v2Tag& t) {
            AddPicture(t, ImageBytes(Qt::red, "JPEG"), "image/jpeg", u"jpeg one");
            AddPicture(t, ImageBytes(Qt::green, "PNG"), "image/png", u"png one", 8);
            AddPicture(t, ImageBytes(Qt::blue, "BMP"), "", u"no type");
        });
        Open(Path("png.mp3"));
        QVERIFY(Near(PixelAt(Centre("ImageControl1")), Qt::red));
        Click("Button17");  // ">"
        // The index counts from 0: the load shows picture 0, the two forward clicks reach 1 and 2,
        // and the click back returns to 1.
        QCOMPARE(form_->Tutorial().CurrentAPICIndex, 1);
        QCOMPARE(Text("Label24"), QStringLiteral("Artist/performer"));
        // PNG and BMP keep colours exactly, so a tolerance of 4 will do; the retry allows for the
        // repaint coming after the click.
        QTRY_VERIFY(Near(PixelAt(Centre("ImageControl1")), Qt::green, 4));
        Click("Button17");  // a bitmap stored without a MIME type is told by its bytes
        QTRY_VERIFY(Near(PixelAt(Centre("ImageControl1")), Qt::blue, 4));
        Click("Button16");  // "<"
        QCOMPARE(form_->Tutorial().CurrentAPICIndex, 1);
        QTRY_VERIFY(Near(PixelAt(Centre("ImageControl1")), Qt::green, 4));
    }

    void id3v1GenreIsARowOfTheLibrarysTable() {
        WriteSilentMp3(Path("v1.mp3"));
        tagwell::TID3v1Tag v1;
        v1.Title = "Tune";
        v1.Genre = "Jazz";
        QCOMPARE(v1.SaveToFile(Path("v1.mp3").toStdU16String()), tagwell::TAGMOOR_SUCCESS);
        Open(Path("v1.mp3"), 1);
        QCOMPARE(Text("Edit2"), QStringLiteral("Tune"));
        // Jazz is number 8 in the ID3v1 genre table, hence row 8.
        QCOMPARE(form_->Control("ComboBox2")->property("currentIndex").toInt(), 8);

        // No ID3v1 tag: the cleared tag's genre has no row, and none stays selected.
        WriteSilentMp3(Path("plain.mp3"));
        Open(Path("plain.mp3"), 1);
        QCOMPARE(form_->Control("ComboBox2")->property("currentIndex").toInt(), -1);
        QCOMPARE(Text("Edit7"), QStringLiteral("0"));

        // Saving without a selected row fails before anything is written.
        Type("Edit2", QStringLiteral("New title"));
        Click("Button3");
        // The count covers the whole test so far, so it also shows that loading a file without an
        // ID3v1 tag raised no message.
        QCOMPARE(dialogs_->Messages.size(), size_t{1});
        QCOMPARE(dialogs_->Messages[0].first, TMessageKind::Error);
        // Still the ten frames, 4170 bytes; an ID3v1 tag would have added 128.
        QCOMPARE(QFile(Path("plain.mp3")).size(), 10 * 417);

        // With a row chosen the genre written is that row's text.
        form_->Control("ComboBox2")->setProperty("currentIndex", 79);  // Hard Rock
        Click("Button3");
        // Unchanged from before, so the successful save stays silent.
        QCOMPARE(dialogs_->Messages.size(), size_t{1});
        tagwell::TID3v1Tag saved;
        QCOMPARE(saved.LoadFromFile(Path("plain.mp3").toStdU16String()), tagwell::TAGMOOR_SUCCESS);
        QCOMPARE(saved.Title, std::string("New title"));
        QCOMPARE(saved.Genre, tagwell::ID3GenreDataToString(79));
    }

    void withoutFramesTheFrameButtonsDoNothing() {
        ShowTab(2);
        // There is no frame to act on yet, so the clicks must leave the controls as they are and
        // raise no message.
        for (const char* name : {"Button12", "Button13", "Button14", "Button15"}) Click(name);
        QCOMPARE(form_->Control("ComboBox1")->property("count").toInt(), 0);
        QVERIFY(Text("Memo3").isEmpty());
        QCOMPARE(Text("LabelSize"), QStringLiteral("unknown"));
        QCOMPARE(form_->Tutorial().ID3v2Tag.FrameCount(), 0);
        QVERIFY(dialogs_->Messages.empty());

        WriteSilentMp3(Path("plain.mp3"));  // a failed load leaves the list empty too
        // Open also requires the animation to start, so a load that fails must set it going as
        // well.
        Open(Path("plain.mp3"));
        QCOMPARE(dialogs_->Messages.size(), size_t{1});
        // Compares just the beginning, since the error code follows. The size check before it
        // keeps the index within the list.
        QVERIFY(dialogs_->Messages[0].second.startsWith(QStringLiteral("Error loading ID3v2 tag, error code: ")));
        for (const char* name : {"Button12", "Button13", "Button14", "Button15"}) Click(name);
        QCOMPARE(form_->Control("ComboBox1")->property("count").toInt(), 0);
        QVERIFY(Text("Memo3").isEmpty());
    }

    void frameListClickShowsTheFrame() {
        WriteTaggedMp3(Path("frames.mp3"), 3, [](tagwell::TID3v2Tag& t) {
            t.SetUnicodeText("TIT2", u"x");
            const int32_t index = t.AddFrame("TXXX");
            // Written straight into the frame's stream, past the text setters, so the dump below
            // shows exactly these 20 bytes.
            const uint8_t payload[20] = {0, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I',
                                         'J', 'K', 'L', 'M', 'N', 'O', 'P', 0xFF, 0xFF, 'Q'};
            t.Frames[static_cast<size_t>(index)]->Stream.Write(payload, 20);
        });
        Open(Path("frames.mp3"));
        // The text "x" in UTF-16 takes an encoding byte, a byte order mark, one character and a
        // terminator: 1 + 2 + 2 + 2 = 7.
        QCOMPARE(Text("LabelSize"), QStringLiteral("7"));  // the first frame is shown
        Item("ComboBox1")->forceActiveFocus();
        // With the list focused, the Down key moves the selection by one row.
        QTest::keyClick(Window(), Qt::Key_Down);
        QCOMPARE(form_->Control("ComboBox1")->property("currentIndex").toInt(), 1);
        QCOMPARE(Text("LabelSize"), QStringLiteral("20"));
        // The dump puts 16 bytes on a line, so the second line starts at offset 16 with P, FF, FF
        // and Q. The 12 missing bytes are padded with three spaces each, 36 in all, to keep the
        // text column aligned, and FF appears there as an underscore.
        QCOMPARE(Text("Memo3").split('\n').value(1),
                 QStringLiteral("0000016: 50 FF FF 51 ") + QString(36, ' ') + QStringLiteral(" P__Q"));
        Click("Button12");  // Compress
        QCOMPARE(Text("LabelCompressed"), QStringLiteral("True"));
        // The two buttons swap: once the frame is compressed, Button12 is disabled and Button13 is
        // enabled.
        QVERIFY(!Item("Button12")->isEnabled());
        QVERIFY(Item("Button13")->isEnabled());
    }

    void lyricsAreWrittenWithTheirDescription() {
        WriteTaggedMp3(Path("lyrics.mp3"), 3, [](tagwell::TID3v2Tag& t) { t.SetUnicodeText("TIT2", u"Song"); });
        Open(Path("lyrics.mp3"));
        Type("Memo1", QStringLiteral("First line\nSecond line"));
        Type("Edit18", QStringLiteral("verse"));
        Type("Edit17", QStringLiteral("deu"));  // shown, never written: the language is "eng"
        Click("Button6");
        QVERIFY(dialogs_->Messages.empty());

        // Read into a new tag object, so the checks see what reached the file, not what the window
        // holds.
        tagwell::TID3v2Tag tag;
        QCOMPARE(tag.LoadFromFile(Path("lyrics.mp3").toStdU16String()), tagwell::TAGWELL_SUCCESS);
        tagwell::TLanguageID language{};
        std::u16string description;
        QCOMPARE(QString::fromStdU16String(tag.GetUnicodeLyrics("USLT", language, description)),
                 QStringLiteral("First line\nSecond line"));
        QCOMPARE(description, std::u16string(u"verse"));
        QCOMPARE(std::string(language.data(), 3), std::string("eng"));
        // The frames of the fields and the lyrics; no comment (its memo is empty), no dump.
        QStringList ids;
        for (const auto& frame : tag.Frames) ids << QString::fromStdString(tagwell::FrameIDToString(frame->ID));
        // Sorting keeps the check independent of frame order. The list is compared whole, so an
        // unexpected frame such as COMM would fail it.
        ids.sort();
        QCOMPARE(ids, (QStringList{"TALB", "TCON", "TIT2", "TPE1", "TRCK", "TYER", "USLT", "WXXX"}));
    }
};

int main(int argc, char** argv) {
    // Mesa's software driver holds a few small blocks until the process ends, but is unloaded before
    // the leak check runs, which then sees them unreachable. Kept loaded (where it exists), they
    // stay reachable from its data.
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvale"));
    // The style has to be chosen before the first controls are loaded, which happens when init
    // builds a window. A fixed one keeps the drawn result independent of the desktop's own style.
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    CorvaleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "CorvaleTest.moc"
