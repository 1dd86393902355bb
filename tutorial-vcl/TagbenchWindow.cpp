// SPDX-License-Identifier: LGPL-2.1-or-later
#include "TagbenchWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

#include "TutorialDialogs.h"
#include "UpDown.h"

using tutorial::TFrameCommand;
using tutorial::TMessageKind;

namespace {

// Sets the Qt object name and hands back the same pointer in its own type, so that a widget can be
// created, named and stored in one expression. The names are what findChild and style sheets look
// up.
template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLineEdit* NewEdit(const char* name) { return Named(new QLineEdit, name); }

QPushButton* NewButton(const char* name, const QString& caption) { return Named(new QPushButton(caption), name); }

// An editable box with the window's own genre names: the genre is shown and saved as its text.
QComboBox* NewGenreBox(const char* name) {
    auto* box = Named(new QComboBox, name);
    box->setEditable(true);
    // Without NoInsert an editable box adds typed text to its list when Enter is pressed; here a
    // genre outside the list stays in the edit field only.
    box->setInsertPolicy(QComboBox::NoInsert);
    for (const char* genre : tutorial::TutorialGenres) box->addItem(QString::fromLatin1(genre));
    // Adding items to an empty box selects the first one, so the selection is taken back;
    // otherwise a new box would start with the first genre, and a save would write it.
    box->setCurrentIndex(-1);
    box->setEditText({});
    return box;
}

QPlainTextEdit* NewMemo(const char* name) {
    auto* memo = Named(new QPlainTextEdit, name);
    // The Tab key moves to the next control instead of putting a tab character into the text.
    memo->setTabChangesFocus(true);
    return memo;
}

// The busy cursor while the frame inspector works.
class TBusyCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. Tying the pair
    // to an object's lifetime keeps the count right on early returns too, such as the one in
    // ShowFrame.
    TBusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore a second time for a single set and so take away a cursor pushed by
    // someone else.
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// Captions by row: row 0 is the size and rows 1 to 8 are flags, in the order of the flags array in
// SetFrameAttributes. A new row has to be added to this table, to attributeNames, to
// attributeValues_ and to that array at the same place.
constexpr std::array<const char*, 9> attributeCaptions{
    "Size:", "Tag alter preservation:", "File alter preservation:", "Read only:", "Grouping identity:",
    "Compressed:", "Encrypted:", "Unsynchronised:", "Data length indicator:"};
// Object names of the value labels, index for index with attributeCaptions. BuildFramesGroup walks
// both tables up to attributeValues_.size(), so neither may be shorter than that.
constexpr std::array<const char*, 9> attributeNames{
    "LabelSize", "LabelTagAlterPreservation", "LabelFileAlterPreservation", "LabelReadOnly",
    "LabelGroupingIdentity", "LabelCompressed", "LabelEncrypted", "LabelUnsynchronised",
    "LabelDataLengthIndicator"};

}  // namespace

// Builds the file row and both tabs first, and only then puts the controls into their empty state
// and fixes the size. Widgets are created without a parent; the layouts and the tab control give
// them one, so they are destroyed with the form.
TTesterForm::TTesterForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tagwell Tutorial"));

    auto* top = new QVBoxLayout(this);
    auto* fileRow = new QHBoxLayout;
    auto* fileLabel = new QLabel(QStringLiteral("File name:"));
    Edit1 = NewEdit("Edit1");
    fileLabel->setBuddy(Edit1);
    auto* Button8 = NewButton("Button8", QStringLiteral("Select..."));
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(Edit1, 1);
    fileRow->addWidget(Button8);
    top->addLayout(fileRow);

    PageControl1 = Named(new QTabWidget, "PageControl1");
    PageControl1->addTab(BuildID3v1Tab(), QStringLiteral("ID3v1"));
    PageControl1->addTab(BuildID3v2Tab(), QStringLiteral("ID3v2"));
    top->addWidget(PageControl1);

    connect(Button8, &QPushButton::clicked, this, &TTesterForm::Button8Click);

    // The clearing methods use controls of both tabs through member pointers, so they can only run
    // once both Build methods have set them. They also supply the "Unknown" texts the value labels
    // start with.
    ClearDatav1();
    ClearDatav2();
    // This has to follow ClearDatav2, which empties Edit15. It is the initial description that
    // Button10Click passes along with an added picture.
    Edit15->setText(QStringLiteral("Description"));

    // A fixed single border, centred on the screen.
    setFixedSize(sizeHint());
    // With no screen there is nothing to centre on, and the window system places the window.
    // availableGeometry leaves out areas such as task bars: an 800 by 600 window in an available
    // area of 1920 by 1040 at 0,0 gets its corner near 560,220.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// Returns a page that has no parent yet; addTab in the constructor takes ownership. The edit
