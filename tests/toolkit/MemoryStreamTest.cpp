// SPDX-License-Identifier: LGPL-2.1-or-later
// Memory streams that share their bytes behave as if each had its own copy: a change made
// through either stream, by any of the changing calls, leaves the other one's bytes as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Streams.h"

using namespace quavex::toolkit;

namespace {

std::vector<uint8_t> Contents(const TMemoryStream& s) { return {s.View().begin(), s.View().end()}; }

std::vector<uint8_t> Counting(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

// Ways to make b share (part of) a's bytes; each returns the bytes b must show.
struct TSharing {
    std::string name;
    std::function<std::vector<uint8_t>(TMemoryStream& a, TMemoryStream& b)> make;
};

// Changes through one stream.
struct TChange {
    std::string name;
    std::function<void(TMemoryStream& s)> apply;
};

const std::vector<TSharing> kSharings = {
    {"Copy", [](TMemoryStream& a, TMemoryStream& b) { b = a; return Contents(a); }},
    {"LoadFromStream",
     [](TMemoryStream& a, TMemoryStream& b) {
         EXPECT_TRUE(b.LoadFromStream(a));
         EXPECT_EQ(a.Position(), a.Size());
         EXPECT_EQ(b.Position(), 0);
         return Contents(a);
     }},
    {"CopyFromIntoEmpty",
     [](TMemoryStream& a, TMemoryStream& b) {
         a.Seek(10, TSeekOrigin::Beginning);
         EXPECT_EQ(b.CopyFrom(a, 20), 20);
         EXPECT_EQ(a.Position(), 30);
         EXPECT_EQ(b.Position(), 20);
         const auto all = Contents(a);
         return std::vector<uint8_t>(all.begin() + 10, all.begin() + 30);
     }},
    {"Share", [](TMemoryStream& a, TMemoryStream& b) {
         b.Share(a, 5, 40);
         const auto all = Contents(a);
         return std::vector<uint8_t>(all.begin() + 5, all.begin() + 45);
     }},
};

const std::vector<TChange> kChanges = {
    {"WriteOver", [](TMemoryStream& s) { s.Seek(2, TSeekOrigin::Beginning); s.Write("\xEE\xEE\xEE", 3); }},
    {"WriteAtEnd", [](TMemoryStream& s) { s.Seek(0, TSeekOrigin::End); s.Write("\xEE", 1); }},
    {"Grow", [](TMemoryStream& s) { s.SetSize(s.Size() + 100); }},
    {"Shrink", [](TMemoryStream& s) { s.SetSize(3); }},
    {"BytesWrite", [](TMemoryStream& s) { s.Bytes()[0] = 0xEE; }},
    {"MemoryWrite", [](TMemoryStream& s) { s.Memory()[1] = 0xEE; }},
    {"Assign", [](TMemoryStream& s) { s.Assign({1, 2, 3}); }},
    {"Clear", [](TMemoryStream& s) { s.Clear(); }},
    {"TakeBytes", [](TMemoryStream& s) { s.TakeBytes(); }},
    {"MoveAway", [](TMemoryStream& s) { TMemoryStream other = std::move(s); other.Write("x", 1); }},
};

}  // namespace

TEST(MemoryStream, SharingStreamsNeverSeeEachOthersChanges) {
    for (const auto& sharing : kSharings) {
        for (const auto& change : kChanges) {
            for (const bool changeTheSharer : {false, true}) {
                SCOPED_TRACE(sharing.name + " then " + change.name + (changeTheSharer ? " on the sharer" : " on the source"));
                TMemoryStream a(Counting(64));
                TMemoryStream b;
                const std::vector<uint8_t> shown = sharing.make(a, b);
                const std::vector<uint8_t> original = Contents(a);
                ASSERT_EQ(Contents(b), shown);
                TMemoryStream& changed = changeTheSharer ? b : a;
                const TMemoryStream& other = changeTheSharer ? a : b;
                const std::vector<uint8_t> otherBefore = Contents(other);
                change.apply(changed);
                EXPECT_EQ(Contents(other), otherBefore);
                EXPECT_EQ(Contents(changeTheSharer ? a : b), changeTheSharer ? original : shown);
                // The unchanged stream still reads its bytes as a stream.
                TMemoryStream& reader = changeTheSharer ? a : b;
                std::vector<uint8_t> read(static_cast<size_t>(reader.Size()));
                reader.Seek(0, TSeekOrigin::Beginning);
                EXPECT_EQ(reader.Read(read.data(), reader.Size()), reader.Size());
                EXPECT_EQ(read, otherBefore);
            }
        }
    }
}

TEST(MemoryStream, SharedPartShowsOnlyItsWindow) {
    TMemoryStream a(Counting(100));
    TMemoryStream b;
    b.Share(a, 90, 50);  // asks for more than there is
    EXPECT_EQ(b.Size(), 10);
    EXPECT_EQ(b.Position(), 0);
    EXPECT_EQ(b.Seek(0, TSeekOrigin::End), 10);
    EXPECT_EQ(b.View().data(), a.View().data() + 90);  // no copy was made
    const std::vector<uint8_t> all = Counting(100);
    EXPECT_EQ(std::as_const(b).Bytes(), std::vector<uint8_t>(all.begin() + 90, all.end()));

    TMemoryStream c;
    c.Share(a, 200, 5);  // past the end: empty
    EXPECT_EQ(c.Size(), 0);
    b.Share(b, 2, 3);  // a window of its own window
    EXPECT_EQ(Contents(b), (std::vector<uint8_t>{all[92], all[93], all[94]}));
}

TEST(MemoryStream, BytesMovedOutLeaveAnEmptyStream) {
    TMemoryStream a(Counting(10));
    std::vector<uint8_t> taken = std::move(a.Bytes());
    EXPECT_EQ(taken.size(), 10u);
    EXPECT_EQ(a.Size(), 0);
    a.Seek(3, TSeekOrigin::Beginning);
    EXPECT_EQ(a.Write("ab", 2), 2);
    EXPECT_EQ(Contents(a), (std::vector<uint8_t>{0, 0, 0, 'a', 'b'}));
}

// A stream filled through AssignUninitialised (a read straight from a file) behaves like any
// other: it can be shortened, shared, changed and handed out as a vector.
TEST(MemoryStream, UninitialisedContentFilledByTheCaller) {
    TMemoryStream a;
    uint8_t* bytes = a.AssignUninitialised(100);
    ASSERT_NE(bytes, nullptr);
    const std::vector<uint8_t> all = Counting(100);
    std::copy(all.begin(), all.end(), bytes);
    a.SetSize(60);  // the read gave fewer
    EXPECT_EQ(Contents(a), std::vector<uint8_t>(all.begin(), all.begin() + 60));
    TMemoryStream b;
    b.Share(a, 10, 20);
    EXPECT_EQ(b.View().data(), a.View().data() + 10);  // no copy was made
    a.Seek(0, TSeekOrigin::Beginning);
    EXPECT_EQ(a.Write("xy", 2), 2);
    EXPECT_EQ(Contents(b), std::vector<uint8_t>(all.begin() + 10, all.begin() + 30));
    EXPECT_EQ(std::as_const(b).Bytes(), std::vector<uint8_t>(all.begin() + 10, all.begin() + 30));
    EXPECT_EQ(a.View()[0], 'x');
    EXPECT_EQ(a.Size(), 60);
    EXPECT_EQ(a.AssignUninitialised(0), nullptr);
    EXPECT_EQ(a.Size(), 0);
}
