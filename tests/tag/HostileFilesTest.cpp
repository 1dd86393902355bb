// SPDX-License-Identifier: LGPL-2.1-or-later
// Files a careless or hostile user hands the library: devices, FIFOs, files of other users,
// files held open, full disks, names that are not UTF-8 or are very long. No save may touch what
// it was not asked to, nothing may hang, and nothing may kill the host.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FileReplace.h"
#include "FileHolder.h"
#include "TagBytes.h"
#include "Tagmoor.h"
#include "MediaFiles.h"
#include "TempFolder.h"

using namespace tagwell;
using namespace quavex::toolkit;
using namespace tagtest;
using namespace testsupport;

namespace {

Bytes Audio(size_t n) {
    Bytes a(n);
    for (size_t i = 0; i < n; ++i) a[i] = static_cast<uint8_t>(i * 13 + 5);
    return a;
}

Bytes ID3v1Record(const std::string& title) {
    Bytes r(128, 0);
    std::copy_n("TAG", 3, r.begin());
    std::copy(title.begin(), title.end(), r.begin() + 3);
    return r;
}

std::u16string U(const std::filesystem::path& p) { return FileNameToUnicode(p.string()); }

// A tag that cannot be written over a 100-byte tag: every save of it rewrites the file.
void FillLarge(TID3v2Tag& tag) {
    tag.AddFrame("PRIV");
    tag.Frames.back()->Stream.Assign(Bytes(3000, 0x5A));
}

// Runs body in a child process (under the user nobody when asUser) and returns its exit status,
// or -1 when it died of a signal. The child's status is body's result.
int InChild(const std::function<int()>& body, bool asNobody = false) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (asNobody) {
            const passwd* nobody = ::getpwnam("nobody");
            if (!nobody || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(99);
        }
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

uid_t NobodyUid() {
    const passwd* nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_uid : 0;
}

class HostileFiles : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path song = dir / "song.mp3";
    Bytes audio = Audio(20000);
    Bytes v2 = Tag(3, Frame(3, "TIT2", Concat({{0}, Ascii("Old")})), 79);
    Bytes tagged = Concat({v2, audio, ID3v1Record("Old")});

    void SetUp() override {
        WriteBytes(song, tagged);
        // Hang no test forever: a FIFO opened for a blocking read would.
        ::alarm(120);
    }
    void TearDown() override { ::alarm(0); }

    // Every writer of the library, each on name; the results in order.
    static std::array<int32_t, 5> WriteEverything(const std::u16string& name) {
        TID3v2Tag large;
        FillLarge(large);
        TID3v2Tag small;
        small.AddFrame("PRIV");
        small.Frames.back()->Stream.Assign(Bytes(10, 1));
        TID3v1Tag v1;
        v1.Title = "New";
        return {large.SaveToFile(name), small.SaveToFile(name), v1.SaveToFile(name), ID3v1RemoveTag(name),
                ID3v2RemoveTag(name)};
    }
};

}  // namespace

// A device reports size 0: an ID3v1 append would land on its first bytes.
TEST_F(HostileFiles, BlockDeviceIsNeitherReadNorWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "a loop device needs root";
    const auto image = dir / "disk.img";
    WriteBytes(image, Concat({v2, Audio(64 * 1024)}));
    FILE* p = ::popen(("losetup -f --show " + image.string() + " 2>/dev/null").c_str(), "r");
    char device[64] = {};
    const bool got = p && std::fgets(device, sizeof device, p);
    if (p) ::pclose(p);
    if (!got || device[0] != '/') GTEST_SKIP() << "no loop device";
    std::string name(device);
    name.erase(name.find_last_not_of('\n') + 1);
    const auto before = ReadBytes(image);
    for (const int32_t result : WriteEverything(U(name))) EXPECT_NE(result, 0);
    TID3v2Tag tag;
    EXPECT_NE(tag.LoadFromFile(U(name)), TAGWELL_SUCCESS);
    (void)!std::system(("losetup -d " + name).c_str());
    EXPECT_EQ(ReadBytes(image), before);
}