// fields are members because the load, save and clear methods share them, while the buttons stay
// local, as nothing touches them after they are connected.
QWidget* TTesterForm::BuildID3v1Tab() {
    auto* page = Named(new QWidget, "TabSheet1");
    auto* layout = new QVBoxLayout(page);
    auto* group = Named(new QGroupBox(QStringLiteral("ID3v1:")), "GroupBox1");
    auto* form = new QFormLayout(group);
    Edit4 = NewEdit("Edit4");
    Edit5 = NewEdit("Edit5");
    Edit6 = NewEdit("Edit6");
    Edit7 = NewEdit("Edit7");
    Edit8 = NewEdit("Edit8");
    Edit16 = NewEdit("Edit16");
    ComboBoxID3v1_Genre = NewGenreBox("ComboBoxID3v1_Genre");
    // The ID3v1 fields hold 30 bytes (the year 4); the boxes say so as the user types.
    for (QLineEdit* e : {Edit4, Edit5, Edit6, Edit8}) e->setMaxLength(30);
    // The limits count characters, not encoded bytes. They also cut text set from code, so what
    // Button5Click fills in is held to the same lengths.
    Edit7->setMaxLength(4);
    // Three digits cover the largest track number, 255, that the single byte of an ID3v1.1 tag can
    // hold.
    Edit16->setMaxLength(3);
    form->addRow(QStringLiteral("Title:"), Edit4);
    form->addRow(QStringLiteral("Artist:"), Edit5);
    form->addRow(QStringLiteral("Album:"), Edit6);
    form->addRow(QStringLiteral("Year:"), Edit7);
    form->addRow(QStringLiteral("Comment:"), Edit8);
    form->addRow(QStringLiteral("Track:"), Edit16);
    form->addRow(QStringLiteral("Genre:"), ComboBoxID3v1_Genre);
    auto* buttons = new QHBoxLayout;
    auto* Button5 = NewButton("Button5", QStringLiteral("Load"));
    auto* Button9 = NewButton("Button9", QStringLiteral("Save"));
    auto* Button15 = NewButton("Button15", QStringLiteral("Remove"));
    buttons->addWidget(Button5);
    buttons->addWidget(Button9);
    buttons->addWidget(Button15);
    buttons->addStretch();
    form->addRow(buttons);
    layout->addWidget(group);
    layout->addStretch();

    connect(Button5, &QPushButton::clicked, this, &TTesterForm::Button5Click);
    connect(Button9, &QPushButton::clicked, this, &TTesterForm::Button9Click);
    connect(Button15, &QPushButton::clicked, this, &TTesterForm::Button15Click);
    return page;
}

