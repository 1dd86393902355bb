// SPDX-License-Identifier: LGPL-2.1-or-later
// Quavexbench's window: a panel that hosts one display component, a row of buttons that drive it
// through the display library's exported functions, and a 33 ms render timer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QFrame>
#include <QWidget>

#include "DemoDialogs.h"
#include "QuavexBinding.h"

class QPushButton;
class QTimer;

namespace quavexbench {

// A plain panel with a centred caption; reports its resizes.
class TPanel : public QFrame {
public:
    explicit TPanel(QWidget* Parent);
    QString Caption;
    std::function<void()> OnResize;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
};

class TForm1 : public QWidget {
public:
    static constexpr int kClientWidth = 728;
    static constexpr int kClientHeight = 341;

    // Dialogs: real boxes unless replaced (tests, the tour).
    explicit TForm1(TDemoDialogs Dialogs = InteractiveDialogs(), QWidget* Parent = nullptr);
    ~TForm1() override;

    // Loads and binds the library and starts the audio output. False when the program must end
    // (the audio backend is not version 2.4).
    bool FormCreate();
    // Closes slot 0, frees the component, stops and frees the audio output, unloads the library.
    // Runs once; the destructor calls it when nobody did.
    void FormDestroy();

    // Opens FileName into slot 0 of a new component, as Button1 does after its dialog.
    bool OpenFile(const QString& FileName);

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void ButtonPlayClick();
    void Button8Click();
    void ButtonPauseClick();
    void ButtonAddSubsongClick();
    void Panel1Resize();
    void Timer1Timer();

    // The library file FormCreate loads (a bare name: the loader's normal search).
    std::string LibraryFile = QUAVEX_LIBRARY_FILE;
    TQuavexLibrary Library;
    TQuavexHandle Handle = nullptr;
    TDemoDialogs Dialogs;

    TPanel* Panel1;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;
    QPushButton* Button6;
    QPushButton* ButtonPlay;
    QPushButton* Button8;
    QPushButton* ButtonPause;
    QPushButton* ButtonAddSubsong;
    QTimer* Timer1;

    static const QString kOpenFilter;
    static const QString kSaveFilter;
    static const QString kSaveFileName;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    const TQuavexFunctions& Q() const { return Library.Functions(); }
    std::vector<QPushButton*> Buttons() const;
    void EnableButtons(bool Enabled);
    void FitButtonFont();
    bool destroyed_ = false;
    bool audioStarted_ = false;
};

}  // namespace quavexbench
