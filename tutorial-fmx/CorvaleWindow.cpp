// SPDX-License-Identifier: LGPL-2.1-or-later
#include "CorvaleWindow.h"

#include <array>

#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickWindow>

using tutorial::TFrameCommand;
using tutorial::TMessageKind;

// Hands the picture on show to the image control ("image://corvale/..."); a new source name per
// picture makes the control ask again.
class TPictureProvider final : public QQuickImageProvider {
public:
    // The Image type tells Qt Quick to call requestImage rather than the pixmap or texture
    // variants.
    TPictureProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    // The name asked for and the requested size are ignored: whatever picture was stored last is
    // returned at its full size. Qt may pass no place for the size, hence the test.
    QImage requestImage(const QString&, QSize* size, const QSize&) override {
        if (size) *size = image.size();
        return image;
    }
    // Written by SetPicture before it changes the control's source.
    QImage image;
};

namespace {

// The order is a contract with ShowFrame: the size comes first, then the eight flags in the order
// of its array. ClearDatav2 resets the same labels.
constexpr std::array<const char*, 9> attributeNames{
    "LabelSize", "LabelTagAlterPreservation", "LabelFileAlterPreservation", "LabelReadOnly",
    "LabelGroupingIdentity", "LabelCompressed", "LabelEncrypted", "LabelUnsynchronised",
    "LabelDataLengthIndicator"};

}  // namespace

TCorvaleForm::TCorvaleForm() {
    // The engine takes ownership when the provider is added, so this pointer is for access and
    // must not be deleted here.
    pictures_ = new TPictureProvider;
    // Registered before the window description is loaded, so that the image address can be
    // resolved as soon as a control uses it.
    engine_.addImageProvider(QStringLiteral("corvale"), pictures_);
    engine_.load(QUrl(QStringLiteral("qrc:/corvale/CorvaleWindow.qml")));
    // A description that fails to load shows up as an empty list of root objects. Nothing can work
    // without the window, so the program ends here.
    if (engine_.rootObjects().isEmpty()) qFatal("Corvale: the window description could not be loaded");
    window_ = qobject_cast<QQuickWindow*>(engine_.rootObjects().constFirst());

    // The controls are reached by object name and the signals by their text, so a mistake in
    // either shows up at run time and not when compiling. Control ends the program for an unknown
    // name.
    Connect("Button1", SIGNAL(clicked()), SLOT(Button1Click()));
    Connect("Button2", SIGNAL(clicked()), SLOT(Button2Click()));
    Connect("Button3", SIGNAL(clicked()), SLOT(Button3Click()));
    Connect("Button4", SIGNAL(clicked()), SLOT(Button4Click()));
    Connect("Button5", SIGNAL(clicked()), SLOT(Button5Click()));
    Connect("Button6", SIGNAL(clicked()), SLOT(Button6Click()));
    Connect("Button7", SIGNAL(clicked()), SLOT(Button7Click()));
    Connect("Button8", SIGNAL(clicked()), SLOT(Button8Click()));
    Connect("Button9", SIGNAL(clicked()), SLOT(Button9Click()));
    Connect("Button10", SIGNAL(clicked()), SLOT(Button10Click()));
    Connect("Button11", SIGNAL(clicked()), SLOT(Button11Click()));
    Connect("Button12", SIGNAL(clicked()), SLOT(Button12Click()));
    Connect("Button13", SIGNAL(clicked()), SLOT(Button13Click()));
    Connect("Button14", SIGNAL(clicked()), SLOT(Button14Click()));
    Connect("Button15", SIGNAL(clicked()), SLOT(Button15Click()));
    Connect("Button16", SIGNAL(clicked()), SLOT(Button16Click()));
    Connect("Button17", SIGNAL(clicked()), SLOT(Button17Click()));
    // The frame list's click: a row chosen by the user, even the one already chosen.
    Connect("ComboBox1", SIGNAL(activated(int)), SLOT(ComboBox1Click()));

    // The genre list must be filled before the first use of Button2Click, which looks up the genre
    // among its rows.
    PopulateGenres(Control("ComboBox2"));
    ClearDatav1();
    ClearDatav2();
    // Has to follow ClearDatav2, which empties this field. The text is the description
    // Button11Click gives to an added picture.
    SetText("Edit21", QStringLiteral("Description"));
}