// Lays the page out as a grid of three columns: the tag buttons across row 0; the attributes with
// the information, the texts and the picture side by side in row 1; the frame inspector across row
// 2.
QWidget* TTesterForm::BuildID3v2Tab() {
    auto* page = Named(new QWidget, "TabSheet2");
    auto* grid = new QGridLayout(page);

    auto* buttons = new QHBoxLayout;
    auto* Button3 = NewButton("Button3", QStringLiteral("Load"));
    auto* Button6 = NewButton("Button6", QStringLiteral("Save"));
    auto* Button16 = NewButton("Button16", QStringLiteral("Remove"));
    buttons->addWidget(Button3);
    buttons->addWidget(Button6);
    buttons->addWidget(Button16);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 0, 1, 3);

    // "Tag Attributes:" and "Information:" on the left.
    auto* attributes = Named(new QGroupBox(QStringLiteral("Tag Attributes:")), "GroupBox2");
    auto* attributesLayout = new QGridLayout(attributes);
    Label17 = Named(new QLabel, "Label17");
    CheckBoxUnsynchronised = Named(new QCheckBox(QStringLiteral("Unsynchronised")), "CheckBoxUnsynchronised");
    // Button3Click fills all four boxes from the loaded tag, but Button6Click reads only
    // CheckBoxUnsynchronised and hands it to the save.
    CheckBoxExtendedHeader = Named(new QCheckBox(QStringLiteral("Extended header")), "CheckBoxExtendedHeader");
    CheckBoxExperimental = Named(new QCheckBox(QStringLiteral("Experimental")), "CheckBoxExperimental");
    CheckBoxCRCPresent = Named(new QCheckBox(QStringLiteral("CRC present")), "CheckBoxCRCPresent");
    attributesLayout->addWidget(new QLabel(QStringLiteral("Tag version:")), 0, 0);
    attributesLayout->addWidget(Label17, 0, 1);
    attributesLayout->addWidget(CheckBoxUnsynchronised, 1, 0);
    attributesLayout->addWidget(CheckBoxExtendedHeader, 1, 1);
    attributesLayout->addWidget(CheckBoxExperimental, 2, 0);
    attributesLayout->addWidget(CheckBoxCRCPresent, 2, 1);

    auto* information = Named(new QGroupBox(QStringLiteral("Information:")), "GroupBox3");
    auto* form = new QFormLayout(information);
    Edit2 = NewEdit("Edit2");
    Edit3 = NewEdit("Edit3");
    Edit10 = NewEdit("Edit10");
    Edit11 = NewEdit("Edit11");
    Edit9 = NewEdit("Edit9");
    Edit9->setReadOnly(true);  // display only: saving does not write the recording time
    Edit14 = NewEdit("Edit14");
    ComboBox2 = NewGenreBox("ComboBox2");
    Edit12 = NewEdit("Edit12");
    form->addRow(QStringLiteral("Title:"), Edit2);
    form->addRow(QStringLiteral("Artist:"), Edit3);
    form->addRow(QStringLiteral("Album:"), Edit10);
    form->addRow(QStringLiteral("Year:"), Edit11);
    form->addRow(QStringLiteral("TDRC:"), Edit9);
    form->addRow(QStringLiteral("Track:"), Edit14);
    form->addRow(QStringLiteral("Genre:"), ComboBox2);
    form->addRow(QStringLiteral("URL:"), Edit12);

    auto* left = new QVBoxLayout;
    left->addWidget(attributes);
    left->addWidget(information);
    left->addStretch();
    grid->addLayout(left, 1, 0);

    // "Comment:" and "Lyrics:" in the middle.
    auto contentGroup = [](const char* groupName, const QString& caption, QPlainTextEdit* memo, QLineEdit* language,
                           QLineEdit* description) {
        auto* group = Named(new QGroupBox(caption), groupName);
        auto* layout = new QGridLayout(group);
        memo->setMinimumWidth(260);
        memo->setFixedHeight(80);
        layout->addWidget(memo, 0, 0, 1, 2);
        layout->addWidget(new QLabel(QStringLiteral("Language ID:")), 1, 0);
        layout->addWidget(language, 1, 1);
        layout->addWidget(new QLabel(QStringLiteral("Description:")), 2, 0);
        layout->addWidget(description, 2, 1);
        return group;
    };
    // The text controls are created here rather than inside contentGroup because the handlers need
    // them as members; the helper only arranges them and adds the captions.
    Memo2 = NewMemo("Memo2");
    Edit19 = NewEdit("Edit19");
    Edit18 = NewEdit("Edit18");
    Memo3 = NewMemo("Memo3");
    Edit17 = NewEdit("Edit17");
    Edit20 = NewEdit("Edit20");
    auto* middle = new QVBoxLayout;
    // The last two arguments are the language and then the description. The numbers run in
    // opposite directions, Edit19 and Edit18 for the comment but Edit17 and Edit20 for the lyrics,
    // and Button3Click and Button6Click depend on the same pairing.
    middle->addWidget(contentGroup("GroupBox4", QStringLiteral("Comment:"), Memo2, Edit19, Edit18));
    middle->addWidget(contentGroup("GroupBox5", QStringLiteral("Lyrics:"), Memo3, Edit17, Edit20));
    grid->addLayout(middle, 1, 1);

    grid->addWidget(BuildPictureGroup(), 1, 2);
    grid->addWidget(BuildFramesGroup(), 2, 0, 1, 3);

    connect(Button3, &QPushButton::clicked, this, &TTesterForm::Button3Click);
    connect(Button6, &QPushButton::clicked, this, &TTesterForm::Button6Click);
    connect(Button16, &QPushButton::clicked, this, &TTesterForm::Button16Click);
    return page;
}

