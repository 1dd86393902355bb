// SPDX-License-Identifier: LGPL-2.1-or-later
// Decoding frame content, by this library and by TagLib: a tag read from memory and every
// frame's content decoded, once for a tag of 4000 comments and 1000 URL frames, once for a tag
// holding one 16 MB picture; and a tag holding one 16 MB picture built and written to memory.
// Goal: the 16 MB picture read and handed out in at most TagLib's time (its bytes are copied
// once, from the caller's buffer into the stream read; the tag and the picture share them).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/urllinkframe.h>

#include "BenchGoals.h"
#include "Tagwell.h"

using namespace tagwell;

namespace {

constexpr size_t kPicture = 16u << 20;

// The file bytes: an ID3v2.4 tag made by this library followed by a little silent audio.
std::vector<uint8_t> MakeFile(int kComments, int kUrls, size_t pictureSize) {
    TID3v2Tag tag;
    tag.MajorVersion = 4;
    tag.PaddingToWrite = 0;
    for (int i = 0; i < kComments; ++i) {
        tag.AddFrame("COMM");
        tag.SetUnicodeComment(tag.FrameCount() - 1, u"A comment of moderate length, number " + AnsiToUnicode(std::to_string(i)),
                              ToLanguageID("eng"), u"d" + AnsiToUnicode(std::to_string(i)));
    }
    for (int i = 0; i < kUrls; ++i) {
        tag.AddFrame("WXXX");
        tag.SetUnicodeURL(tag.FrameCount() - 1, "https://example.com/page/" + std::to_string(i), u"link");
    }
    if (pictureSize > 0) {
        std::vector<uint8_t> image(pictureSize);
        for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
        TMemoryStream picture(std::move(image));
        tag.SetUnicodeCoverPictureFromStream("APIC", u"cover", picture, "image/jpeg", 3);
    }
    TMemoryStream out;
    tag.SaveToStream(out, 0);
    std::vector<uint8_t> bytes = out.Bytes();
    for (int i = 0; i < 20; ++i) {
        const uint8_t header[4] = {0xFF, 0xFB, 0x90, 0x64};
        bytes.insert(bytes.end(), header, header + 4);
        bytes.insert(bytes.end(), 413, 0);
    }
    return bytes;
}

size_t DecodeOurs(const std::vector<uint8_t>& file) {
    TMemoryStream stream(file);
    TID3v2Tag tag;
    if (tag.LoadFromStream(stream) != TAGWELL_SUCCESS) return 0;
    size_t total = 0;
    for (int32_t i = 0; i < tag.FrameCount(); ++i) {
        const std::string id = FrameIDToString(tag.Frames[static_cast<size_t>(i)]->ID);
        TLanguageID language;
        std::u16string description;
        if (id == "COMM") {
            total += tag.GetUnicodeComment(i, language, description).size() + description.size();
        } else if (id == "WXXX") {
            total += tag.GetUnicodeURL(i, description).size() + description.size();
        } else if (id == "APIC") {
            TMemoryStream image;
            std::string mime;
            int32_t type = 0;
            tag.GetUnicodeCoverPictureStream(i, image, mime, description, type);
            total += static_cast<size_t>(image.Size()) + mime.size() + description.size();
        }
    }
    return total;
}

size_t DecodeTagLib(const std::vector<uint8_t>& file) {
    TagLib::ByteVector data(reinterpret_cast<const char*>(file.data()), static_cast<unsigned>(file.size()));
    TagLib::ByteVectorStream stream(data);
    TagLib::MPEG::File mpeg(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    TagLib::ID3v2::Tag* tag = mpeg.ID3v2Tag();
    if (!tag) return 0;
    size_t total = 0;
    for (auto* frame : tag->frameList()) {
        if (auto* c = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frame)) {
            total += c->text().size() + c->description().size();
        } else if (auto* u = dynamic_cast<TagLib::ID3v2::UserUrlLinkFrame*>(frame)) {
            total += u->url().size() + u->description().size();
        } else if (auto* p = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame)) {
            total += p->picture().size() + p->mimeType().size() + p->description().size();
        }
    }
    return total;
}

// A tag holding the picture built and written to memory; returns the size written.
size_t WriteOurs(const std::vector<uint8_t>& image) {
    TID3v2Tag tag;
    tag.MajorVersion = 4;
    TMemoryStream picture(image);
    tag.SetUnicodeCoverPictureFromStream("APIC", u"cover", picture, "image/jpeg", 3);
    TMemoryStream out;
    tag.SaveToStream(out, 0);
    return static_cast<size_t>(out.Size());
}

size_t WriteTagLib(const std::vector<uint8_t>& image) {
    TagLib::ID3v2::Tag tag;
    auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
    frame->setPicture(TagLib::ByteVector(reinterpret_cast<const char*>(image.data()), static_cast<unsigned>(image.size())));
    frame->setMimeType("image/jpeg");
    frame->setDescription("cover");
    frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    tag.addFrame(frame);
    return tag.render().size();
}

template <typename F>
double BestMilliseconds(F&& f, size_t& result, int runs = 7) {
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        result = f();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (took.count() < best) best = took.count();
    }
    return best;
}

// The ratio of this library's time to TagLib's.
double Compare(const char* name, const std::vector<uint8_t>& file) {
    // The readers take turns, so that the allocator's state (a 16 MB buffer taken fresh from
    // the system or reused) and the machine's load touch both alike.
    size_t ours = 0, theirs = 0;
    double oursMs = 1e300, taglibMs = 1e300;
    for (int turn = 0; turn < 7; ++turn) {
        oursMs = std::min(oursMs, BestMilliseconds([&] { return DecodeOurs(file); }, ours, 1));
        taglibMs = std::min(taglibMs, BestMilliseconds([&] { return DecodeTagLib(file); }, theirs, 1));
    }
    std::printf("%s (tag of %.2f MB)\n", name, static_cast<double>(file.size()) / (1 << 20));
    std::printf("  tagwell load+decode  %8.2f ms  (%zu characters and bytes)\n", oursMs, ours);
    std::printf("  taglib  load+decode  %8.2f ms  (%zu characters and bytes)\n", taglibMs, theirs);
    std::printf("  ratio tagwell/taglib %8.2f\n", oursMs / taglibMs);
    return oursMs / taglibMs;
}

void CompareWriting(size_t pictureSize) {
    std::vector<uint8_t> image(pictureSize);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
    size_t ours = 0, theirs = 0;
    const double oursMs = BestMilliseconds([&] { return WriteOurs(image); }, ours);
    const double taglibMs = BestMilliseconds([&] { return WriteTagLib(image); }, theirs);
    std::printf("one %.0f MB picture set and the tag written to memory\n", static_cast<double>(pictureSize) / (1 << 20));
    std::printf("  tagwell set+write    %8.2f ms  (%zu bytes)\n", oursMs, ours);
    std::printf("  taglib  set+render   %8.2f ms  (%zu bytes)\n", taglibMs, theirs);
    std::printf("  ratio tagwell/taglib %8.2f\n", oursMs / taglibMs);
}

}  // namespace

int main() {
    Compare("4000 comments and 1000 URL frames", MakeFile(4000, 1000, 0));
    const double picture = Compare("one 16 MB picture", MakeFile(0, 0, kPicture));
    std::printf("  goal <= 1.0 (wall, best of 7): %s\n", bench::Verdict(picture <= 1.0));
    CompareWriting(kPicture);
    return bench::GoalsExitStatus();
}