TEST_F(HostileFiles, FifoAndCharacterDeviceAreRefusedWithoutWaiting) {
    const auto fifo = dir / "fifo.mp3";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::vector<std::filesystem::path> others{fifo};
    if (::geteuid() == 0 && ::mknod((dir / "null.mp3").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0)
        others.push_back(dir / "null.mp3");
    for (const auto& other : others) {
        SCOPED_TRACE(other.string());
        TID3v2Tag tag;
        EXPECT_EQ(tag.LoadFromFile(U(other)), TAGWELL_ERROR_OPENING_FILE);
        TID3v1Tag v1;
        EXPECT_NE(v1.LoadFromFile(U(other)), TAGMOOR_SUCCESS);
        for (const int32_t result : WriteEverything(U(other))) EXPECT_NE(result, 0);
        TID3v2Tag withPicture;
        const int32_t index = withPicture.AddFrame("APIC");
        EXPECT_FALSE(withPicture.SetUnicodeCoverPictureFromFile(index, u"", U(other), "image/jpeg", 3));
        TFileStream stream;
        EXPECT_FALSE(stream.Open(other.string(), TFileMode::Read));
        EXPECT_FALSE(TestExclusiveAccess(other.string()));
    }
}

// Run as the file's owner (nobody when the tests run as root), who has no write permission, and
// as root, whom the system would let write: the mode is the owner's wish and holds for root too.
TEST_F(HostileFiles, ReadOnlyFileIsWrittenByNoRoute) {
    ::chmod(song.c_str(), 0444);
    const bool root = ::geteuid() == 0;
    if (root) {
        ::chown(song.c_str(), NobodyUid(), NobodyUid());
        ::chmod(dir.Folder().c_str(), 0777);  // the folder would let a rewrite through
    }
    for (const bool asNobody : root ? std::vector<bool>{true, false} : std::vector<bool>{false}) {
        SCOPED_TRACE(asNobody ? "as nobody" : "as this process's user");
        const int status = InChild(
            [&] {
                int failures = 0;
                for (const int32_t result : WriteEverything(U(song))) failures += result != 0;
                return failures;
            },
            asNobody);
        EXPECT_EQ(status, 5);
        EXPECT_EQ(ReadBytes(song), tagged);
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"song.mp3"});
    }
}