QWidget* TTesterForm::BuildPictureGroup() {
    auto* group = Named(new QGroupBox(QStringLiteral("Album Cover Picture:")), "GroupBox6");
    auto* layout = new QGridLayout(group);
    Image1 = Named(new QLabel, "Image1");
    Image1->setFixedSize(160, 160);
    Image1->setFrameShape(QFrame::Panel);
    Image1->setFrameShadow(QFrame::Sunken);
    Image1->setScaledContents(true);  // the picture is stretched to the panel
    layout->addWidget(Image1, 0, 0, 4, 1);

    auto* Button12 = NewButton("Button12", QStringLiteral("Get first APIC stream into TPicture..."));
    auto* Button17 = NewButton("Button17", QStringLiteral("Delete this APIC"));
    auto* Button10 = NewButton("Button10", QStringLiteral("Add APIC from file..."));
    auto* Button11 = NewButton("Button11", QStringLiteral("Save APIC to file..."));
    layout->addWidget(Button12, 0, 1, 1, 2);
    layout->addWidget(Button17, 1, 1, 1, 2);
    layout->addWidget(Button10, 2, 1, 1, 2);
    layout->addWidget(Button11, 3, 1, 1, 2);

    UpDown1 = Named(new TUpDown, "UpDown1");
    layout->addWidget(UpDown1, 4, 0, Qt::AlignHCenter);
    Label21 = Named(new QLabel, "Label21");
    layout->addWidget(new QLabel(QStringLiteral("Type:")), 5, 0);
    layout->addWidget(Label21, 5, 1, 1, 2);
    Edit15 = NewEdit("Edit15");
    layout->addWidget(new QLabel(QStringLiteral("APIC Description:")), 6, 0);
    layout->addWidget(Edit15, 6, 1, 1, 2);
    // Row 7 holds no widget; it takes up spare height so that the rows above stay together.
    layout->setRowStretch(7, 1);

    connect(Button12, &QPushButton::clicked, this, &TTesterForm::Button12Click);
    connect(Button17, &QPushButton::clicked, this, &TTesterForm::Button17Click);
    connect(Button10, &QPushButton::clicked, this, &TTesterForm::Button10Click);
    connect(Button11, &QPushButton::clicked, this, &TTesterForm::Button11Click);
    // The signal carries a bool that UpDown1Click reads as the direction: true for the next
    // picture, false for the previous one.
    connect(UpDown1, &TUpDown::Click, this, &TTesterForm::UpDown1Click);
    return group;
}