TCorvaleForm::~TCorvaleForm() = default;

// ---- Access to the controls ----

QObject* TCorvaleForm::Control(const char* Name) const {
    // Searches all levels below the window for the object name. Ending the program on a miss means
    // that callers can use the result without a null test.
    QObject* control = window_->findChild<QObject*>(QLatin1String(Name));
    if (!control) qFatal("Corvale: no control named %s", Name);
    return control;
}

void TCorvaleForm::Connect(const char* Name, const char* Signal, const char* Slot) {
    connect(Control(Name), Signal, this, Slot);
}

// A control without a text property gives an empty string.
QString TCorvaleForm::Text(const char* Name) const { return Control(Name)->property("text").toString(); }

void TCorvaleForm::SetText(const char* Name, const QString& Text) { Set(Name, "text", Text); }

void TCorvaleForm::Set(const char* Name, const char* Property, const QVariant& Value) {
    Control(Name)->setProperty(Property, Value);
}

// Goes through the installed dialog handler, so a test can record the message instead of having a
// modal box wait for a click.
void TCorvaleForm::Message(TMessageKind Kind, const QString& Text) {
    tutorial::Dialogs().ShowMessage(window_, Kind, Text);
}

void TCorvaleForm::PopulateGenres(QObject* ComboBox) {
    QStringList names;
    // These are the library's own names, not the TutorialGenres list. The length is passed because
    // a string view need not end with a zero.
    for (std::string_view genre : tagwell::ID3Genres) names << QString::fromLatin1(genre.data(), genre.size());
    ComboBox->setProperty("model", names);
    // Set after the model, so that no genre is selected whatever row the control picks for a new
    // list. Button3Click treats -1 as no choice.
    ComboBox->setProperty("currentIndex", -1);
}

// Calls a function of the window description by name.
void TCorvaleForm::AnimateLayer() { QMetaObject::invokeMethod(window_, "animateLayer"); }

// ---- The window's own operations ----

void TCorvaleForm::ClearDatav1() {
    for (const char* name : {"Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7"}) SetText(name, {});
    // -1 selects no row; the list of genres itself stays.
    Set("ComboBox2", "currentIndex", -1);
}

void TCorvaleForm::ClearDatav2() {
    for (const char* name : {"Edit9", "Edit10", "Edit11", "Edit12", "Edit13", "Edit14", "Edit15", "Edit16", "Edit17",
                             "Edit18", "Edit19", "Edit20", "Edit21", "Memo1", "Memo2", "Memo3"})
        SetText(name, {});
    SetPicture({});
    // Reset together with the picture, so that stepping to the next picture starts again from the
    // first frame. The loaded tag itself is not cleared here.
    tutorial_.CurrentAPICIndex = -1;
    SetText("Label10", QStringLiteral("unknown"));
    SetText("Label24", QStringLiteral("unknown"));
    for (const char* name : attributeNames) SetText(name, QStringLiteral("unknown"));
    // An empty list leaves no frame to choose until the next load.
    Set("ComboBox1", "model", QStringList());
    for (const char* name : {"CheckBoxUnsynchronised", "CheckBoxExtendedHeader", "CheckBoxExperimental",
                             "CheckBoxCRCPresent"})
        Set(name, "checked", false);
}

void TCorvaleForm::LoadAPIC(int32_t Index) { ShowPicture(tutorial_.LoadAPIC(Index)); }

