// SPDX-License-Identifier: LGPL-2.1-or-later
// The small conversions the tutorial windows share: the frame dump, picture MIME types and file
// extensions, the recording time as text, the track number.
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include "TagTutorial.h"

namespace tutorial {

// Builds the whole dump as one string. An empty payload never enters the loop and gives an empty
// string. With 20 bytes there are two lines, starting "0000000: " and "0000016: ", since the
// offset is decimal although the bytes are hexadecimal.
QString DumpPayload(const std::vector<uint8_t>& Payload) {
    static constexpr char hex[] = "0123456789ABCDEF";
    constexpr size_t perLine = 16;
    QString dump;
    // A full line takes 7 + 2 characters for the offset, 16 * 3 for the bytes, 1 space and 16
    // characters, 74 in all plus the line break. 76 per line therefore covers it, and the + 1
    // counts a last partial line.
    dump.reserve(static_cast<qsizetype>((Payload.size() / perLine + 1) * 76));
    for (size_t offset = 0; offset < Payload.size(); offset += perLine) {
        if (offset > 0) dump += QLatin1Char('\n');
        // The last line may be short: for 20 bytes at offset 16 the count is 4.
        const size_t count = std::min(perLine, Payload.size() - offset);
        // Seven digits at least; wider offsets are written in full.
        dump += QStringLiteral("%1: ").arg(offset, 7, 10, QLatin1Char('0'));
        for (size_t i = 0; i < perLine; ++i) {
            if (i < count) {
                const uint8_t b = Payload[offset + i];
                // The high four bits come first, so 0xA7 is written as "A7".
                dump += QLatin1Char(hex[b >> 4]);
                dump += QLatin1Char(hex[b & 15]);
                dump += QLatin1Char(' ');
            } else {
                // Three blanks stand in for each missing byte, which keeps the character column
                // aligned on a short last line.
                dump += QLatin1String("   ");
            }
        }
        dump += QLatin1Char(' ');
        for (size_t i = 0; i < count; ++i) {
            const uint8_t b = Payload[offset + i];
            // Replacing the bytes below 32 also keeps a line feed in the payload from splitting a
            // line of the dump. The other bytes become the Unicode character of the same number,
            // which is the ISO-8859-1 reading.
            dump += (b < 32 || b == 255) ? QChar(u'_') : QChar(static_cast<char16_t>(b));
        }
    }
    return dump;
}

std::string PictureMIMEType(const QString& FileName) {
    // The suffix is what follows the last dot, without the dot itself: "cover.front.jpeg" gives
    // "JPEG". A name with no dot gives an empty suffix and so an empty MIME type.
    const QString extension = QFileInfo(FileName).suffix().toUpper();
    if (extension == u"JPG" || extension == u"JPEG") return "image/jpeg";
    if (extension == u"PNG") return "image/png";
    if (extension == u"BMP") return "image/bmp";
    if (extension == u"GIF") return "image/gif";
    return {};
}

// The type is compared exactly, including case, so a spelling such as "image/jpg" leaves the name
// as it is.
QString PictureFileNameForMIME(const QString& FileName, std::string_view MIMEType) {
    QString extension;
    if (MIMEType == "image/jpeg") extension = QStringLiteral(".jpg");
    else if (MIMEType == "image/png") extension = QStringLiteral(".png");
    else if (MIMEType == "image/gif") extension = QStringLiteral(".gif");
    else if (MIMEType == "image/bmp") extension = QStringLiteral(".bmp");
    else return FileName;
    // Replace the extension of the last path element only; a name without one gets it appended.
    const QFileInfo info(FileName);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot >= 0 ? name.left(dot) : name;
    // The directory part is kept by cutting the length of the last element from the end. For
    // "a.b/cover.png" and "image/jpeg", 13 - 9 leaves "a.b/", and the result is "a.b/cover.jpg";
    // the dot in the directory name plays no part.
    return FileName.left(FileName.size() - name.size()) + base + extension;
}

QString FormatRecordingTime(quavex::toolkit::TDateTime DateTime) {
    if (DateTime == 0) return {};
    try {
        // A value that cannot be decoded raises EConvertError, which the handler below turns into
        // an empty text, so callers need no handling of their own.
        const quavex::toolkit::TCivilDateTime civil = quavex::toolkit::DecodeDateTime(DateTime);
        const QDate date(civil.Year, civil.Month, civil.Day);
        const QTime time(civil.Hour, civil.Minute, civil.Second);
        const QLocale locale;
        QString text = locale.toString(date, QLocale::ShortFormat);
        if (time != QTime(0, 0)) {
            // The locale's long time format (with seconds), without the time zone a bare
            // recording time does not have.
            QString format = locale.timeFormat(QLocale::LongFormat);
            // Removing the zone letter can leave a blank at the end, as in "HH:mm:ss t"; the
            // trimming on the next line takes it off.
            format.remove(QLatin1Char('t'));
            text += QLatin1Char(' ') + locale.toString(time, format.trimmed());
        }
        return text;
    } catch (const quavex::toolkit::EConvertError&) {
        return {};
    }
}

uint8_t TrackNumber(const QString& Text) {
    bool ok = false;
    const int number = Text.trimmed().toInt(&ok, 10);
    // The range test comes before the narrowing cast: without it "300" would wrap to 44. A text
    // such as "5/12" fails the conversion and gives 0, while " 7 " is trimmed and gives 7.
    return ok && number >= 0 && number <= 255 ? static_cast<uint8_t>(number) : 0;
}

QString BoolText(bool Value) { return Value ? QStringLiteral("True") : QStringLiteral("False"); }

// The position in this list is not the ID3v1 genre number: the standard's number 0 is Blues, while
// the entry here is "A Cappella". The size must follow the number of names: one name fewer would
// leave a null pointer at the end, one more would not compile.
const std::array<const char*, 148> TutorialGenres{
    "A Cappella", "Acid", "Acid Jazz", "Acid Punk", "Acoustic", "Alt. Rock", "Alternative", "Ambient", "Anime",
    "Avantgarde", "Ballad", "Bass", "Beat", "Bebob", "Big Band", "Black Metal", "Bluegrass", "Blues", "Booty Bass",
    "BritPop", "Cabaret", "Celtic", "Chamber Music", "Chanson", "Chorus", "Christian Gangsta", "Christian Rap",
    "Christian Rock", "Classic Rock", "Classical", "Club", "Club-House", "Comedy", "Contemporary Christian",
    "Country", "Crossover", "Cult", "Dance", "Dance Hall", "Darkwave", "Death Metal", "Disco", "Dream",
    "Drum & Base", "Drum Solo", "Duet", "Easy Listening", "Electronic", "Ethnic", "Eurodance", "Euro-House",
    "Euro-Techno", "Fast-Fusion", "Folk", "Folk/Rock", "Folklore", "Freestyle", "Funk", "Fusion", "Game",
    "Gangsta Rap", "Goa", "Gospel", "Gothic", "Gothic Rock", "Grunge", "Hard Rock", "Hardcore", "Heavy Metal",
    "Hip-Hop", "House", "Humour", "Indie", "Industrial", "Instrumental", "Instrumental Pop", "Instrumental Rock",
    "Jazz", "Jazz+Funk", "JPop", "Jungle", "Latin", "Lo-Fi", "Meditative", "Merengue", "Metal", "Musical",
    "National Folk", "Native American", "Negerpunk", "New Age", "New Wave", "Noise", "Oldies", "Opera", "Other",
    "Polka", "Polsk Punk", "Pop", "Pop/Funk", "Pop-Folk", "Porn Groove", "Power Ballad", "Pranks", "Primus",
    "Progressive Rock", "Psychedelic", "Psychedelic Rock", "Punk", "Punk Rock", "R&B", "Rap", "Rave", "Reggae",
    "Retro", "Revival", "Rhythmic Soul", "Rock", "Rock & Roll", "Salsa", "Samba", "Satire", "Showtunes", "Ska",
    "Slow Jam", "Slow Rock", "Sonata", "Soul", "Sound Clip", "Soundtrack", "Southern Rock", "Space", "Speech",
    "Swing", "Symphonic Rock", "Symphony", "Synthpop", "Tango", "Techno", "Techno-Industrial", "Terror",
    "Thrash Metal", "Top 40", "Trailer", "Trance", "Tribal", "Trip-Hop", "Vocal",
};

}  // namespace tutorial
