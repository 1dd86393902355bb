// SPDX-License-Identifier: LGPL-2.1-or-later
// The Tagbench window: the tag library's tutorial in Qt Widgets. Every control carries the name
// the tutorial gives it (objectName), so that readers and tests find it; what each control does
// with the tag library lives in tutorial::TTagTutorial.
#pragma once

#include <array>

#include <QWidget>

#include "TagTutorial.h"
#include "TutorialDialogs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TUpDown;

class TTesterForm final : public QWidget {
    Q_OBJECT
public:
    explicit TTesterForm(QWidget* parent = nullptr);

    tutorial::TTagTutorial& Tutorial() { return tutorial_; }

    // The window's own operations.
    void ClearDatav1();
    void ClearDatav2();
    void LoadAPIC(int32_t Index);

private:
    // Event handlers, one per control.
    void Button8Click();   // "Select..."
    void Button5Click();   // ID3v1 "Load"
    void Button9Click();   // ID3v1 "Save"
    void Button15Click();  // ID3v1 "Remove"
    void Button3Click();   // ID3v2 "Load"
    void Button6Click();   // ID3v2 "Save"
    void Button16Click();  // ID3v2 "Remove"
    void Button10Click();  // "Add APIC from file..."
    void Button11Click();  // "Save APIC to file..."
    void Button12Click();  // "Get first APIC stream into TPicture..."
    void Button17Click();  // "Delete this APIC"
    void UpDown1Click(bool Next);
    void ComboBox1Change();
    void FrameButtonClick(tutorial::TFrameCommand Command);

    void ShowPicture(const std::optional<tutorial::TAPICShown>& Picture);
    void ShowFrame();
    void SetFrameAttributes(const tutorial::TFrameInspection& Frame);
    void SetFrameCommandButtons(const tutorial::TFrameInspection& Frame);
    void Message(tutorial::TMessageKind Kind, const QString& Text);
    QString FileName() const;

    QWidget* BuildID3v1Tab();
    QWidget* BuildID3v2Tab();
    QWidget* BuildPictureGroup();
    QWidget* BuildFramesGroup();

    tutorial::TTagTutorial tutorial_;

    QLineEdit* Edit1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    // ID3v1 tab.
    QLineEdit *Edit4 = nullptr, *Edit5 = nullptr, *Edit6 = nullptr, *Edit7 = nullptr, *Edit8 = nullptr,
              *Edit16 = nullptr;
    QComboBox* ComboBoxID3v1_Genre = nullptr;
    // ID3v2 tab.
    QLabel* Label17 = nullptr;
    QCheckBox *CheckBoxUnsynchronised = nullptr, *CheckBoxExtendedHeader = nullptr,
              *CheckBoxExperimental = nullptr, *CheckBoxCRCPresent = nullptr;
    QLineEdit *Edit2 = nullptr, *Edit3 = nullptr, *Edit10 = nullptr, *Edit11 = nullptr, *Edit9 = nullptr,
              *Edit14 = nullptr, *Edit12 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QPlainTextEdit *Memo2 = nullptr, *Memo3 = nullptr;
    QLineEdit *Edit19 = nullptr, *Edit18 = nullptr, *Edit17 = nullptr, *Edit20 = nullptr;
    // Picture group.
    QLabel* Image1 = nullptr;
    QLabel* Label21 = nullptr;
    QLineEdit* Edit15 = nullptr;
    TUpDown* UpDown1 = nullptr;
    QPixmap picture_;
    // Frames group.
    QComboBox* ComboBox1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    std::array<QLabel*, 9> attributeValues_{};
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button4 = nullptr, *Button7 = nullptr;
};
