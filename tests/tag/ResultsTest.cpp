// SPDX-License-Identifier: LGPL-2.1-or-later
// Result codes and their texts, the system's reason of a failed file operation, and the error
// boundary: an exception thrown inside the library comes back as the failure result.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>

#include "TagBytes.h"
#include "Tagmoor.h"
#include "Tagwell.h"

using namespace tagwell;
using namespace tagtest;

TEST(ResultText, EveryResultCodeHasItsOwnText) {
    const std::string unknown = ResultText(-12345);
    std::set<std::string> seen;
    for (const int32_t code : TAGWELL_RESULTS) {
        const std::string text = ResultText(code);
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_NE(text, unknown) << code;
        EXPECT_TRUE(seen.insert(text).second) << code << " shares its text: " << text;
    }
    EXPECT_STREQ(ResultText(TAGWELL_ERROR_OPENING_FILE), "cannot open");
    EXPECT_STREQ(ResultText(TAGMOOR_ERROR_WRITING_FILE), ResultText(TAGWELL_ERROR_WRITING_FILE));
}

// Each file operation that fails in a system call reports the call's errno; the next operation
// that succeeds (or fails for another reason) reports 0 again.
TEST(LastSystemError, TakenWhereTheFileOperationFailed) {
    struct Case {
        const char* name;
        std::function<int32_t()> operation;
        int32_t result;
        int error;
    };
    const std::u16string missing = u"/nonexistent-folder-of-tagwell-tests/song.mp3";
    const std::u16string underFile = u"/dev/null/song.mp3";  // a path through a file, not a folder
    TID3v2Tag v2;
    TID3v1Tag v1;
    const Case cases[] = {
        {"ID3v2 load, missing file", [&] { return v2.LoadFromFile(missing); }, TAGWELL_ERROR_OPENING_FILE, ENOENT},
        {"ID3v1 load, missing file", [&] { return v1.LoadFromFile(missing); }, TAGMOOR_ERROR_OPENING_FILE, ENOENT},
        {"ID3v2 removal, missing file", [&] { return ID3v2RemoveTag(missing); }, TAGWELL_ERROR, ENOENT},
        {"ID3v1 removal, missing file", [&] { return ID3v1RemoveTag(missing); }, TAGMOOR_ERROR, ENOENT},
        {"ID3v2 save, path through a file",
         [&] {
             v2.Clear();
             v2.SetUnicodeText("TIT2", u"title");
             return v2.SaveToFile(underFile);
         },
         TAGWELL_ERROR, ENOTDIR},
        {"ID3v1 save, path through a file", [&] { return v1.SaveToFile(underFile); }, TAGMOOR_ERROR_OPENING_FILE,
         ENOTDIR},
        {"ID3v2 load of a device", [&] { return v2.LoadFromFile(u"/dev/null"); }, TAGWELL_ERROR_OPENING_FILE, ENODEV},
        {"ID3v2 load of a file without a tag", [&] { return v2.LoadFromFile(u"/proc/self/exe"); }, TAGWELL_ERROR, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.operation(), c.result) << c.name;
        EXPECT_EQ(LastSystemError(), c.error) << c.name << ": " << std::strerror(LastSystemError());
    }
}

namespace {

// Serves bytes and throws once a read or write reaches past limit: a stream of the caller that
// fails with an exception in the middle of a tag.
class TThrowingStream final : public TStream {
public:
    TThrowingStream(Bytes bytes, int64_t limit) : inner_(std::move(bytes)), limit_(limit) {}

    int64_t Read(void* buffer, int64_t count) override {
        Check(count);
        return inner_.Read(buffer, count);
    }
    int64_t Write(const void* buffer, int64_t count) override {
        Check(count);
        return inner_.Write(buffer, count);
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return inner_.Seek(offset, origin); }
    int64_t Size() const override { return inner_.Size(); }

private:
    void Check(int64_t count) {
        if (inner_.Position() + count > limit_) throw std::runtime_error("device gone");
    }
    TMemoryStream inner_;
    int64_t limit_;
};

}  // namespace

// An exception from the stream deep inside the frame reader, the writer or a picture setter is
// answered with the operation's failure value, not a termination.
TEST(ErrorBoundary, AnExceptionInsideBecomesTheFailureResult) {
    const Bytes tag = Tag(4, Concat({Frame(4, "TIT2", Concat({{0}, Ascii("title")})),
                                     Frame(4, "TALB", Concat({{0}, Ascii("album")}))}));
    for (const int64_t limit : {int64_t{0}, int64_t{5}, int64_t{12}, int64_t{25}, int64_t{30}}) {
        TThrowingStream source(tag, limit);
        TID3v2Tag v2;
        EXPECT_EQ(v2.LoadFromStream(source), TAGWELL_ERROR) << "failing after " << limit << " bytes";
        EXPECT_FALSE(v2.Loaded);
    }
    TThrowingStream whole(tag, 1 << 20);
    TID3v2Tag v2;
    ASSERT_EQ(v2.LoadFromStream(whole), TAGWELL_SUCCESS);

    TThrowingStream target({}, 4);
    EXPECT_EQ(v2.SaveToStream(target, 0), TAGWELL_ERROR);
    TThrowingStream picture(Bytes(100, 7), 50);
    EXPECT_FALSE(v2.SetUnicodeCoverPictureFromStream("APIC", u"cover", picture, "image/png", 3));

    TThrowingStream record(Concat({Ascii("TAG"), Bytes(125, 0)}), 64);
    TID3v1Tag v1;
    EXPECT_EQ(v1.LoadFromStream(record), TAGMOOR_ERROR);
    EXPECT_FALSE(v1.Loaded);
}

// The picture getter copies into the caller's stream last: when that stream throws, the other
// outputs are still given.
TEST(ErrorBoundary, APictureTargetThatThrowsLeavesTheOtherOutputs) {
    TID3v2Tag v2;
    TMemoryStream image(Bytes{1, 2, 3, 4});
    ASSERT_TRUE(v2.SetUnicodeCoverPictureFromStream("APIC", u"cover", image, "image/png", 3));
    TThrowingStream target({}, 0);
    std::string mime;
    std::u16string description;
    int32_t type = 0;
    EXPECT_TRUE(v2.GetUnicodeCoverPictureStream("APIC", target, mime, description, type));
    EXPECT_EQ(mime, "image/png");
    EXPECT_EQ(description, u"cover");
    EXPECT_EQ(type, 3);
}
