// SPDX-License-Identifier: LGPL-2.1-or-later
// A pinned file: every later opening and the replacement go to the file opened first, never to
// what a symbolic link put under its name leads to; the lock a replacement holds moves to the
// new file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "FilePin.h"
#include "FileReplace.h"
#include "FileSystem.h"
#include "TempFolder.h"

using namespace quavex::toolkit;
namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(FilePin, ALinkSwappedInIsNeverFollowed) {
    const testsupport::TempDir dir;
    const fs::path song = dir / "song.mp3", other = dir / "other.mp3";
    std::ofstream(song, std::ios::binary) << "song";
    std::ofstream(other, std::ios::binary) << "other";
    TPinnedFile pin;
    ASSERT_EQ(pin.Open(song.string(), false), 0);
    // The name now leads elsewhere, through a link.
    fs::rename(song, dir / "song.held");
    fs::create_symlink(other, song);
    TFileStream stream;
    EXPECT_FALSE(stream.Open(song.string(), TFileMode::Read));
    EXPECT_EQ(stream.LastError(), ESTALE);
    EXPECT_FALSE(stream.Open(song.string(), TFileMode::ReadWrite));
    EXPECT_EQ(stream.LastError(), ELOOP);
    EXPECT_FALSE(PathStatus(song.string()).Exists());
    EXPECT_EQ(Read(other), "other");

    // A link found where a walk saw a file is refused at once.
    TPinnedFile walked;
    EXPECT_EQ(walked.Open(song.string(), false), ELOOP);
    // So is another file under the walked name.
    fs::remove(song);
    std::ofstream(song, std::ios::binary) << "new";
    EXPECT_EQ(walked.Open(song.string(), false, TFileIdentity{1, 1}), ESTALE);
}

TEST(FilePin, AReplacementKeepsTheLockOnTheNewFile) {
    const testsupport::TempDir dir;
    const fs::path song = dir / "song.mp3";
    std::ofstream(song, std::ios::binary) << "old content";
    TPinnedFile pin;
    ASSERT_EQ(pin.Open(song.string(), true), 0);
    ASSERT_EQ(pin.Lock(nullptr, nullptr), 0);
    TFileStream original;
    ASSERT_TRUE(OpenForReplace(original, song.string()));
    const TReplaceOutcome outcome = ReplaceFile(original, song.string(), [](TFileStream& temp) {
        return temp.WriteExact("new content", 11);
    });
    original.Close();
    ASSERT_TRUE(outcome.Ok()) << outcome.Error;
    EXPECT_EQ(Read(song), "new content");
    // Another opening of the new file cannot take the lock while the pin holds it.
    const int fd = ::open(song.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    EXPECT_NE(::fcntl(fd, F_OFD_SETLK, &lock), 0);
    ::close(fd);
}

TEST(FilePin, AHeldLockIsWaitedForAloudAndTheWaitStops) {
    const testsupport::TempDir dir;
    const fs::path song = dir / "song.mp3";
    std::ofstream(song, std::ios::binary) << "content";
    const int holder = ::open(song.c_str(), O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(holder, F_OFD_SETLK, &lock), 0);
    TPinnedFile pin;
    ASSERT_EQ(pin.Open(song.string(), true), 0);
    int told = 0, asked = 0;
    // Stops once it has said what it waits for.
    const int error = pin.Lock([&] { return ++asked > 1 && told > 0; }, [&] { ++told; });
    EXPECT_EQ(error, ECANCELED);
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(pin.Locked());
    ::close(holder);
    EXPECT_EQ(pin.Lock(nullptr, nullptr), 0);
}