// Without a picture nothing changes, so pressing the next button at the last picture keeps that
// picture, its description and its type on show.
void TCorvaleForm::ShowPicture(const std::optional<tutorial::TAPICShown>& Picture) {
    if (!Picture) return;
    SetText("Edit21", Picture->Description);
    SetText("Label24", Picture->Type);
    // Whatever the MIME type: every format Qt's image readers know is drawn. An image that does
    // not decode leaves the control as it was.
    const QImage image = QImage::fromData(Picture->Picture);
    // The description and type are already updated by now, even when the image cannot be decoded.
    if (!image.isNull()) SetPicture(image);
}

void TCorvaleForm::SetPicture(const QImage& Image) {
    // Must be stored before the source changes, since the new source is what makes the control ask
    // the provider. The counter gives "picture-1", "picture-2" and so on; Qt Quick caches images
    // by address, and a repeated one could bring back the old picture.
    pictures_->image = Image;
    // An empty source shows the white panel behind the control.
    Set("ImageControl1", "source",
        Image.isNull() ? QUrl() : QUrl(QStringLiteral("image://corvale/picture-%1").arg(++pictureVersion_)));
}

// ---- Event handlers ----

void TCorvaleForm::Button1Click() {
    const QString name = tutorial::Dialogs().OpenFileName(window_);
    // A cancelled dialog returns an empty name and leaves the field as it was.
    if (!name.isEmpty()) SetText("Edit1", name);
}

void TCorvaleForm::Button2Click() {
    AnimateLayer();
    // Clears the old values and the genre row before the fields of the new file are filled in.
    ClearDatav1();
    const tutorial::TID3v1Fields fields = tutorial_.LoadID3v1(FileName());
    SetText("Edit2", fields.Title);
    SetText("Edit3", fields.Artist);
    SetText("Edit4", fields.Album);
    SetText("Edit5", fields.Year);
    SetText("Edit6", fields.Comment);
    SetText("Edit7", fields.Track);
    // The row whose text is the genre's name; none when there is no such row.
    const QStringList genres = Control("ComboBox2")->property("model").toStringList();
    Set("ComboBox2", "currentIndex", genres.indexOf(fields.Genre));
}

void TCorvaleForm::Button3Click() {
    // The row is -1 after clearing, and also after loading a tag whose genre is not in the list.
    const int genre = Control("ComboBox2")->property("currentIndex").toInt();
    if (genre < 0) {
        // Nothing is written without a genre.
        Message(TMessageKind::Error, QStringLiteral("No genre is selected: choose one from the list."));
        return;
    }
    // The genre written is the text of the selected row.
    const tutorial::TID3v1Fields fields{Text("Edit2"), Text("Edit3"), Text("Edit4"), Text("Edit5"), Text("Edit6"),
                                        Text("Edit7"), Control("ComboBox2")->property("currentText").toString()};
    // Success is silent; a message appears for an error code.
    const int32_t result = tutorial_.SaveID3v1(FileName(), fields);
    if (result != tagwell::TAGMOOR_SUCCESS)
        Message(TMessageKind::Plain, QStringLiteral("Error saving ID3v1 tag, error code: %1").arg(result));
}

void TCorvaleForm::Button4Click() {
    const int32_t result = tutorial_.RemoveID3v1(FileName());
    // On failure the fields stay filled, since the tag may still be in the file.
    if (result != tagwell::TAGMOOR_SUCCESS) {
        Message(TMessageKind::Error, QStringLiteral("Error while removing ID3v1 tag, error code: %1").arg(result));
        return;
    }
    ClearDatav1();
}

