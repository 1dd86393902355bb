// SPDX-License-Identifier: LGPL-2.1-or-later
// The file-copy helper under the safe replacement: the target stream stays true to its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "FileReplace.h"
#include "TempFolder.h"

using namespace quavex::toolkit;

TEST(CopyFileTail, TargetKnowsItsNewSizeAndEnd) {
    const testsupport::TempDir dir;
    const std::string from = (dir / "from").string(), to = (dir / "to").string();
    std::string bytes(100000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
    std::ofstream(from, std::ios::binary) << bytes;

    TFileStream source, target;
    ASSERT_TRUE(source.Open(from, TFileMode::Read));
    ASSERT_TRUE(target.Open(to, TFileMode::Create));
    ASSERT_EQ(target.Write("head", 4), 4);
    ASSERT_TRUE(CopyFileTail(source, 1000, -1, target));
    EXPECT_EQ(target.Size(), 4 + 99000);
    EXPECT_EQ(target.Position(), 4 + 99000);
    ASSERT_EQ(target.Write("tail", 4), 4);  // lands after the copied bytes
    target.Close();

    std::ifstream in(to, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "head" + bytes.substr(1000) + "tail");
    EXPECT_FALSE(CopyFileTail(source, 0, 200000, target));  // more than the source holds
}

// A file that does not exist yet appears only when the write succeeds, whole, under its name;
// an abandoned write leaves no file and no temporary file.
TEST(WriteFileWhole, NewFileAppearsOnlyWhenWritten) {
    const testsupport::TempDir folder;
    const std::string dir = folder.Folder().string(), path = dir + "/new.bin";
    auto entries = [&] {
        int n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
        return n;
    };
    const TReplaceOutcome abandoned = WriteFileWhole(path, [&](TFileStream& f) {
        f.Write("partial", 7);
        return false;
    });
    EXPECT_FALSE(abandoned.Ok());
    EXPECT_EQ(entries(), 0);
    const TReplaceOutcome written = WriteFileWhole(path, [&](TFileStream& f) {
        EXPECT_FALSE(std::filesystem::exists(path));  // not visible before the end
        return f.WriteExact("content", 7);
    });
    EXPECT_TRUE(written.Ok());
    EXPECT_EQ(entries(), 1);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "content");
    EXPECT_FALSE(WriteFileWhole(dir + "/missing/x", [](TFileStream&) { return true; }).Ok());
}