// Someone who may write the file but is not its owner: in-place saves are fine, a rewrite would
// hand the file to that user and is refused.
TEST_F(HostileFiles, RewriteNeverChangesTheOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user needs root";
    ::chmod(song.c_str(), 0666);
    ::chmod(dir.Folder().c_str(), 0777);
    EXPECT_EQ(InChild(
                  [&] {
                      TID3v2Tag tag;
                      FillLarge(tag);
                      return tag.SaveToFile(U(song)) == TAGWELL_ERROR_WRITING_FILE &&
                                     ID3v2RemoveTag(U(song)) == TAGWELL_ERROR_WRITING_FILE &&
                                     ID3v1RemoveTag(U(song)) == TAGMOOR_ERROR_WRITING_FILE
                                 ? 0
                                 : 1;
                  },
                  true),
              0);
    struct stat st {};
    ASSERT_EQ(::stat(song.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(ReadBytes(song), tagged);
    EXPECT_EQ(InChild(
                  [&] {
                      TID3v2Tag small;
                      small.AddFrame("PRIV");
                      small.Frames.back()->Stream.Assign(Bytes(10, 1));
                      return small.SaveToFile(U(song));
                  },
                  true),
              0);
    ASSERT_EQ(::stat(song.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
}

// A rewrite killed between naming its finished copy and renaming it leaves the copy under a
// hidden name of the pattern. The next save in the folder, in place or rewritten, removes such
// files of its user, or of the owner of the file it saved, that no process holds open and that
// have no other name.
TEST_F(HostileFiles, LeftoversOfKilledRewritesGoWithTheNextSave) {
    const bool root = ::geteuid() == 0;
    const auto temp = [&](const std::string& middle) { return dir / (".tagwell-" + middle + ".tmp"); };
    WriteBytes(dir / "kept.bin", tagged);
    ASSERT_EQ(::link((dir / "kept.bin").c_str(), temp("4242-2").c_str()), 0);  // another name of a file
    WriteBytes(temp("x"), tagged);       // not of the pattern
    WriteBytes(temp("4242-1"), tagged);  // held open by a live process
    const Holder holder(temp("4242-1"));
    // The small tag fits into the file's 100-byte tag and is written in place; the large one
    // rewrites the file.
    for (const bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "in place" : "rewrite");
        WriteBytes(temp("4242-0"), tagged);  // a leftover of this user
        WriteBytes(temp("4242-3"), tagged);  // another user's, of another file
        WriteBytes(temp("4242-4"), tagged);  // left by a rewrite of song.mp3, whose owner is nobody
        if (root) {
            ::chown(temp("4242-3").c_str(), NobodyUid() - 1, NobodyUid() - 1);
            ::chown(temp("4242-4").c_str(), NobodyUid(), NobodyUid());
            ::chown(song.c_str(), NobodyUid(), NobodyUid());
        }
        TID3v2Tag tag;
        if (inPlace) tag.SetUnicodeText("TIT2", u"New");
        else FillLarge(tag);
        const int64_t sizeBefore = static_cast<int64_t>(std::filesystem::file_size(song));
        ASSERT_EQ(tag.SaveToFile(U(song)), TAGWELL_SUCCESS);
        EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(song)) == sizeBefore, inPlace);
        std::vector<std::string> expected{".tagwell-4242-1.tmp", ".tagwell-4242-2.tmp", ".tagwell-x.tmp",
                                          "kept.bin", "song.mp3"};
        if (root) expected.insert(expected.begin() + 2, ".tagwell-4242-3.tmp");
        EXPECT_EQ(dir.Entries(), expected);
        EXPECT_EQ(ReadBytes(dir / "kept.bin"), tagged);
    }
}

TEST_F(HostileFiles, NoRewriteRouteRunsWhileAnotherProcessHoldsTheFile) {
    Holder other(song);
    TID3v2Tag tag;
    FillLarge(tag);
    EXPECT_EQ(tag.SaveToFile(U(song)), TAGWELL_ERROR_WRITING_FILE);
    EXPECT_EQ(ID3v2RemoveTag(U(song)), TAGWELL_ERROR_WRITING_FILE);
    EXPECT_EQ(ID3v1RemoveTag(U(song)), TAGMOOR_ERROR_WRITING_FILE);
    EXPECT_EQ(ReadBytes(song), tagged);
}

// The lease's break signal must never reach the host: another process opens the file over and
// over while this one tests for exclusive access.
TEST_F(HostileFiles, OpeningsDuringTheAccessTestDoNotSignalTheHost) {
    const pid_t opener = ::fork();
    if (opener == 0) {
        for (;;) {
            const int fd = ::open(song.c_str(), O_RDONLY);
            if (fd >= 0) ::close(fd);
        }
    }
    const int status = InChild([&] {
        int exclusive = 0;
        for (int i = 0; i < 20000; ++i) exclusive += TestExclusiveAccess(song.string());
        return exclusive < 20000 ? 0 : 1;
    });
    ::kill(opener, SIGKILL);
    ::waitpid(opener, nullptr, 0);
    EXPECT_EQ(status, 0) << "the test process died of a signal (-1) or never saw the opener (1)";
}

// RLIMIT_FSIZE stands in for a full disk: writes past the limit fail with EFBIG.
TEST_F(HostileFiles, FailedID3v1AppendLeavesNoFragment) {
    const Bytes untagged = Concat({v2, audio});
    WriteBytes(song, untagged);
    const int status = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{untagged.size() + 20, untagged.size() + 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        TID3v1Tag v1;
        v1.Title = "Title";
        return v1.SaveToFile(U(song)) == TAGMOOR_ERROR_WRITING_FILE ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBytes(song), untagged);
}

TEST_F(HostileFiles, NamesThatAreNotUtf8RoundTripAndNeverAlias) {
    const std::string latin1 = "caf\xE9.mp3", replaced = "caf\xEF\xBF\xBD.mp3";  // é in Latin-1; U+FFFD
    const std::u16string name = FileNameToUnicode(latin1);
    EXPECT_EQ(name, u"caf\xDCE9.mp3");
    EXPECT_EQ(FileSystemName(name), latin1);
    for (const std::string& bytes : {std::string("\xC3\xA9\xED\xA0\x80\xC0\xAF\xF4\x90\x80\x80\xFF\x80-\xF0\x9F\x8E\xB5"),
                                    replaced, std::string("a\xE2\x82")})
        EXPECT_EQ(FileSystemName(FileNameToUnicode(bytes)), bytes);
    EXPECT_EQ(FileSystemName(u"caf\xD800.mp3"), "");  // no bytes stand for this: no file

    std::filesystem::rename(song, dir / latin1);
    const Bytes decoy = Concat({Tag(3, Frame(3, "TIT2", Concat({{0}, Ascii("Decoy")}))), audio});
    WriteBytes(dir / replaced, decoy);
    const auto path = U(dir / latin1);
    TID3v1Tag v1;
    ASSERT_EQ(v1.LoadFromFile(path), TAGMOOR_SUCCESS);
    EXPECT_EQ(v1.Title, "Old");
    TID3v2Tag tag;
    ASSERT_EQ(tag.LoadFromFile(path), TAGWELL_SUCCESS);
    FillLarge(tag);
    ASSERT_EQ(tag.SaveToFile(path), TAGWELL_SUCCESS);
    ASSERT_EQ(ID3v1RemoveTag(path), TAGMOOR_SUCCESS);
    EXPECT_EQ(ReadBytes(dir / replaced), decoy);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{latin1, replaced}));
}