QWidget* TTesterForm::BuildFramesGroup() {
    auto* group = Named(new QGroupBox(QStringLiteral("All frames:")), "GroupBox7");
    auto* layout = new QGridLayout(group);

    auto* frameRow = new QHBoxLayout;
    // The position in this list is the frame index given to InspectFrame and RunFrameCommand, so
    // the entries have to keep the order of FrameIDs; sorting the box would select the wrong
    // frames.
    ComboBox1 = Named(new QComboBox, "ComboBox1");
    ComboBox1->setMinimumWidth(90);
    frameRow->addWidget(new QLabel(QStringLiteral("Frame:")));
    frameRow->addWidget(ComboBox1);
    frameRow->addStretch();
    layout->addLayout(frameRow, 0, 0, 1, 2);

    auto* values = new QFormLayout;
    // Creates the value labels in table order. SetFrameAttributes later writes to them by index
    // alone, so this order decides which caption a value appears beside.
    for (size_t i = 0; i < attributeValues_.size(); ++i) {
        attributeValues_[i] = Named(new QLabel, attributeNames[i]);
        attributeValues_[i]->setMinimumWidth(60);
        values->addRow(QString::fromLatin1(attributeCaptions[i]), attributeValues_[i]);
    }
    layout->addLayout(values, 1, 0);

    Memo1 = NewMemo("Memo1");
    Memo1->setReadOnly(true);
    // Without wrapping, each line of the dump stays on one row and its columns line up in the
    // fixed font.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The metrics are taken after setFont; before it they would measure the default font, and the
    // sizes below would not fit the dump.
    const QFontMetrics metrics(Memo1->font());
    // Room for 78 characters of the fixed font, plus 30 pixels.
    Memo1->setMinimumWidth(metrics.horizontalAdvance(QString(78, QLatin1Char('0'))) + 30);
    // Eleven lines of text plus 12 pixels: with a line spacing of 16 the height is 16 * 11 + 12 =
    // 188.
    Memo1->setFixedHeight(metrics.lineSpacing() * 11 + 12);
    layout->addWidget(Memo1, 1, 1);

    auto* buttons = new QVBoxLayout;
    // Unlike most buttons of this window these four are members, because SetFrameCommandButtons
    // enables and disables them for each frame shown.
    Button1 = NewButton("Button1", QStringLiteral("DeCompress"));
    Button2 = NewButton("Button2", QStringLiteral("Compress"));
    Button4 = NewButton("Button4", QStringLiteral("Remove Unsynchronisation"));
    Button7 = NewButton("Button7", QStringLiteral("Apply Unsynchronisation"));
    for (QPushButton* b : {Button1, Button2, Button4, Button7}) buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons, 1, 2);
    layout->setColumnStretch(1, 1);

    // The activated signal comes only from a choice by the user, not from clear, addItems or
    // setCurrentIndex. ClearDatav2 and Button3Click can therefore change the list without starting
    // an inspection halfway through.
    connect(ComboBox1, &QComboBox::activated, this, &TTesterForm::ComboBox1Change);
    // The clicked signal passes a checked state that has no use here; the lambda drops it and
    // supplies the command, so one handler serves all four buttons.
    connect(Button1, &QPushButton::clicked, this, [this] { FrameButtonClick(TFrameCommand::DeCompress); });
    connect(Button2, &QPushButton::clicked, this, [this] { FrameButtonClick(TFrameCommand::Compress); });
    connect(Button4, &QPushButton::clicked, this,
            [this] { FrameButtonClick(TFrameCommand::RemoveUnsynchronisation); });
    connect(Button7, &QPushButton::clicked, this, [this] { FrameButtonClick(TFrameCommand::ApplyUnsynchronisation); });
    return group;
}

// ---- The window's own operations ----

QString TTesterForm::FileName() const { return Edit1->text(); }

void TTesterForm::Message(TMessageKind Kind, const QString& Text) {
    // The dialog gets the top-level window as its parent. windowHandle is null until that window
    // has a native counterpart, so a call made before then passes null.
    tutorial::Dialogs().ShowMessage(window()->windowHandle(), Kind, Text);
}

void TTesterForm::ClearDatav1() {
    for (QLineEdit* e : {Edit4, Edit5, Edit6, Edit7, Edit8, Edit16}) e->clear();
    // Changes the visible text only and leaves the selected row alone; saving reads the text
    // through currentText, so the text is what counts.
    ComboBoxID3v1_Genre->setEditText({});
}

