// SPDX-License-Identifier: LGPL-2.1-or-later
// The component's subsong operations: the list filled on opening from subsong frames, a mix-tag
// or a cue sheet; the frames written back (read by mutagen); cue sheets saved with the overwrite
// question.
#include <cstdio>
#include <filesystem>

#include "ComponentFixture.h"
#include "Subsongs.h"

using namespace quavex;
using quavextest::ComponentFixture;
using quavextest::U16;

namespace {

TStringList Lines(std::initializer_list<const char16_t*> entries) {
    TStringList list;
    for (const char16_t* e : entries) list.Add(e);
    return list;
}

std::vector<std::u16string> Entries(const TStringList& list) { return {list.begin(), list.end()}; }

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The subsong frames as mutagen reads them: "ID=line|line|..." per frame, sorted by ID.
std::string MutagenFrames(const std::string& file) {
    const std::string script =
        "import sys\n"
        "from mutagen.id3 import ID3, TIT2\n"
        "t = ID3(sys.argv[1])\n"
        "out = {}\n"
        "for raw in t.unknown_frames:\n"
        "    fid = raw[:4].decode('latin-1')\n"
        "    if fid in ('SESP', 'SEST', 'SESA', 'SEAT'):\n"
        "        f = TIT2._fromData(t._header, 0, raw[10:])\n"
        "        out[fid] = '|'.join(f.text[0].split('\\r\\n'))\n"
        "print(';'.join(k + '=' + out[k] for k in sorted(out)), end='')\n";
    const std::string scriptPath = file + ".py";
    std::ofstream(scriptPath) << script;
    std::string out;
    if (FILE* p = popen(("/usr/bin/python3 '" + scriptPath + "' '" + file + "' 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    std::remove(scriptPath.c_str());
    return out;
}

class SubsongOpsTest : public ComponentFixture {
protected:
    void SetUp() override {
        ComponentFixture::SetUp();
        comp->SetCacheSampleInSeparateThread(false);
        mp3 = quavextest::MakeMp3(dir, "mix.mp3", 2, 2.0);
    }
    // Gives mp3 an ID3v2 tag with the frames set by fill.
    // The slot is closed first: a whole-file rewrite is refused while its channel holds the file.
    void Tag(const std::function<void(tagwell::TID3v2Tag&)>& fill, bool unsynchronised = false) {
        comp->StreamClose(0);
        tagwell::TID3v2Tag tag;
        fill(tag);
        if (unsynchronised) tag.ApplyUnsynchronisationOnAllFrames();
        ASSERT_EQ(tag.SaveToFile(U16(mp3)), tagwell::TAGWELL_SUCCESS);
    }
    // Opens mp3 in slot 0; the boxes recorded afterwards are those of the operation under test.
    void OpenSlot() {
        ASSERT_TRUE(comp->StreamOpen(U16(mp3), 0, 0));
        dialogs.boxes.clear();
    }
    TSubsongSeeks& Subsongs() { return *comp->Streams().Index[0].Subsongs; }
    std::string mp3;
};

}  // namespace

// Opening fills the list from the first source that has it: the subsong frames (before a mix-tag
// and a cue sheet), a mix-tag (before a cue sheet), a cue sheet beside the file.
TEST_F(SubsongOpsTest, OpeningFillsTheListFromFramesMixTagOrCueSheet) {
    const std::string mixTag =
        "x\r\n#Helium2 MixTag\r\n<Mix>\r\n"
        "<Track>\r\n<Artist>A1</Artist>\r\n<Title>Rock &amp; Roll</Title>\r\n<SongLength>180</SongLength>\r\n</Track>\r\n"
        "<Track>\r\n<Artist>A2</Artist>\r\n<Title>&eacute;t&eacute;</Title>\r\n<SongLength>200</SongLength>\r\n</Track>\r\n"
        "<Track>\r\n<Artist>A3</Artist>\r\n<Title>T3</Title>\r\n<SongLength>240</SongLength>\r\n</Track>\r\n</Mix>";
    std::ofstream(dir.Path("mix.CUE")) << "PERFORMER \"P\"\r\nTITLE \"Cue Album\"\r\nFILE \"mix.mp3\" MP3\r\n"
                                          "  TRACK 01 AUDIO\r\n    TITLE \"C1\"\r\n    PERFORMER \"CP1\"\r\n    INDEX 01 00:00:00\r\n"
                                          "  TRACK 02 AUDIO\r\n    TITLE \"C2\"\r\n    PERFORMER \"CP2\"\r\n    INDEX 01 03:25:37\r\n";

    // The cue sheet alone.
    ASSERT_NO_FATAL_FAILURE(OpenSlot());
    EXPECT_EQ(Entries(Subsongs().Seeks), (std::vector<std::u16string>{u"0", u"205493"}));
    EXPECT_EQ(Entries(Subsongs().Titles), (std::vector<std::u16string>{u"C1", u"C2"}));
    EXPECT_EQ(Entries(Subsongs().Artists), (std::vector<std::u16string>{u"CP1", u"CP2"}));
    EXPECT_EQ(Subsongs().AlbumTitle, u"Cue Album");
    EXPECT_TRUE(comp->StreamLoadSubsongs(0));

    // A mix-tag wins over the cue sheet.
    Tag([&](tagwell::TID3v2Tag& t) { t.SetUnicodeText("TXXX", quavex::toolkit::Utf8ToUnicode(mixTag)); });
    ASSERT_NO_FATAL_FAILURE(OpenSlot());
    EXPECT_EQ(Entries(Subsongs().Seeks), (std::vector<std::u16string>{u"0", u"180000", u"380000"}));
    EXPECT_EQ(Entries(Subsongs().Titles), (std::vector<std::u16string>{u"Rock & Roll", u"\u00E9t\u00E9", u"T3"}));
    EXPECT_EQ(Entries(Subsongs().Artists), (std::vector<std::u16string>{u"A1", u"A2", u"A3"}));

    // Subsong frames win over both; titles are fitted to the starts.
    Tag([&](tagwell::TID3v2Tag& t) {
        t.SetUnicodeText("TXXX", quavex::toolkit::Utf8ToUnicode(mixTag));
        t.SetUnicodeText("SESP", u"0\r\n5000\r\n9000\r\n");
        t.SetUnicodeText("SEST", u"only\r\n");
    });
    ASSERT_NO_FATAL_FAILURE(OpenSlot());
    EXPECT_EQ(Entries(Subsongs().Seeks), (std::vector<std::u16string>{u"0", u"5000", u"9000"}));
    EXPECT_EQ(Entries(Subsongs().Titles), (std::vector<std::u16string>{u"only", u"", u""}));
    EXPECT_EQ(Subsongs().Artists.Count(), 3);

    // A broken cue sheet (a track without an INDEX line) makes StreamLoadSubsongs false.
    Tag([](tagwell::TID3v2Tag& t) { t.SetUnicodeText("TIT2", u"plain"); });
    std::ofstream(dir.Path("mix.CUE"), std::ios::trunc) << "TITLE \"X\"\r\n  TRACK 01 AUDIO\r\n    TITLE \"C1\"\r\n";
    ASSERT_NO_FATAL_FAILURE(OpenSlot());
    EXPECT_FALSE(comp->StreamLoadSubsongs(0));
    EXPECT_FALSE(comp->StreamLoadSubsongs(5));
    comp->StreamClose(0);
    EXPECT_FALSE(comp->StreamLoadSubsongs(0));  // a free slot has no file to read from
    EXPECT_TRUE(dialogs.boxes.empty());
}

// The four frames are written as text that mutagen reads, both events are raised around the
// save, and a tag that was unsynchronised is written so again and stays plain in memory.
TEST_F(SubsongOpsTest, SavingSubsongFramesRaisesBothEvents) {
    for (const bool unsynchronised : {false, true}) {
        SCOPED_TRACE(unsynchronised);
        Tag([](tagwell::TID3v2Tag& t) { t.SetUnicodeText("TIT2", u"\u00FF title with FF 00"); }, unsynchronised);
        ASSERT_NO_FATAL_FAILURE(OpenSlot());
        EXPECT_EQ(comp->Streams().Index[0].ID3v2TagNeedsUnsynchronisation, unsynchronised);
        std::vector<std::string> events;
        comp->SetBeforeTagSave([&](QObject* sender, uint32_t index) {
            EXPECT_EQ(sender, comp);
            events.push_back("before " + std::to_string(index));
        });
        comp->SetAfterTagSave([&](QObject* sender, uint32_t index, bool success) {
            EXPECT_EQ(sender, comp);
            events.push_back("after " + std::to_string(index) + " " + std::to_string(success));
        });
        tagwell::TID3v2Tag& tag = *comp->Streams().Index[0].ID3v2Tag;
        // Twice: the second save must not transform the frames a second time.
        for (int round = 0; round < 2; ++round)
            ASSERT_TRUE(comp->ID3v2_SaveSubsongs(0, tag, Lines({u"First", u"Sec\u00FFond"}), Lines({u"Ann", u"Bob"}),
                                                 Lines({u"0", u"65000"}), Lines({u"Alb", u"Alb"})));
        EXPECT_EQ(events, (std::vector<std::string>{"before 0", "after 0 1", "before 0", "after 0 1"}));
        EXPECT_EQ(tag.GetUnicodeText("TIT2"), u"\u00FF title with FF 00");
        EXPECT_EQ(MutagenFrames(mp3), "SEAT=Alb|Alb|;SESA=Ann|Bob|;SESP=0|65000|;SEST=First|Sec\u00FFond|")
            << "as read by mutagen";
        tagwell::TID3v2Tag reread;
        ASSERT_EQ(reread.LoadFromFile(U16(mp3)), tagwell::TAGWELL_SUCCESS);
        EXPECT_EQ(reread.Unsynchronised, unsynchronised);
        reread.RemoveUnsynchronisationOnAllFrames();
        EXPECT_EQ(reread.GetUnicodeText("TIT2"), u"\u00FF title with FF 00");

        // A folder in the file's place: the save fails and AfterTagSave says so.
        events.clear();
        const std::string moved = mp3 + ".away";
        std::filesystem::rename(mp3, moved);
        std::filesystem::create_directory(mp3);
        EXPECT_FALSE(comp->ID3v2_SaveSubsongs(0, tag, Lines({}), Lines({}), Lines({}), Lines({})));
        EXPECT_EQ(events, (std::vector<std::string>{"before 0", "after 0 0"}));
        std::filesystem::remove(mp3);
        std::filesystem::rename(moved, mp3);
        comp->SetBeforeTagSave(nullptr);
        comp->SetAfterTagSave(nullptr);
        comp->StreamClose(0);
        std::filesystem::remove(mp3);
        mp3 = quavextest::MakeMp3(dir, "mix.mp3", 2, 2.0);
    }
}

// A BeforeTagSave handler that closes the slot takes the slot's tag with it: nothing is saved,
// AfterTagSave reports false.
TEST_F(SubsongOpsTest, SlotClosedByBeforeTagSaveIsNotSaved) {
    Tag([](tagwell::TID3v2Tag& t) { t.SetUnicodeText("TIT2", u"x"); });
    ASSERT_NO_FATAL_FAILURE(OpenSlot());
    const auto before = quavextest::ReadBytes(mp3);
    std::vector<bool> results;
    comp->SetBeforeTagSave([&](QObject*, uint32_t) { comp->StreamClose(0); });
    comp->SetAfterTagSave([&](QObject*, uint32_t, bool ok) { results.push_back(ok); });
    EXPECT_FALSE(comp->ID3v2_SaveSubsongs(0, *comp->Streams().Index[0].ID3v2Tag, Lines({u"t"}), Lines({u"a"}),
                                          Lines({u"0"}), Lines({u""})));
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(quavextest::ReadBytes(mp3), before);
}

// Only MPEG audio takes a new tag in front: the subsongs of a tracker module (whose decoder keeps
// no descriptor of the file, so nothing else holds the save back) are not written into it, and
// AfterTagSave reports the save as not done; the module still opens afterwards.
TEST_F(SubsongOpsTest, NoSubsongTagInFrontOfATrackerModule) {
    const std::string mod = testsupport::ProTracker(dir, "mix.mod");
    const auto before = quavextest::ReadBytes(mod);
    ASSERT_TRUE(comp->StreamOpen(U16(mod), 0, 0));
    std::vector<bool> results;
    comp->SetAfterTagSave([&](QObject*, uint32_t, bool ok) { results.push_back(ok); });
    EXPECT_FALSE(comp->ID3v2_SaveSubsongs(0, *comp->Streams().Index[0].ID3v2Tag, Lines({u"t"}), Lines({u"a"}),
                                          Lines({u"0"}), Lines({u""})));
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(quavextest::ReadBytes(mod), before);
}

// A cue sheet of 10 subsongs: the lines of the format (track numbers 01 to 10); an existing sheet
// is replaced only after the question is answered Yes, and without a question when SuppressErrors
// is on; an empty list writes nothing.
TEST_F(SubsongOpsTest, SavingACueSheetAsksBeforeOverwriting) {
    ASSERT_NO_FATAL_FAILURE(OpenSlot());
    const std::u16string audioName = U16(dir.Path("album.flac"));
    const std::string cue = dir.Path("album.CUE");
    EXPECT_FALSE(comp->StreamSaveCUE(0, audioName));  // no subsongs
    EXPECT_FALSE(std::filesystem::exists(cue));

    Subsongs().AlbumTitle = u"  The Album \t";
    for (int i = 0; i < 10; ++i) {
        const std::u16string n = quavex::toolkit::Utf8ToUnicode(std::to_string(i + 1));
        Subsongs().Add(quavex::toolkit::Utf8ToUnicode(std::to_string(i * 61040)), u"Song " + n, u"Artist " + n, u"");
    }
    ASSERT_TRUE(comp->StreamSaveCUE(0, audioName));
    EXPECT_TRUE(dialogs.boxes.empty());
    std::string expected = "PERFORMER \"Artist 1\"\r\nTITLE \"The Album\"\r\nFILE \"album.flac\" FLAC\r\n";
    // Start i is i minutes, i seconds and 40 x i milliseconds (3 x i frames of 1/75 s).
    const char* times[] = {"00:00:00", "01:01:03", "02:02:06", "03:03:09", "04:04:12",
                           "05:05:15", "06:06:18", "07:07:21", "08:08:24", "09:09:27"};
    for (int i = 0; i < 10; ++i) {
        char number[3];
        std::snprintf(number, sizeof number, "%02d", i + 1);
        expected += std::string("  TRACK ") + number + " AUDIO\r\n    TITLE \"Song " + std::to_string(i + 1) +
                    "\"\r\n    PERFORMER \"Artist " + std::to_string(i + 1) + "\"\r\n    INDEX 01 " + times[i] + "\r\n";
    }
    EXPECT_EQ(ReadText(cue), expected);

    // Exists: asked, No keeps it.
    std::ofstream(cue, std::ios::trunc) << "old sheet";
    dialogs.SetAnswer(mrNo);
    EXPECT_FALSE(comp->StreamSaveCUE(0, audioName));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].Text, u"File exists: " + U16(cue) + u"\r\nOverwrite?");
    EXPECT_EQ(dialogs.boxes[0].Kind, TDialogKind::Confirmation);
    EXPECT_EQ(dialogs.boxes[0].Buttons, dbYes | dbNo);
    EXPECT_EQ(ReadText(cue), "old sheet");
    // Yes replaces it.
    dialogs.SetAnswer(mrYes);
    EXPECT_TRUE(comp->StreamSaveCUE(0, audioName));
    EXPECT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(ReadText(cue), expected);
    // SuppressErrors: replaced without a question.
    std::ofstream(cue, std::ios::trunc) << "old sheet";
    comp->SetSuppressErrors(true);
    EXPECT_TRUE(comp->StreamSaveCUE(0, audioName));
    EXPECT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(ReadText(cue), expected);
    comp->SetSuppressErrors(false);

    // A folder that does not exist: the error box, nothing written.
    const std::u16string nowhere = U16(dir.Path("none/x.mp3"));
    EXPECT_FALSE(comp->StreamSaveCUE(0, nowhere));
    ASSERT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_EQ(dialogs.boxes[2].Text, u"Error saving file: " + U16(dir.Path("none/x.CUE")) + u": No such file or directory");
    EXPECT_EQ(dialogs.boxes[2].Kind, TDialogKind::Error);

    // A start that is no number: the conversion error reaches the caller; the old sheet stays.
    Subsongs().Seeks.Add(u"soon");
    EXPECT_THROW(comp->StreamSaveCUE(0, audioName), EConvertError);
    EXPECT_EQ(ReadText(cue), expected);
}

// Reading a cue sheet writes the subsong frames only when WriteSubsongs is on and the tag keeps
// such frames already.
TEST_F(SubsongOpsTest, CueSheetGoesIntoTheFramesOnlyWhereTheyExist) {
    std::ofstream(dir.Path("mix.cue")) << "TITLE \"Album\"\r\n  TRACK 01 AUDIO\r\n    TITLE \"C1\"\r\n"
                                          "    PERFORMER \"P1\"\r\n    INDEX 01 00:00:00\r\n"
                                          "  TRACK 02 AUDIO\r\n    TITLE \"C2\"\r\n    PERFORMER \"P2\"\r\n"
                                          "    INDEX 00 00:01:00\r\n    INDEX 01 00:02:00\r\n";
    struct Case {
        bool writeSubsongs, hasFrames, written;
    };
    for (const Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        SCOPED_TRACE(std::to_string(c.writeSubsongs) + std::to_string(c.hasFrames));
        Tag([&](tagwell::TID3v2Tag& t) {
            t.SetUnicodeText("TIT2", u"x");
            if (c.hasFrames) t.SetUnicodeText("SESP", u"0\r\n");
        });
        ASSERT_NO_FATAL_FAILURE(OpenSlot());
        comp->SetWriteSubsongs(c.writeSubsongs);
        int saves = 0;
        comp->SetAfterTagSave([&](QObject*, uint32_t, bool ok) { saves += ok ? 1 : 100; });
        TStringList titles, artists, seeks, albums;
        EXPECT_EQ(comp->StreamLoadCUE(0, titles, artists, seeks, albums), u"Album");
        EXPECT_EQ(Entries(seeks), (std::vector<std::u16string>{u"0", u"1000"}));
        EXPECT_EQ(Entries(titles), (std::vector<std::u16string>{u"C1", u"C2"}));
        EXPECT_EQ(saves, c.written ? 1 : 0);
        tagwell::TID3v2Tag reread;
        reread.LoadFromFile(U16(mp3));
        EXPECT_EQ(reread.GetUnicodeText("SESP"), c.written ? u"0\r\n1000\r\n" : (c.hasFrames ? u"0\r\n" : u""));
        if (c.written) {
            EXPECT_EQ(reread.GetUnicodeText("SESA"), u"P1\r\nP2\r\n");
        }
        comp->SetAfterTagSave(nullptr);
    }
}
