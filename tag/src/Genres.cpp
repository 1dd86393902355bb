// SPDX-License-Identifier: LGPL-2.1-or-later
// The ID3v1 genre table and the conversions between a genre number and its name.
#include "Tagmoor.h"

namespace tagwell {

namespace {
// Translates between the genre byte of a record and its text through one table, in which a name's
// position is its number. Both directions fall back to this number when they find no match, so
// neither can fail. It has to stay the position of "Other" in the table.
constexpr uint8_t kOther = 12;
}  // namespace

// The order is part of the file format: inserting, removing or sorting names would change the
// meaning of bytes already stored in files. New names can only go at the end.
const std::array<std::string_view, ID3_GENRE_COUNT> ID3Genres{
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial", "Alternative",
    "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk",
    "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise",
    "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop", "Instrumental Rock",
    "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream",
    "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle",
    "Native American", "Cabaret", "New Wave", "Psychedelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk", "Folk-Rock",
    "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival", "Celtic", "Bluegrass", "Avantgarde",
    "Gothic Rock", "Progressive Rock", "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus",
    "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera", "Chamber Music", "Sonata",
    "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba",
    "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo",
    "A capella", "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House", "Hardcore", "Terror", "Indie",
    "BritPop", "Negerpunk", "Polsk Punk", "Beat", "Christian Gangsta Rap", "Heavy Metal", "Black Metal",
    "Crossover", "Contemporary Christian", "Christian Rock", "Merengue", "Salsa", "Trash Metal", "Anime",
    "JPop", "SynthPop",
};

// Genre 17 gives "Rock"; a number past the table, such as 255, gives "Other". Loading and saving
// such a tag therefore replaces the byte with 12.
std::string ID3GenreDataToString(uint8_t GenreIndex) {
    return std::string(ID3Genres[GenreIndex < ID3Genres.size() ? GenreIndex : kOther]);
}

// The comparison is exact, including case: "Rock" gives 17, but "rock" matches nothing and gives
// 12.
uint8_t ID3GenreStringToData(std::string_view Genre) {
    // A common misspelling of index 67.
    if (Genre == "Psychadelic") Genre = "Psychedelic";
    for (size_t i = 0; i < ID3Genres.size(); ++i)
        if (ID3Genres[i] == Genre) return static_cast<uint8_t>(i);
    return kOther;
}

}  // namespace tagwell