// Returns the ID3v2 page to its state without a tag. The constructor uses it for the first
// display, Button3Click before every load, and Button16Click only after a successful removal.
void TTesterForm::ClearDatav2() {
    for (QLineEdit* e : {Edit2, Edit3, Edit10, Edit11, Edit9, Edit14, Edit12, Edit19, Edit18, Edit17, Edit20, Edit15})
        e->clear();
    ComboBox2->setEditText({});
    for (QPlainTextEdit* m : {Memo1, Memo2, Memo3}) m->clear();
    // picture_ and the label are emptied together, since ShowPicture sets them as a pair.
    picture_ = QPixmap();
    Image1->clear();
    Label21->clear();
    // This is state of the tutorial, not of the display: -1 stands before the first picture, whose
    // index is 0. Any code that loads a tag has to clear first, or it would overwrite an index set
    // during the load.
    tutorial_.CurrentAPICIndex = -1;
    Label17->setText(QStringLiteral("Unknown"));
    for (QLabel* value : attributeValues_) value->setText(QStringLiteral("Unknown"));
    // An empty box reports index -1, which ShowFrame and FrameButtonClick then pass on as no
    // frame. The command buttons keep their last enabled state, so it is the check in
    // FrameButtonClick that covers a click at this point.
    ComboBox1->clear();
    for (QCheckBox* c : {CheckBoxUnsynchronised, CheckBoxExtendedHeader, CheckBoxExperimental, CheckBoxCRCPresent})
        c->setChecked(false);
}

void TTesterForm::LoadAPIC(int32_t Index) { ShowPicture(tutorial_.LoadAPIC(Index)); }

void TTesterForm::ShowPicture(const std::optional<tutorial::TAPICShown>& Picture) {
    // An empty result changes nothing: the description, the type and the image all stay as they
    // were.
    if (!Picture) return;
    // The texts are set before the format is looked at, so they describe the current picture even
    // if it cannot be drawn. For "image/png" both texts change and the method returns with format
    // still null.
    Edit15->setText(Picture->Description);
    Label21->setText(Picture->Type);
    // JPEG and bitmap pictures are drawn; any other type, or an image that does not decode,
    // leaves the panel as it was.
    const char* format = nullptr;
    // The comparison is exact, including upper and lower case. "image/jpg" is accepted beside the
    // registered name "image/jpeg".
    if (Picture->MIMEType == u"image/jpeg" || Picture->MIMEType == u"image/jpg") format = "JPEG";
    else if (Picture->MIMEType == u"image/bmp") format = "BMP";
    if (!format) return;
    // Decoding goes into a local pixmap first, so a failure leaves picture_ and Image1 matching
    // each other.
    QPixmap pixmap;
    if (!pixmap.loadFromData(Picture->Picture, format)) return;
    picture_ = pixmap;
    Image1->setPixmap(picture_);
}

// ---- Event handlers ----

void TTesterForm::Button8Click() {
    const QString name = tutorial::Dialogs().OpenFileName(window()->windowHandle());
    // An empty name means that no file was chosen, and the name already in the field is kept.
    if (!name.isEmpty()) Edit1->setText(name);
}

void TTesterForm::Button5Click() {
    // LoadID3v1 returns fields without a result code, so there is no error branch; whatever comes
    // back is shown in the emptied controls.
    ClearDatav1();
    const tutorial::TID3v1Fields fields = tutorial_.LoadID3v1(FileName());
    Edit4->setText(fields.Title);
    Edit5->setText(fields.Artist);
    Edit6->setText(fields.Album);
    Edit7->setText(fields.Year);
    Edit8->setText(fields.Comment);
    Edit16->setText(fields.Track);
    ComboBoxID3v1_Genre->setEditText(fields.Genre);
}

void TTesterForm::Button9Click() {
    // The values are matched to the fields by position: title, artist, album, year, comment,
    // track, genre. They are all strings, so the compiler would not notice two of them swapped.
    const tutorial::TID3v1Fields fields{Edit4->text(),  Edit5->text(),  Edit6->text(),
                                        Edit7->text(),  Edit8->text(),  Edit16->text(),
                                        ComboBoxID3v1_Genre->currentText()};
    const int32_t result = tutorial_.SaveID3v1(FileName(), fields);
    // ID3v1 results are compared with TAGMOOR_SUCCESS and ID3v2 results with TAGWELL_SUCCESS; a
    // handler has to use the constant of its own tag type.
    if (result != tagwell::TAGMOOR_SUCCESS)
        Message(TMessageKind::Plain, QStringLiteral("Error saving ID3v1 tag, error code: %1").arg(result));
}