void TCorvaleForm::Button5Click() {
    AnimateLayer();
    // Everything from the previous file goes first, so after a failed load the window shows no old
    // fields, picture or frames.
    ClearDatav2();
    const tutorial::TID3v2Display shown = tutorial_.LoadID3v2(FileName());
    if (shown.Result != tagwell::TAGWELL_SUCCESS) {
        Message(TMessageKind::Error, QStringLiteral("Error loading ID3v2 tag, error code: %1").arg(shown.Result));
        // The version is shown even though the load failed, as LoadID3v2 fills it in before it
        // tests the result.
        SetText("Label10", shown.Attributes.Version);
        return;
    }
    SetText("Label10", shown.Attributes.Version);
    Set("CheckBoxUnsynchronised", "checked", shown.Attributes.Unsynchronised);
    Set("CheckBoxExtendedHeader", "checked", shown.Attributes.ExtendedHeader);
    Set("CheckBoxExperimental", "checked", shown.Attributes.Experimental);
    Set("CheckBoxCRCPresent", "checked", shown.Attributes.CRCPresent);

    const tutorial::TID3v2Fields& f = shown.Fields;
    SetText("Edit9", f.Title);
    SetText("Edit10", f.Artist);
    SetText("Edit11", f.Album);
    SetText("Edit12", f.Year);
    // The numbers of the controls do not follow the order of the fields here: the recording time
    // is in Edit15 and the track in Edit16, while genre and URL are in Edit13 and Edit14.
    // Button6Click has to use the same mapping.
    SetText("Edit15", f.RecordingTime);
    SetText("Edit16", f.Track);
    SetText("Edit13", f.Genre);
    SetText("Edit14", f.URL);
    SetText("Memo2", f.Comment);
    SetText("Edit19", f.CommentLanguage);
    SetText("Edit20", f.CommentDescription);
    SetText("Memo1", f.Lyrics);
    SetText("Edit17", f.LyricsLanguage);
    SetText("Edit18", f.LyricsDescription);

    // LoadID3v2 has already made this picture the current one; here it is just drawn.
    ShowPicture(shown.Picture);

    Set("ComboBox1", "model", shown.FrameIDs);
    if (!shown.FrameIDs.isEmpty()) {
        // Selecting a row from code does not send the activated signal, which reports a choice by
        // the user, so ShowFrame is called directly.
        Set("ComboBox1", "currentIndex", 0);
        ShowFrame();
    }
}

void TCorvaleForm::Button6Click() {
    // The values are matched to TID3v2Fields by position, and all of them are strings, so a
    // swapped pair would compile and write the wrong frames. Edit15 is fifth because RecordingTime
    // is the fifth member. The recording time and the languages are passed along, but SaveID3v2
    // does not write them.
    const tutorial::TID3v2Fields fields{Text("Edit9"),  Text("Edit10"), Text("Edit11"), Text("Edit12"),
                                        Text("Edit15"), Text("Edit16"), Text("Edit13"), Text("Edit14"),
                                        Text("Memo2"),  Text("Edit19"), Text("Edit20"), Text("Memo1"),
                                        Text("Edit17"), Text("Edit18")};
    // The check box as it is now decides, which may differ from what the file had when it was
    // loaded.
    const bool unsynchronised = Control("CheckBoxUnsynchronised")->property("checked").toBool();
    const int32_t result = tutorial_.SaveID3v2(FileName(), fields, unsynchronised);
    if (result != tagwell::TAGWELL_SUCCESS)
        Message(TMessageKind::Error, QStringLiteral("Error saving ID3v2 tag, error code: %1").arg(result));
}

void TCorvaleForm::Button7Click() {
    const int32_t result = tutorial_.RemoveID3v2(FileName());
    if (result != tagwell::TAGWELL_SUCCESS) {
        Message(TMessageKind::Error, QStringLiteral("Error while removing ID3v2 tag, error code: %1").arg(result));
        return;
    }
    // Runs after a successful removal; RemoveID3v2 has by then cleared the tag object too.
    ClearDatav2();
}

void TCorvaleForm::Button8Click() { LoadAPIC(0); }

