// SPDX-License-Identifier: LGPL-2.1-or-later
// Test media and a recording dialog handler for the tutorial window tests.
#pragma once

#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>

#include "MediaFiles.h"
#include "Tagwell.h"
#include "TutorialDialogs.h"

namespace tutorialtest {

// Records every message and answers the file dialogs from a queue of names (empty: cancelled).
class TRecordingDialogs final : public tutorial::TDialogHandler {
public:
    TRecordingDialogs() { tutorial::SetDialogHandler(this); }
    ~TRecordingDialogs() override { tutorial::SetDialogHandler(nullptr); }
    TRecordingDialogs(const TRecordingDialogs&) = delete;
    TRecordingDialogs& operator=(const TRecordingDialogs&) = delete;

    void ShowMessage(QWindow*, tutorial::TMessageKind Kind, const QString& Text) override {
        Messages.emplace_back(Kind, Text);
    }
    QString OpenFileName(QWindow*) override { return Next(); }
    QString SaveFileName(QWindow*) override { return Next(); }

    std::vector<std::pair<tutorial::TMessageKind, QString>> Messages;
    std::deque<QString> Answers;

private:
    QString Next() {
        if (Answers.empty()) return {};
        QString name = Answers.front();
        Answers.pop_front();
        return name;
    }
};

// About a quarter second of silent MPEG-1 layer III frames, no tag.
inline void WriteSilentMp3(const QString& path) {
    testsupport::WriteString(path.toStdString(), testsupport::MpegFrames(10, testsupport::FrameFill::Zeros));
}

// A silent MP3 with an ID3v2 tag of the given version filled by fill.
inline void WriteTaggedMp3(const QString& path, uint8_t majorVersion,
                           const std::function<void(tagwell::TID3v2Tag&)>& fill) {
    WriteSilentMp3(path);
    tagwell::TID3v2Tag tag;
    tag.MajorVersion = majorVersion;
    fill(tag);
    tag.SaveToFile(path.toStdU16String());
}

// An image of one colour, encoded in the format ("JPEG", "PNG", "BMP").
inline QByteArray ImageBytes(const QColor& colour, const char* format, int size = 48) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}

// Appends an "APIC" frame with the picture bytes.
inline int32_t AddPicture(tagwell::TID3v2Tag& tag, const QByteArray& bytes, const std::string& mime,
                          const std::u16string& description, int32_t type = 3) {
    const int32_t index = tag.AddFrame("APIC");
    quavex::toolkit::TMemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    tag.SetUnicodeCoverPictureFromStream(index, description, stream, mime, type);
    return index;
}

// True when the colour is within a JPEG's error of the expected one.
inline bool Near(const QColor& a, const QColor& b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Runs the system's Python (which has mutagen) on a script with arguments; returns its output.
inline QByteArray RunPython(const QString& script, const QStringList& arguments) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + arguments);
    python.waitForFinished(60000);
    return python.readAllStandardOutput() + python.readAllStandardError();
}

}  // namespace tutorialtest