void TTesterForm::Button15Click() {
    const int32_t result = tutorial_.RemoveID3v1(FileName());
    if (result != tagwell::TAGMOOR_SUCCESS) {
        Message(TMessageKind::Error, QStringLiteral("Error while removing ID3v1 tag, error code: %1").arg(result));
        // After a failure the fields keep their text, so the display is emptied only once the tag
        // has really been removed.
        return;
    }
    ClearDatav1();
}

void TTesterForm::Button3Click() {
    // Clearing comes before the load for two reasons: a failed load must not leave the previous
    // file's values on the page, and ClearDatav2 resets CurrentAPICIndex, which would undo an
    // index set by LoadID3v2.
    ClearDatav2();
    const tutorial::TID3v2Display shown = tutorial_.LoadID3v2(FileName());
    if (shown.Result != tagwell::TAGWELL_SUCCESS) {
        Message(TMessageKind::Error, QStringLiteral("Error loading ID3v2 tag, error code: %1").arg(shown.Result));
        // The version is shown after an error as well; the other controls stay as ClearDatav2 left
        // them.
        Label17->setText(shown.Attributes.Version);
        return;
    }
    Label17->setText(shown.Attributes.Version);
    CheckBoxUnsynchronised->setChecked(shown.Attributes.Unsynchronised);
    CheckBoxExtendedHeader->setChecked(shown.Attributes.ExtendedHeader);
    CheckBoxExperimental->setChecked(shown.Attributes.Experimental);
    CheckBoxCRCPresent->setChecked(shown.Attributes.CRCPresent);

    const tutorial::TID3v2Fields& f = shown.Fields;
    Edit2->setText(f.Title);
    Edit3->setText(f.Artist);
    Edit10->setText(f.Album);
    Edit11->setText(f.Year);
    Edit9->setText(f.RecordingTime);
    Edit14->setText(f.Track);
    ComboBox2->setEditText(f.Genre);
    Edit12->setText(f.URL);
    Memo2->setPlainText(f.Comment);
    Edit19->setText(f.CommentLanguage);
    Edit18->setText(f.CommentDescription);
    Memo3->setPlainText(f.Lyrics);
    Edit17->setText(f.LyricsLanguage);
    Edit20->setText(f.LyricsDescription);

    ShowPicture(shown.Picture);

    ComboBox1->addItems(shown.FrameIDs);
    // A tag without frames leaves the list empty and the inspector cleared. Otherwise ShowFrame is
    // called directly, because selecting a row from code does not emit activated.
    if (ComboBox1->count() > 0) {
        ComboBox1->setCurrentIndex(0);
        ShowFrame();
    }
}

void TTesterForm::Button6Click() {
    // Fourteen strings matched by position, in the order in which Button3Click shows them: eight
    // information fields, then text, language and description for the comment and again for the
    // lyrics. Edit9 is passed only to keep the later values in their places.
    const tutorial::TID3v2Fields fields{
        Edit2->text(),      Edit3->text(),  Edit10->text(),       Edit11->text(), Edit9->text(),
        Edit14->text(),     ComboBox2->currentText(), Edit12->text(),
        Memo2->toPlainText(), Edit19->text(), Edit18->text(),
        Memo3->toPlainText(), Edit17->text(), Edit20->text()};
    // The flag is taken from the check box, so it is the user's current choice and not necessarily
    // the state that was loaded.
    const int32_t result = tutorial_.SaveID3v2(FileName(), fields, CheckBoxUnsynchronised->isChecked());
    if (result != tagwell::TAGWELL_SUCCESS)
        Message(TMessageKind::Error, QStringLiteral("Error saving ID3v2 tag, error code: %1").arg(result));
}

void TTesterForm::Button16Click() {
    const int32_t result = tutorial_.RemoveID3v2(FileName());
    if (result != tagwell::TAGWELL_SUCCESS) {
        Message(TMessageKind::Error, QStringLiteral("Error while removing ID3v2 tag, error code: %1").arg(result));
        return;
    }
    ClearDatav2();
}

void TTesterForm::Button10Click() {
    // Edit15 has two roles: ShowPicture writes the shown picture's description into it, and here
    // its present text becomes the description of the new picture. Unless the user edits it, the
    // new picture gets the description of the one last shown.
    const QString name = tutorial::Dialogs().OpenFileName(window()->windowHandle());
    if (name.isEmpty()) return;
    // Neither the display nor the frame list is refreshed; a picture that cannot be read adds nothing.
    tutorial_.AddAPICFromFile(name, Edit15->text());
}

