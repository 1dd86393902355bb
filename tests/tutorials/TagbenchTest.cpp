// SPDX-License-Identifier: LGPL-2.1-or-later
// The Tagbench window driven as a person drives it: typed text, clicks on its named controls,
// answers to its dialogs. Files are checked with the tag library and with mutagen.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "TagbenchWindow.h"
#include "TutorialFixture.h"

using namespace tutorialtest;
using tutorial::TMessageKind;

// Qt Test suite that drives the tag editor window through its controls and then checks the
// controls, the window's tag in memory and the files on disk. Before each test, init makes a new
// temporary folder, a dialog recorder and a window; cleanup removes them again. A typical test
// writes an MP3 into the folder, loads it with Open, types and clicks, then compares. The recorder
// supplies answers to file dialogs from Answers and collects message boxes in Messages, so a test
// must set Answers before the click that needs one. The helpers find controls by object name, so
// renaming a control breaks the tests that use it.
class TagbenchTest : public QObject {
    Q_OBJECT

private:
    // Declared before the window, so that if cleanup did not run, destruction in reverse order
    // would still take the window first, then the recorder, then the folder.
    std::unique_ptr<testsupport::TempDir> dir_;
    std::unique_ptr<TRecordingDialogs> dialogs_;
    std::unique_ptr<TTesterForm> form_;

    QString Path(const QString& name) const { return QString::fromStdString(dir_->Path(name.toStdString())); }
    // A missing control ends the whole run through qFatal, so callers may use the result without a
    // null check. Where a missing control should only fail one test, findChild is called directly
    // instead.
    template <typename T>
    T* Find(const char* name) const {
        T* widget = form_->findChild<T*>(QLatin1String(name));
        if (!widget) qFatal("no control %s", name);
        return widget;
    }
    // Reads a control without the caller knowing its kind: each type is tried in turn until one
    // has a child of that name. For a combo box this is the current text, which for an editable
    // one is whatever stands in its edit field.
    QString Text(const char* name) const {
        if (auto* edit = form_->findChild<QLineEdit*>(QLatin1String(name))) return edit->text();
        if (auto* label = form_->findChild<QLabel*>(QLatin1String(name))) return label->text();
        if (auto* memo = form_->findChild<QPlainTextEdit*>(QLatin1String(name))) return memo->toPlainText();
        if (auto* box = form_->findChild<QComboBox*>(QLatin1String(name))) return box->currentText();
        qFatal("no text control %s", name);
    }
    // Replaces the content rather than adding to it: line edits and memos are cleared first, so an
    // empty text just clears. A combo box passes the keys on to its inner line edit, which exists
    // only while the box is editable. Characters go out one UTF-16 unit at a time.
    void Type(const char* name, const QString& text) {
        QWidget* target = form_->findChild<QWidget*>(QLatin1String(name));
        if (auto* box = qobject_cast<QComboBox*>(target)) target = box->lineEdit();
        if (auto* edit = qobject_cast<QLineEdit*>(target)) edit->clear();
        if (auto* memo = qobject_cast<QPlainTextEdit*>(target)) memo->clear();
        // Key by key, with the character as the event's text (keyClicks knows Latin-1 only).
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, target, c == u'\n' ? Qt::Key_Return : Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
    }
    // Works for push buttons and tool buttons alike. The click is a real mouse event, so a
    // disabled button ignores it.
    void Click(const char* name) { QTest::mouseClick(Find<QAbstractButton>(name), Qt::LeftButton); }
    // The path must be in Edit1 before Button3 is clicked, because that is where the load finds
    // it. Nothing is checked here: a failed load shows up as an entry in the recorder's Messages,
    // which the calling test has to look at.
    void Open(const QString& file) {
        Type("Edit1", file);
        Find<QTabWidget>("PageControl1")->setCurrentIndex(1);
        Click("Button3");
    }
    // Samples the middle pixel only, which is enough for the single-coloured test pictures. With
    // no picture shown the result is an invalid QColor.
    QColor PictureColour() const {
        const QPixmap pixmap = Find<QLabel>("Image1")->pixmap();
        if (pixmap.isNull()) return {};
        return pixmap.toImage().pixelColor(pixmap.width() / 2, pixmap.height() / 2);
    }
    // Chooses a frame in the frame list with the keyboard, as a user does.
    void ChooseFrame(int index) {
        // Real key presses matter because QComboBox emits activated for user input but not for
        // setCurrentIndex. The index must lie between 0 and count() - 1: beyond either end the
        // selection stops moving and the loop would not finish.
        auto* list = Find<QComboBox>("ComboBox1");
        list->setFocus();
        while (list->currentIndex() < index) QTest::keyClick(list, Qt::Key_Down);
        while (list->currentIndex() > index) QTest::keyClick(list, Qt::Key_Up);
    }
    // Reads the file into a separate tag object, so the result shows what is on disk and not what
    // the window holds in memory. Unsynchronisation is undone so that sizes and payloads can be
    // compared with the plain bytes.
    static std::unique_ptr<tagwell::TID3v2Tag> Reload(const QString& file) {
        auto tag = std::make_unique<tagwell::TID3v2Tag>();
        tag->LoadFromFile(file.toStdU16String());
        tag->RemoveUnsynchronisationOnAllFrames();
        return tag;
    }

private slots:
    // Runs once, before the first test and before the data functions. It pins the date format, so
    // expected values do not depend on the machine's own locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    // Runs before each test function and again for each data row, so no row sees files, messages
    // or field contents from the one before. If the window is not exposed in time, the QVERIFY
    // fails and the test body is skipped.
    void init() {
        dir_ = std::make_unique<testsupport::TempDir>();
        dialogs_ = std::make_unique<TRecordingDialogs>();
        form_ = std::make_unique<TTesterForm>();
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }
    // Runs after failed tests too. The window goes first, while the recorder and the folder it was
    // used with still exist.
    void cleanup() {
        form_.reset();
        dialogs_.reset();
        dir_.reset();
    }