void TCorvaleForm::Button9Click() {
    // The message shows "True" or "False" as DeleteFrame returned it. The step to the previous
    // picture comes afterwards: with pictures in frames 2 and 5 and 5 on show, deleting it brings
    // up frame 2.
    Message(TMessageKind::Plain, tutorial::BoolText(tutorial_.DeleteCurrentAPIC()));
    Button16Click();
}

void TCorvaleForm::Button10Click() {
    const QString name = tutorial::Dialogs().SaveFileName(window_);
    if (name.isEmpty()) return;
    const tutorial::TSaveAPICResult saved = tutorial_.SaveFirstAPICToFile(name);
    // A tag without a picture ends without a message, as does a successful save. The name in the
    // message is the one actually tried, whose extension may differ from the one chosen in the
    // dialog.
    if (saved.Outcome == tutorial::TSaveAPICResult::WriteFailed)
        Message(TMessageKind::Error, QStringLiteral("Cannot create file \"%1\". %2").arg(saved.FileName, saved.Error));
}

void TCorvaleForm::Button11Click() {
    const QString name = tutorial::Dialogs().OpenFileName(window_);
    if (name.isEmpty()) return;
    // The picture is added to the tag in memory, with the text of Edit21 as its description;
    // Button6Click writes it to the file.
    tutorial_.AddAPICFromFile(name, Text("Edit21"));
}

void TCorvaleForm::Button16Click() { ShowPicture(tutorial_.PreviousAPIC()); }

void TCorvaleForm::Button17Click() { ShowPicture(tutorial_.NextAPIC()); }

// Choosing the same row again reads the frame anew.
void TCorvaleForm::ComboBox1Click() { ShowFrame(); }

void TCorvaleForm::Button12Click() { FrameCommand(TFrameCommand::Compress); }
void TCorvaleForm::Button13Click() { FrameCommand(TFrameCommand::DeCompress); }
void TCorvaleForm::Button14Click() { FrameCommand(TFrameCommand::ApplyUnsynchronisation); }
void TCorvaleForm::Button15Click() { FrameCommand(TFrameCommand::RemoveUnsynchronisation); }

// Shared by the four frame buttons. The row number of the list is used directly as the frame
// index.
void TCorvaleForm::FrameCommand(TFrameCommand Command) {
    const int index = Control("ComboBox1")->property("currentIndex").toInt();
    // With no frame chosen the buttons do nothing.
    if (!tutorial_.RunFrameCommand(index, Command) && !tutorial_.InspectFrame(index)) return;
    // Reached after a failed operation too, as long as the frame exists. The refresh brings the
    // labels, the button states and the dump in line with the frame.
    ShowFrame();
}

void TCorvaleForm::ShowFrame() {
    // Cleared before the frame is looked up, so no old dump remains when no row is selected.
    SetText("Memo3", {});
    const auto frame = tutorial_.InspectFrame(Control("ComboBox1")->property("currentIndex").toInt());
    if (!frame) return;
    // Must keep the order of attributeNames from its second entry on.
    const std::array<bool, 8> flags{frame->TagAlterPreservation, frame->FileAlterPreservation, frame->ReadOnly,
                                    frame->GroupingIdentity,     frame->Compressed,            frame->Encrypted,
                                    frame->Unsynchronised,       frame->DataLengthIndicator};
    SetText(attributeNames[0], frame->Size);
    // The names are one ahead because entry 0 is the size: flags[4], Compressed, goes to
    // attributeNames[5], "LabelCompressed".
    for (size_t i = 0; i < flags.size(); ++i) SetText(attributeNames[i + 1], tutorial::BoolText(flags[i]));
    // After a successful compression this button is disabled and its counterpart enabled, as both
    // follow the frame's flag.
    Set("Button12", "enabled", frame->CompressEnabled);
    Set("Button13", "enabled", frame->DeCompressEnabled);
    Set("Button14", "enabled", frame->ApplyUnsynchronisationEnabled);
    Set("Button15", "enabled", frame->RemoveUnsynchronisationEnabled);
    SetText("Memo3", frame->Dump);
}