void TTesterForm::Button11Click() {
    const QString name = tutorial::Dialogs().SaveFileName(window()->windowHandle());
    if (name.isEmpty()) return;
    const tutorial::TSaveAPICResult saved = tutorial_.SaveFirstAPICToFile(name);
    // Only a failed write is reported; other outcomes end without a message. Both values go into a
    // single arg call, which replaces the markers in one pass: with two chained calls a file named
    // "a%2.jpg" would have the error text inserted into its name.
    if (saved.Outcome == tutorial::TSaveAPICResult::WriteFailed)
        Message(TMessageKind::Error, QStringLiteral("Cannot create file \"%1\". %2").arg(saved.FileName, saved.Error));
}

void TTesterForm::Button12Click() { LoadAPIC(0); }

void TTesterForm::Button17Click() {
    // The deletion runs while the argument is evaluated, so it is finished before the message
    // appears, and the message shows its bool result as text. The next line then does the same as
    // a click for the previous picture.
    Message(TMessageKind::Plain, tutorial::BoolText(tutorial_.DeleteCurrentAPIC()));
    UpDown1Click(false);
}

void TTesterForm::UpDown1Click(bool Next) { ShowPicture(Next ? tutorial_.NextAPIC() : tutorial_.PreviousAPIC()); }

void TTesterForm::ComboBox1Change() { ShowFrame(); }

void TTesterForm::FrameButtonClick(TFrameCommand Command) {
    // With no frame chosen the buttons do nothing.
    if (!tutorial_.InspectFrame(ComboBox1->currentIndex())) return;
    // The test above uses InspectFrame only to learn whether the index names a frame; its result
    // is dropped because the command may change the frame.
    tutorial_.RunFrameCommand(ComboBox1->currentIndex(), Command);
    // Inspects the frame again, since a command can change the dump, the attributes and which
    // commands are possible next.
    ShowFrame();
}

void TTesterForm::ShowFrame() {
    // Lives until the method returns, so the cursor covers the inspection and the filling of the
    // controls.
    TBusyCursor busy;
    // The old dump goes first, so it does not remain when there is no frame to show. The labels
    // and buttons are updated only when there is one.
    Memo1->clear();
    const std::optional<tutorial::TFrameInspection> frame = tutorial_.InspectFrame(ComboBox1->currentIndex());
    if (!frame) return;
    SetFrameAttributes(*frame);
    SetFrameCommandButtons(*frame);
    Memo1->setPlainText(frame->Dump);  // one batch
}

void TTesterForm::SetFrameAttributes(const tutorial::TFrameInspection& Frame) {
    // Listed in the order of attributeCaptions without its first entry, the size: eight flags and
    // one size make nine rows.
    const std::array<bool, 8> flags{Frame.TagAlterPreservation, Frame.FileAlterPreservation, Frame.ReadOnly,
                                    Frame.GroupingIdentity,     Frame.Compressed,            Frame.Encrypted,
                                    Frame.Unsynchronised,       Frame.DataLengthIndicator};
    attributeValues_[0]->setText(Frame.Size);
    // Row 0 holds the size, so each flag goes one row further down: flags[4], Compressed, is
    // written to attributeValues_[5], beside the caption "Compressed:".
    for (size_t i = 0; i < flags.size(); ++i) attributeValues_[i + 1]->setText(tutorial::BoolText(flags[i]));
}

void TTesterForm::SetFrameCommandButtons(const tutorial::TFrameInspection& Frame) {
    // The button numbers do not follow the order of the commands, so compare with the captions in
    // BuildFramesGroup before changing a pair. FrameButtonClick checks only that a frame exists;
    // whether a command suits the frame is expressed by these enabled states alone.
    Button2->setEnabled(Frame.CompressEnabled);
    Button1->setEnabled(Frame.DeCompressEnabled);
    Button7->setEnabled(Frame.ApplyUnsynchronisationEnabled);
    Button4->setEnabled(Frame.RemoveUnsynchronisationEnabled);
}