    void windowHasTheTutorialsControls() {
        QCOMPARE(form_->windowTitle(), QStringLiteral("Tagwell Tutorial"));
        QCOMPARE(form_->minimumSize(), form_->maximumSize());  // fixed border
        // The numbers are not continuous: there is no Button13 or Button14 in this list, and no
        // Edit13 in the next. The direct findChild lets a missing control fail this test by name
        // instead of ending the run.
        for (const char* name : {"Button1", "Button2", "Button3", "Button4", "Button5", "Button6", "Button7",
                                 "Button8", "Button9", "Button10", "Button11", "Button12", "Button15", "Button16",
                                 "Button17"})
            QVERIFY2(form_->findChild<QPushButton*>(QLatin1String(name)), name);
        for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20})
            QVERIFY(form_->findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(i)));
        for (const char* name : {"Memo1", "Memo2", "Memo3"}) QVERIFY(form_->findChild<QPlainTextEdit*>(QLatin1String(name)));
        QCOMPARE(Find<QComboBox>("ComboBoxID3v1_Genre")->count(), 148);
        // Entries count from 0, so this checks the order of the list as well as the spelling of
        // the entry.
        QCOMPARE(Find<QComboBox>("ComboBox2")->itemText(43), QStringLiteral("Drum & Base"));
        // Type depends on this: a combo box that is not editable has no line edit to receive the
        // keys.
        QVERIFY(Find<QComboBox>("ComboBox2")->isEditable());
        // These are the texts of a window that has not loaded anything yet. "Unknown" is also what
        // LabelSize returns to after a failed load.
        QCOMPARE(Text("Edit15"), QStringLiteral("Description"));
        QCOMPARE(Text("Label17"), QStringLiteral("Unknown"));
        QCOMPARE(Text("LabelCompressed"), QStringLiteral("Unknown"));
    }

    void selectPutsTheChosenFileIntoTheField() {
        // Answers are used in order, one for each dialog, and an empty string stands for a
        // cancelled dialog. The file need not exist, since only its path goes into the field.
        dialogs_->Answers = {Path("chosen.mp3"), QString()};
        Click("Button8");
        QCOMPARE(Text("Edit1"), Path("chosen.mp3"));
        Click("Button8");  // cancelled: the field keeps its text
        QCOMPARE(Text("Edit1"), Path("chosen.mp3"));
    }

    void loadWithoutID3v2ShowsTheErrorAndAClearedDisplay() {
        // A good file is loaded first, so that the failed load afterwards has old values to clear.
        // On an already empty window the checks below would prove nothing.
        WriteTaggedMp3(Path("tagged.mp3"), 4, [](tagwell::TID3v2Tag& t) {
            t.SetUnicodeText("TIT2", u"Old title");
            t.SetUnicodeText("TALB", u"Old album");
        });
        Open(Path("tagged.mp3"));
        QCOMPARE(Text("Edit2"), QStringLiteral("Old title"));
        QCOMPARE(Text("Label17"), QStringLiteral("4.0"));
        QVERIFY(dialogs_->Messages.empty());

        WriteSilentMp3(Path("plain.mp3"));
        // Loading the same file directly gives the code that the window's message must contain, so
        // the test does not depend on one particular error number.
        tagwell::TID3v2Tag probe;
        const int32_t code = probe.LoadFromFile(Path("plain.mp3").toStdU16String());
        QVERIFY(code != tagwell::TAGWELL_SUCCESS);
        Open(Path("plain.mp3"));
        QCOMPARE(dialogs_->Messages.size(), size_t{1});
        QCOMPARE(dialogs_->Messages[0].first, TMessageKind::Error);
        QCOMPARE(dialogs_->Messages[0].second, QStringLiteral("Error loading ID3v2 tag, error code: %1").arg(code));
        for (const char* name : {"Edit2", "Edit10", "Edit9", "Memo1", "Memo2", "Memo3", "ComboBox2", "Label21"})
            QVERIFY2(Text(name).isEmpty(), name);
        QCOMPARE(Find<QComboBox>("ComboBox1")->count(), 0);
        QVERIFY(Find<QLabel>("Image1")->pixmap().isNull());
        QCOMPARE(Text("LabelSize"), QStringLiteral("Unknown"));
        // -1 means that no picture frame is current; 0 would be a valid frame index.
        QCOMPARE(form_->Tutorial().CurrentAPICIndex, -1);
    }

    void recordingTimeIsShownInTheLocale_data() {
        QTest::addColumn<QString>("tdrc");
        QTest::addColumn<QString>("shown");
        const QLocale locale;
        // A bare year is shown as a full date, filled up to 1 January: "2004" becomes 2004-01-01
        // in the locale's short format.
        QTest::newRow("year only") << "2004" << locale.toString(QDate(2004, 1, 1), QLocale::ShortFormat);
        // Only the date part follows the locale. The time comes after one space and is always
        // hours, minutes and seconds.
        QTest::newRow("date and time") << "2004-05-06T07:08:09"
                                       << locale.toString(QDate(2004, 5, 6), QLocale::ShortFormat) + ' ' +
                                              QStringLiteral("07:08:09");
        // A null string makes the test leave the frame out altogether, and the field must then
        // stay empty.
        QTest::newRow("no TDRC") << QString() << QString();
    }
    void recordingTimeIsShownInTheLocale() {
        QFETCH(QString, tdrc);
        QFETCH(QString, shown);
        WriteTaggedMp3(Path("time.mp3"), 4, [&](tagwell::TID3v2Tag& t) {
            // Written in each row, so that the tag still has one frame when TDRC is left out.
            t.SetUnicodeText("TIT2", u"Timed");
            if (!tdrc.isEmpty()) t.SetUnicodeText("TDRC", tdrc.toStdU16String());
        });
        Open(Path("time.mp3"));
        QCOMPARE(Text("Edit9"), shown);
        QVERIFY(!Find<QLineEdit>("Edit9")->text().contains(QLatin1String("1899")));
    }

    void commentIsWrittenOnlyFromAFilledMemo() {
        // The file starts with language "deu" and description "old", both different from what a
        // newly written comment gets, so it can be told whether the frame was kept or replaced.
        WriteTaggedMp3(Path("comment.mp3"), 3, [](tagwell::TID3v2Tag& t) {
            t.SetUnicodeComment("COMM", u"Old comment", tagwell::ToLanguageID("deu"), u"old");
        });
        Open(Path("comment.mp3"));
        QCOMPARE(Text("Memo2"), QStringLiteral("Old comment"));
        QCOMPARE(Text("Edit19"), QStringLiteral("deu"));
        QCOMPARE(Text("Edit18"), QStringLiteral("old"));

        // An empty memo leaves the frame as it is; the "Language ID:" field is never written.
        Find<QPlainTextEdit>("Memo2")->clear();
        Type("Edit19", QStringLiteral("fra"));
        Click("Button6");
        QVERIFY(dialogs_->Messages.empty());
        {
            // The inner block ends the life of these names, so the same ones can be declared again
            // after the second save.
            const auto reloaded = Reload(Path("comment.mp3"));
        tagwell::TID3v2Tag& tag = *reloaded;
            // Both variables are filled in by GetUnicodeComment, which returns the comment text
            // itself.
            tagwell::TLanguageID language{};
            std::u16string description;
            QCOMPARE(QString::fromStdU16String(tag.GetUnicodeComment("COMM", language, description)),
                     QStringLiteral("Old comment"));
            QCOMPARE(std::string(language.data(), 3), std::string("deu"));
            // Still exactly one comment frame: the save neither removed the old one nor added a
            // second beside it.
            QCOMPARE(tag.FrameTypeCount(tagwell::ToFrameID("COMM")), 1);
        }
        Type("Memo2", QStringLiteral("New comment"));
        Type("Edit18", QStringLiteral("new"));
        Click("Button6");
        const auto reloaded = Reload(Path("comment.mp3"));
        tagwell::TID3v2Tag& tag = *reloaded;
        tagwell::TLanguageID language{};
        std::u16string description;
        QCOMPARE(QString::fromStdU16String(tag.GetUnicodeComment("COMM", language, description)),
                 QStringLiteral("New comment"));
        // A comment written from the memo gets "eng", although the file had "deu" and the Language
        // ID field was last typed as "fra".
        QCOMPARE(std::string(language.data(), 3), std::string("eng"));
        QCOMPARE(description, std::u16string(u"new"));
        // No lyrics typed: no "USLT" frame; the fields are created even when empty.
        QCOMPARE(tag.FrameExists("USLT"), -1);
        // FrameExists returns the index of the frame, or -1 if there is none. Index 0 is a hit,
        // hence the comparison with >= 0.
        QVERIFY(tag.FrameExists("TYER") >= 0);
        QVERIFY(tag.FrameExists("TRCK") >= 0);
    }

    void saveIsReadBackByMutagen() {
        WriteTaggedMp3(Path("song.mp3"), 3, [](tagwell::TID3v2Tag& t) { t.SetUnicodeText("TIT2", u"Before"); });
        Open(Path("song.mp3"));
        // The dash and the last character lie outside Latin-1, so the title survives only if the
        // frame is stored in a Unicode encoding.
        Type("Edit2", QStringLiteral("Ölmühle — 歌"));
        Type("Edit3", QStringLiteral("The Testers"));
        Type("Edit10", QStringLiteral("Album Ä"));
        Type("Edit11", QStringLiteral("2021"));
        Type("Edit14", QStringLiteral("7/12"));
        // Typed as free text into the editable box, not picked from its list.
        Type("ComboBox2", QStringLiteral("Vocal"));
        Type("Edit12", QStringLiteral("http://example.org/x"));
        Type("Memo2", QStringLiteral("A comment"));
        Type("Edit18", QStringLiteral("cdesc"));
        Type("Memo3", QStringLiteral("La la la"));
        Type("Edit20", QStringLiteral("ldesc"));
        Click("Button6");
        QVERIFY(dialogs_->Messages.empty());

        // translate=False matters: by default mutagen converts a 2.3 tag to its 2.4 form while
        // loading, which turns TYER into TDRC, and the year would no longer be found under its own
        // name. The version is cut to two numbers, so (2, 3, 0) prints as "2.3". The text frames
        // are optional in the output, so a missing one fails its own comparison below rather than
        // the script.
        const QString script = QStringLiteral(R"(
import sys, json
from mutagen.id3 import ID3
t = ID3(sys.argv[1], translate=False)
out = {k: str(t[k].text[0]) for k in ('TIT2', 'TPE1', 'TALB', 'TYER', 'TRCK', 'TCON') if k in t}
out['version'] = '%d.%d' % t.version[:2]
for c in t.getall('COMM'): out['COMM'] = [c.lang, c.desc, c.text[0]]
for c in t.getall('USLT'): out['USLT'] = [c.lang, c.desc, c.text]
for c in t.getall('WXXX'): out['WXXX'] = [c.desc, c.url]
print(json.dumps(out))
)");
        const QByteArray output = RunPython(script, {Path("song.mp3")});
        const QJsonObject read = QJsonDocument::fromJson(output).object();
        // If the script fails, its output is not a JSON object and the parsed result is empty. The
        // raw output is then shown as the failure text.
        QVERIFY2(!read.isEmpty(), output.constData());
        QCOMPARE(read["version"].toString(), QStringLiteral("2.3"));
        QCOMPARE(read["TIT2"].toString(), QStringLiteral("Ölmühle — 歌"));
        QCOMPARE(read["TPE1"].toString(), QStringLiteral("The Testers"));
        QCOMPARE(read["TALB"].toString(), QStringLiteral("Album Ä"));
        QCOMPARE(read["TYER"].toString(), QStringLiteral("2021"));
        QCOMPARE(read["TRCK"].toString(), QStringLiteral("7/12"));
        QCOMPARE(read["TCON"].toString(), QStringLiteral("Vocal"));
        QCOMPARE(read["COMM"].toVariant().toStringList(), (QStringList{"eng", "cdesc", "A comment"}));
        QCOMPARE(read["USLT"].toVariant().toStringList(), (QStringList{"eng", "ldesc", "La la la"}));
        // The test types only the address; the frame's description "Description" is added by the
        // save.
        QCOMPARE(read["WXXX"].toVariant().toStringList(), (QStringList{"Description", "http://example.org/x"}));
    }

    void unsynchronisedSaveReadsBack() {
        // As single bytes these two characters are FF E0, which looks like the start of an MPEG
        // audio frame. Unsynchronisation exists to break up such pairs, by storing FF 00 E0, and
        // the load has to undo this for the title to match.
        WriteTaggedMp3(Path("unsync.mp3"), 4, [](tagwell::TID3v2Tag& t) { t.SetUnicodeText("TIT2", u"\u00ff\u00e0"); });
        Open(Path("unsync.mp3"));
        QVERIFY(!Find<QCheckBox>("CheckBoxUnsynchronised")->isChecked());
        Find<QCheckBox>("CheckBoxUnsynchronised")->setChecked(true);
        Click("Button6");
        Open(Path("unsync.mp3"));
        QVERIFY(Find<QCheckBox>("CheckBoxUnsynchronised")->isChecked());
        QCOMPARE(Text("Edit2"), QStringLiteral("\u00ff\u00e0"));
    }

    void addedPicturesGetTheirMimeTypeByExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mime");
        // The mixed-case names check that the extension is compared without regard to case.
        QTest::newRow("cover.Jpeg") << "cover.Jpeg" << "image/jpeg";
        QTest::newRow("cover.JPG") << "cover.JPG" << "image/jpeg";
        QTest::newRow("cover.png") << "cover.png" << "image/png";
        QTest::newRow("cover.bmp") << "cover.bmp" << "image/bmp";
        QTest::newRow("cover.gif") << "cover.gif" << "image/gif";
        // An extension outside the known ones still adds the picture, but with an empty MIME type.
        QTest::newRow("cover.tif") << "cover.tif" << "";
    }
    void addedPicturesGetTheirMimeTypeByExtension() {
        QFETCH(QString, name);
        QFETCH(QString, mime);
        WriteTaggedMp3(Path("pic.mp3"), 3, [](tagwell::TID3v2Tag& t) { t.SetUnicodeText("TIT2", u"Pictures"); });
        Open(Path("pic.mp3"));
        QFile picture(Path(name));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        // The content is JPEG in each row, whatever the name says, so the expected type can come
        // only from the extension.
        picture.write(ImageBytes(Qt::red, "JPEG"));
        picture.close();
        Type("Edit15", QStringLiteral("Front"));
        dialogs_->Answers = {Path(name)};
        Click("Button10");
        // This is the window's own tag in memory. Nothing is saved in this test, so reading the
        // file again would not show the picture.
        tagwell::TID3v2Tag& tag = form_->Tutorial().ID3v2Tag;
        // The title is frame 0 and the new picture frame 1, which is the index read back below.
        QCOMPARE(tag.FrameCount(), 2);
        QCOMPARE(Find<QComboBox>("ComboBox1")->count(), 1);  // the list is not refreshed
        quavex::toolkit::TMemoryStream stream;
        std::string storedMime;
        std::u16string description;
        int32_t type = -1;
        QVERIFY(tag.GetUnicodeCoverPictureStream(1, stream, storedMime, description, type));
        QCOMPARE(QString::fromStdString(storedMime), mime);
        // Nothing in the test chooses a picture type, so 3, shown elsewhere as "Cover (front)", is
        // what Button10 assigns itself.
        QCOMPARE(type, 3);
        QCOMPARE(description, std::u16string(u"Front"));
        QCOMPARE(stream.Size(), picture.size());
    }

    void aPictureThatCannotBeOpenedAddsNoFrame() {
        WriteTaggedMp3(Path("pic.mp3"), 3, [](tagwell::TID3v2Tag& t) { t.SetUnicodeText("TIT2", u"Pictures"); });
        Open(Path("pic.mp3"));
        // The file is never created, so opening it fails. The window shows no message and the tag
        // keeps its single title frame, both in memory and after saving.
        dialogs_->Answers = {Path("missing.jpg")};
        Click("Button10");
        QVERIFY(dialogs_->Messages.empty());
        QCOMPARE(form_->Tutorial().ID3v2Tag.FrameCount(), 1);
        Click("Button6");
        QCOMPARE(Reload(Path("pic.mp3"))->FrameExists("APIC"), -1);
    }

    void picturesNavigateByFrameIndex() {
        // Pictures at frame indices 2, 5 and 9; 5 is a bitmap, the others JPEG.
        WriteTaggedMp3(Path("nav.mp3"), 3, [](tagwell::TID3v2Tag& t) {
            // Each call appends a frame, so the order here sets the indices: title 0, artist 1,
            // red 2, album 3, year 4, green 5, track 6, genre 7, TPE2 8, blue 9. Adding or moving
            // a call shifts the numbers tested below.
            t.SetUnicodeText("TIT2", u"t");
            t.SetUnicodeText("TPE1", u"a");
            AddPicture(t, ImageBytes(Qt::red, "JPEG"), "image/jpeg", u"red", 3);
            t.SetUnicodeText("TALB", u"b");
            t.SetUnicodeText("TYER", u"2000");
            AddPicture(t, ImageBytes(Qt::green, "BMP"), "image/bmp", u"green", 4);
            t.SetUnicodeText("TRCK", u"1");
            t.SetUnicodeText("TCON", u"Pop");
            t.SetUnicodeText("TPE2", u"x");
            // The MIME type is deliberately spelt "image/jpg" here, unlike "image/jpeg" for the
            // red one; both must be drawn.
            AddPicture(t, ImageBytes(Qt::blue, "JPEG"), "image/jpg", u"blue", 6);
        });
        Open(Path("nav.mp3"));
        // A reference into the window's state, not a copy, so each later comparison sees the value
        // after the latest click.
        int32_t& current = form_->Tutorial().CurrentAPICIndex;
        QCOMPARE(current, 2);
        // JPEG is lossy, so the colour is compared within a margin and not for equality.
        QVERIFY(Near(PictureColour(), Qt::red));
        QCOMPARE(Text("Edit15"), QStringLiteral("red"));
        QCOMPARE(Text("Label21"), QStringLiteral("Cover (front)"));

        auto* next = Find<QToolButton>("btNext");
        auto* previous = Find<QToolButton>("btPrev");
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(current, 5);
        QVERIFY(Near(PictureColour(), Qt::green, 2));
        QCOMPARE(Text("Label21"), QStringLiteral("Cover (back)"));
        QTest::mouseClick(next, Qt::LeftButton);
        // One click goes from 5 straight to 9, passing over the text frames 6, 7 and 8.
        QCOMPARE(current, 9);
        QVERIFY(Near(PictureColour(), Qt::blue));
        QTest::mouseClick(next, Qt::LeftButton);  // none after 9: nothing changes
        QCOMPARE(current, 9);
        QCOMPARE(Text("Edit15"), QStringLiteral("blue"));
        QTest::mouseClick(previous, Qt::LeftButton);
        QCOMPARE(current, 5);
        QTest::mouseClick(previous, Qt::LeftButton);
        QCOMPARE(current, 2);
        // There is no picture before 2, so the index stays; navigation does not wrap round to the
        // last one.
        QTest::mouseClick(previous, Qt::LeftButton);
        QCOMPARE(current, 2);

        // From 5, next is 9 and previous 2; deleting 5 shows True and moves to the previous one.
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(current, 5);
        Click("Button17");
        QCOMPARE(dialogs_->Messages.size(), size_t{1});
        QCOMPARE(dialogs_->Messages[0], std::make_pair(TMessageKind::Plain, QStringLiteral("True")));
        QCOMPARE(current, 2);
        // Three pictures less the deleted one. The red picture keeps index 2 because only frames
        // behind the deleted one move up.
        QCOMPARE(form_->Tutorial().ID3v2Tag.FrameTypeCount(tagwell::ToFrameID("APIC")), 2);
        QCOMPARE(Text("Edit15"), QStringLiteral("red"));
    }

    void aPngPictureIsListedButNotDrawn() {
        WriteTaggedMp3(Path("png.mp3"), 3, [](tagwell::TID3v2Tag& t) {
            AddPicture(t, ImageBytes(Qt::red, "JPEG"), "image/jpeg", u"jpeg one", 3);
            // Frame 1, after the JPEG at 0. Moving to it updates the index, the description and
            // the type text, although the image itself is not drawn.
            AddPicture(t, ImageBytes(Qt::green, "PNG"), "image/png", u"png one", 8);
        });
        Open(Path("png.mp3"));
        QCOMPARE(Find<QComboBox>("ComboBox1")->count(), 2);
        QCOMPARE(Find<QComboBox>("ComboBox1")->itemText(1), QStringLiteral("APIC"));
        QVERIFY(Near(PictureColour(), Qt::red));
        QTest::mouseClick(Find<QToolButton>("btNext"), Qt::LeftButton);
        QCOMPARE(form_->Tutorial().CurrentAPICIndex, 1);
        QCOMPARE(Text("Edit15"), QStringLiteral("png one"));
        QCOMPARE(Text("Label21"), QStringLiteral("Artist/performer"));
        QVERIFY(Near(PictureColour(), Qt::red));  // the panel keeps its previous image
    }

    void savedPictureGetsTheExtensionOfItsMimeType() {
        const QByteArray jpeg = ImageBytes(Qt::red, "JPEG");
        WriteTaggedMp3(Path("save.mp3"), 3, [&](tagwell::TID3v2Tag& t) {
            t.SetUnicodeText("TIT2", u"t");
            AddPicture(t, jpeg, "image/jpeg", u"d");
        });
        Open(Path("save.mp3"));
        // One answer for each click on Button11: first a name whose extension gets replaced, then
        // a path inside a folder that is never created.
        dialogs_->Answers = {Path("out.picture"), QDir(Path("no-such-folder")).filePath("x")};
        Click("Button11");
        // The name asked for was "out.picture"; its extension gives way to ".jpg" because the
        // frame's MIME type is image/jpeg.
        QFile written(Path("out.jpg"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Byte for byte the same, so the picture data is copied out and not decoded and encoded
        // again.
        QCOMPARE(written.readAll(), jpeg);
        QVERIFY(dialogs_->Messages.empty());
        Click("Button11");  // a folder that does not exist: an error, no crash
        QCOMPARE(dialogs_->Messages.size(), size_t{1});
        QCOMPARE(dialogs_->Messages[0].first, TMessageKind::Error);
        QVERIFY(dialogs_->Messages[0].second.startsWith(QStringLiteral("Cannot create file")));
    }

    void frameInspectorDumpsAndTransformsTheChosenFrame() {
        // A 20-byte payload: a text frame in encoding 0 with bytes 0 and 255 among its letters.
        WriteTaggedMp3(Path("dump.mp3"), 3, [](tagwell::TID3v2Tag& t) {
            t.SetUnicodeText("TIT2", u"x");
            // Written straight into the frame's stream, past the text setters, so that the payload
            // is exactly these 20 bytes. The frame gets index 1, after the title.
            const int32_t index = t.AddFrame("TXXX");
            const uint8_t payload[20] = {0, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I',
                                         'J', 'K', 'L', 'M', 'N', 'O', 'P', 0xFF, 0xFF, 'Q'};
            t.Frames[static_cast<size_t>(index)]->Stream.Write(payload, 20);
        });
        Open(Path("dump.mp3"));
        QCOMPARE(Find<QComboBox>("ComboBox1")->count(), 2);
        ChooseFrame(1);
        // The size is that of the payload alone, without the frame header.
        QCOMPARE(Text("LabelSize"), QStringLiteral("20"));
        const QStringList lines = Text("Memo1").split('\n');
        QCOMPARE(lines.size(), 2);
        // A row holds 16 bytes: the zero and the letters A to O. Bytes that cannot be printed
        // appear as underscores in the text column.
        QCOMPARE(lines[0], QStringLiteral("0000000: 00 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F  _ABCDEFGHIJKLMNO"));
        // The offset is decimal, so the second row starts at 16. It holds only 4 bytes; the 12
        // missing ones are padded with 3 spaces each, 36 in all, to keep the text column aligned.
        QCOMPARE(lines[1], QStringLiteral("0000016: 50 FF FF 51 ") + QString(36, ' ') + QStringLiteral(" P__Q"));
        for (const char* name : {"LabelTagAlterPreservation", "LabelCompressed", "LabelUnsynchronised",
                                 "LabelDataLengthIndicator"})
            QCOMPARE(Text(name), QStringLiteral("False"));
        // The buttons come in pairs, and only the one that fits the frame's present state is
        // enabled. Each click below must therefore swap its pair before the opposite button can be
        // used.
        QVERIFY(Find<QPushButton>("Button2")->isEnabled());   // Compress
        QVERIFY(!Find<QPushButton>("Button1")->isEnabled());  // DeCompress
        QVERIFY(Find<QPushButton>("Button7")->isEnabled());   // Apply Unsynchronisation
        QVERIFY(!Find<QPushButton>("Button4")->isEnabled());  // Remove Unsynchronisation

        Click("Button2");
        QCOMPARE(Text("LabelCompressed"), QStringLiteral("True"));
        QVERIFY(!Find<QPushButton>("Button2")->isEnabled());
        QVERIFY(Find<QPushButton>("Button1")->isEnabled());
        QVERIFY(Text("Memo1").startsWith(QStringLiteral("0000000: 78 DA ")));  // a zlib stream, level 9
        Click("Button1");
        QCOMPARE(Text("LabelCompressed"), QStringLiteral("False"));
        // The dump taken before compression serves as the reference: a round trip must bring back
        // the same bytes.
        QCOMPARE(Text("Memo1").split('\n'), lines);

        Click("Button7");  // FF followed by FF gains a zero byte
        QCOMPARE(Text("LabelUnsynchronised"), QStringLiteral("True"));
        // Only the first FF needs a zero after it, since FF follows. The second is followed by 51,
        // which cannot form a sync pattern, so 20 bytes become 21 and the row reads 50 FF 00 FF
        // 51.
        QCOMPARE(Text("LabelSize"), QStringLiteral("21"));
        QVERIFY(Text("Memo1").startsWith(QStringLiteral("0000000: 00 41")));
        QVERIFY(Text("Memo1").contains(QStringLiteral("0000016: 50 FF 00 FF 51 ")));
        QVERIFY(Find<QPushButton>("Button4")->isEnabled());
        Click("Button4");
        QCOMPARE(Text("Memo1").split('\n'), lines);
        // The frame buttons change only the tag in memory.
        QCOMPARE(Reload(Path("dump.mp3"))->Frames[1]->Stream.Size(), 20);
    }

    void withoutFramesTheFrameButtonsDoNothing() {
        // No file is opened here, so the tag is the empty one of a new window.
        tagwell::TID3v2Tag& tag = form_->Tutorial().ID3v2Tag;
        QCOMPARE(tag.FrameCount(), 0);
        for (const char* name : {"Button1", "Button2", "Button4", "Button7"}) {
            // Enabled by force, because a click on a disabled button is dropped and the handler's
            // own guard against a missing frame would never run.
            Find<QPushButton>(name)->setEnabled(true);
            Click(name);
        }
        QCOMPARE(tag.FrameCount(), 0);
        QVERIFY(Text("Memo1").isEmpty());
        QCOMPARE(Text("LabelSize"), QStringLiteral("Unknown"));
    }

    void id3v2RemoveClearsTheDisplayAndTheFile() {
        WriteTaggedMp3(Path("remove.mp3"), 3, [](tagwell::TID3v2Tag& t) {
            t.SetUnicodeText("TIT2", u"Gone");
            AddPicture(t, ImageBytes(Qt::red, "JPEG"), "image/jpeg", u"d");
        });
        Open(Path("remove.mp3"));
        QVERIFY(!Find<QLabel>("Image1")->pixmap().isNull());
        // Removes the tag from the file named in Edit1 and also empties the fields, the picture
        // and the tag in memory.
        Click("Button16");
        QVERIFY(dialogs_->Messages.empty());
        QVERIFY(Text("Edit2").isEmpty());
        QVERIFY(Find<QLabel>("Image1")->pixmap().isNull());
        QCOMPARE(form_->Tutorial().ID3v2Tag.FrameCount(), 0);
        // The second removal fails because the first one really changed the file; this is how the
        // test sees that the tag is gone from disk.
        Click("Button16");  // nothing left to remove
        QCOMPARE(dialogs_->Messages.size(), size_t{1});
        QCOMPARE(dialogs_->Messages[0].first, TMessageKind::Error);
        QVERIFY(dialogs_->Messages[0].second.startsWith(QStringLiteral("Error while removing ID3v2 tag, error code: ")));
    }

    void id3v1SaveLoadAndRemove() {
        WriteSilentMp3(Path("v1.mp3"));
        Type("Edit1", Path("v1.mp3"));
        Type("Edit4", QStringLiteral("Title one"));
        Type("Edit5", QStringLiteral("Artist Ü"));
        Type("Edit6", QStringLiteral("Album"));
        Type("Edit7", QStringLiteral("1999"));
        Type("Edit8", QStringLiteral("Comment"));
        // This first save only shows that a bad track number is accepted without a message; the
        // next save replaces it with 12 before anything is read back.
        Type("Edit16", QStringLiteral("x7"));  // not a number: track 0
        Type("ComboBoxID3v1_Genre", QStringLiteral("Trance"));
        Click("Button9");
        QVERIFY(dialogs_->Messages.empty());
        Type("Edit16", QStringLiteral("12"));
        Click("Button9");

        // Empties the fields, so that the values compared below must come from the file through
        // Button5 and are not what was typed.
        form_->ClearDatav1();
        Click("Button5");
        QCOMPARE(Text("Edit4"), QStringLiteral("Title one"));
        QCOMPARE(Text("Edit5"), QStringLiteral("Artist Ü"));
        QCOMPARE(Text("Edit7"), QStringLiteral("1999"));
        QCOMPARE(Text("Edit16"), QStringLiteral("12"));
        QCOMPARE(Text("ComboBoxID3v1_Genre"), QStringLiteral("Trance"));

        Click("Button15");
        QVERIFY(dialogs_->Messages.empty());
        QVERIFY(Text("Edit4").isEmpty());
        // 10 * 417 = 4170 bytes is the audio alone. An ID3v1 tag is a block of 128 bytes at the
        // end, so a file that still had one would measure 4298.
        QCOMPARE(QFile(Path("v1.mp3")).size(), 10 * 417);
        Click("Button15");
        QCOMPARE(dialogs_->Messages.size(), size_t{1});
        QCOMPARE(dialogs_->Messages[0], std::make_pair(TMessageKind::Error,
                                                       QStringLiteral("Error while removing ID3v1 tag, error code: %1")
                                                           .arg(tagwell::TAGMOOR_ERROR)));
        // A file that is gone: the load shows the cleared tag.
        Click("Button5");
        // With the tag removed, loading fills the track field with "0" and leaves the title empty,
        // rather than keeping older values.
        QCOMPARE(Text("Edit16"), QStringLiteral("0"));
        QVERIFY(Text("Edit4").isEmpty());
    }

    void id3v1SaveFailureShowsAPlainMessage() {
        // The parent folder is never created, so the save cannot open or create the file.
        Type("Edit1", QDir(Path("missing-folder")).filePath("a.mp3"));
        Click("Button9");
        QCOMPARE(dialogs_->Messages.size(), size_t{1});
        // A failed ID3v1 save is reported as a plain message, while failed removals and a failed
        // ID3v2 load use the Error kind.
        QCOMPARE(dialogs_->Messages[0].first, TMessageKind::Plain);
        QVERIFY(dialogs_->Messages[0].second.startsWith(QStringLiteral("Error saving ID3v1 tag, error code: ")));
        // The code must not be 0. Because the colon and space are part of the comparison, a code
        // such as 10 is not mistaken for it.
        QVERIFY(!dialogs_->Messages[0].second.endsWith(QStringLiteral(": 0")));
    }

    // A picture of the window with a tag loaded, for people to look at (needs a real X server).
    void screenshotWithATagLoaded() {
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) QSKIP("screenshots are taken under Xvfb");
        WriteTaggedMp3(Path("shot.mp3"), 3, [](tagwell::TID3v2Tag& t) {
            t.SetUnicodeText("TIT2", u"Sample song");
            t.SetUnicodeText("TPE1", u"The Tagwell Ensemble");
            t.SetUnicodeText("TALB", u"Frames \u00e0 la carte");
            t.SetUnicodeText("TYER", u"2004");
            t.SetUnicodeText("TDRC", u"2004-05-06T07:08:09");
            t.SetUnicodeText("TRCK", u"1/3");
            t.SetUnicodeText("TCON", u"Synthpop");
            t.SetUnicodeURL("WXXX", "http://example.org/", u"Description");
            t.SetUnicodeComment("COMM", u"Recorded in one take.", tagwell::ToLanguageID("eng"), u"notes");
            t.SetUnicodeLyrics("USLT", u"La la la\nLa la", tagwell::ToLanguageID("eng"), u"chorus");
            QImage image(120, 120, QImage::Format_RGB32);
            // Both formulas stay within 0 to 255 over the whole image: red falls from 255 to 17
            // and green rises from 0 to 238.
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 120; ++x) image.setPixelColor(x, y, QColor(255 - 2 * x, 2 * y, 128));
            QByteArray bytes;
            // The buffer writes into bytes and must be open before the image is saved to it.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPEG", 95);
            AddPicture(t, bytes, "image/jpeg", u"Gradient cover");
        });
        Open(Path("shot.mp3"));
        QVERIFY(dialogs_->Messages.empty());
        // Gives the window time to paint before it is grabbed.
        QTest::qWait(200);
        const QImage shot = form_->grab().toImage();
        QVERIFY(!shot.isNull());
        // Saved beside the test program and not in the temporary folder, which cleanup deletes.
        const QString file = QDir(QCoreApplication::applicationDirPath()).filePath("tagbench-screenshot.png");
        QVERIFY(shot.save(file));
        // The picture panel shows the cover: its centre has the gradient's colour.
        const QLabel* image = Find<QLabel>("Image1");
        // The label may sit inside nested widgets, so its centre is converted to window
        // coordinates, which are those of the grabbed image.
        const QPoint centre = image->mapTo(form_.get(), image->rect().center());
        // At the middle of the cover x and y are both 60, which gives red 255 - 120 = 135, green
        // 120 and blue 128. The wide margin of 50 leaves room for JPEG loss and for the panel's
        // scaling.
        QVERIFY(Near(shot.pixelColor(centre), QColor(255 - 120, 120, 128), 50));
    }
};

// The application object has to exist before any widget is made. qExec returns the number of
// failed tests, so the exit code is 0 only when none failed.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tagbench"));
    TagbenchTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "TagbenchTest.moc"
