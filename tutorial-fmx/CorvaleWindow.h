// SPDX-License-Identifier: LGPL-2.1-or-later
// The Corvale window: the tag tutorial as a Qt Quick window whose controls sit on one animated 3D
// layer (CorvaleWindow.qml). This class is the window's code: it finds the controls by their names, runs
// their events through tutorial::TTagTutorial (the logic Tagbench uses too) and shows the results.
#pragma once

#include <memory>

#include <QImage>
#include <QObject>
#include <QQmlApplicationEngine>
#include <QVariant>

#include "TagTutorial.h"
#include "TutorialDialogs.h"

class QQuickWindow;
class TPictureProvider;

class TCorvaleForm final : public QObject {
    Q_OBJECT
public:
    TCorvaleForm();
    ~TCorvaleForm() override;

    QQuickWindow* Window() const { return window_; }
    QObject* Control(const char* Name) const;
    tutorial::TTagTutorial& Tutorial() { return tutorial_; }

    void ClearDatav1();
    void ClearDatav2();
    void LoadAPIC(int32_t Index);
    // Fills a genre list with the library's genre table, so that a row's position is the genre's number.
    static void PopulateGenres(QObject* ComboBox);

private slots:
    void Button1Click();   // "Select..."
    void Button2Click();   // ID3v1 "Load"
    void Button3Click();   // ID3v1 "Save"
    void Button4Click();   // ID3v1 "Remove"
    void Button5Click();   // ID3v2 "Load"
    void Button6Click();   // ID3v2 "Save"
    void Button7Click();   // ID3v2 "Remove"
    void Button8Click();   // "Get first APIC stream into TPicture..."
    void Button9Click();   // "Delete this APIC"
    void Button10Click();  // "Save APIC to file..."
    void Button11Click();  // "Add APIC from file..."
    void Button16Click();  // "<"
    void Button17Click();  // ">"
    void ComboBox1Click();
    void Button12Click();  // "Compress"
    void Button13Click();  // "DeCompress"
    void Button14Click();  // "Apply Unsynchronisation"
    void Button15Click();  // "Remove Unsynchronisation"

private:
    void Connect(const char* Name, const char* Signal, const char* Slot);
    QString Text(const char* Name) const;
    void SetText(const char* Name, const QString& Text);
    void Set(const char* Name, const char* Property, const QVariant& Value);
    void Message(tutorial::TMessageKind Kind, const QString& Text);
    QString FileName() const { return Text("Edit1"); }
    void AnimateLayer();
    void ShowPicture(const std::optional<tutorial::TAPICShown>& Picture);
    void SetPicture(const QImage& Image);
    void ShowFrame();
    void FrameCommand(tutorial::TFrameCommand Command);

    tutorial::TTagTutorial tutorial_;
    QQmlApplicationEngine engine_;
    TPictureProvider* pictures_ = nullptr;  // owned by the engine
    QQuickWindow* window_ = nullptr;
    int pictureVersion_ = 0;
};