TEST_F(HostileFiles, LongNamesAndDeepPathsRewrite) {
    const std::string longest(251, 'n');
    std::filesystem::rename(song, dir / (longest + ".mp3"));
    const auto name = U(dir / (longest + ".mp3"));
    TID3v2Tag tag;
    FillLarge(tag);
    EXPECT_EQ(tag.SaveToFile(name), TAGWELL_SUCCESS);
    EXPECT_EQ(ID3v1RemoveTag(name), TAGMOOR_SUCCESS);
    EXPECT_EQ(ID3v2RemoveTag(name), TAGWELL_SUCCESS);
    EXPECT_EQ(ReadBytes(dir / (longest + ".mp3")), audio);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{longest + ".mp3"});

    // A folder deeper than PATH_MAX, reached by a relative name from inside it.
    const int status = InChild([&] {
        if (::chdir(dir.Folder().c_str()) != 0) return 2;
        const std::string step(200, 'd');
        for (int i = 0; i < 24; ++i)
            if (::mkdir(step.c_str(), 0700) != 0 || ::chdir(step.c_str()) != 0) return 2;
        WriteBytes("song.mp3", tagged);
        TID3v2Tag deep;
        FillLarge(deep);
        const bool ok = deep.SaveToFile(u"song.mp3") == TAGWELL_SUCCESS && ID3v1RemoveTag(u"song.mp3") == 0 &&
                        ID3v2RemoveTag(u"song.mp3") == 0 && ReadBytes("song.mp3") == audio;
        ::unlink("song.mp3");
        for (int i = 0; i < 24; ++i)
            if (::chdir("..") != 0 || ::rmdir(step.c_str()) != 0) return 3;
        return ok ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

// An in-place write longer than a page can be torn by a kill; such an edit goes through the
// atomic rewrite, while an edit within one page stays in place.
TEST_F(HostileFiles, InPlaceSavesChangeAtMostOnePage) {
    auto inode = [&] {
        struct stat st {};
        ::stat(song.c_str(), &st);
        return st.st_ino;
    };
    const Bytes picture = Tag(3, Frame(3, "PRIV", Bytes(20000, 1)), 3000);
    WriteBytes(song, Concat({picture, audio}));
    TID3v2Tag tag;
    ASSERT_EQ(tag.LoadFromFile(U(song)), TAGWELL_SUCCESS);
    const ino_t before = inode();
    tag.Frames[0]->Stream.Assign(Bytes(20000, 2));
    ASSERT_EQ(tag.SaveToFile(U(song)), TAGWELL_SUCCESS);
    EXPECT_NE(inode(), before) << "a 20 KB change was written in place";
    const Bytes rewritten = ReadBytes(song);
    ASSERT_EQ(rewritten.size(), picture.size() + audio.size());
    EXPECT_EQ(Bytes(rewritten.begin() + 20, rewritten.begin() + 20020), Bytes(20000, 2));
    EXPECT_EQ(Bytes(rewritten.begin() + static_cast<long>(picture.size()), rewritten.end()), audio);

    const ino_t after = inode();
    tag.Frames[0]->Stream.Bytes()[5000] = 3;  // one byte, in one page
    ASSERT_EQ(tag.SaveToFile(U(song)), TAGWELL_SUCCESS);
    EXPECT_EQ(inode(), after);
    EXPECT_EQ(ReadBytes(song)[5020], 3);
}
