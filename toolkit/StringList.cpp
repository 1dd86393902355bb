// SPDX-License-Identifier: LGPL-2.1-or-later
// TStringList: entries, their CR LF text and text files.
#include <algorithm>
#include <atomic>

#include "StringList.h"
#include "Streams.h"
#include "TagStrings.h"

#include <sys/stat.h>
#include <unistd.h>

#include "FileReplace.h"
#include "ErrorBoundary.h"

namespace quavex::toolkit {

// Numbers are unique across the lists of all threads, so the counter is atomic; relaxed order is
// enough because only uniqueness matters. fetch_add returns the old value, so the first number is
// 1 and 0 stays reserved for lists without entries.
uint64_t TStringList::NextRevision() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The source is cleared and drops to revision 0. Had it kept its number, an empty list and the one
// now holding the entries would share a revision while differing.
TStringList::TStringList(TStringList&& other) noexcept
    : items_(std::move(other.items_)), revision_(other.revision_) {
    other.items_.clear();
    other.revision_ = 0;
}

TStringList& TStringList::operator=(TStringList&& other) noexcept {
    // Without this test, moving a list onto itself would run the clear below on its own entries.
    if (this != &other) {
        items_ = std::move(other.items_);
        revision_ = other.revision_;
        other.items_.clear();
        other.revision_ = 0;
    }
    return *this;
}

// limit is exclusive. Callers check before casting Index to size_t or adding it to an iterator, so
// a negative value never gets that far.
void TStringList::CheckIndex(int32_t Index, int32_t limit) const {
    if (Index < 0 || Index >= limit)
        throw EStringListError("list index out of bounds (" + std::to_string(Index) + ")");
}

// The reference points into the vector, so a later change to the list may invalidate it.
const std::u16string& TStringList::Strings(int32_t Index) const {
    CheckIndex(Index, Count());
    return items_[static_cast<size_t>(Index)];
}

void TStringList::Put(int32_t Index, std::u16string S) {
    CheckIndex(Index, Count());
    items_[static_cast<size_t>(Index)] = std::move(S);
    revision_ = NextRevision();
}

int32_t TStringList::Add(std::u16string S) {
    items_.push_back(std::move(S));
    // Taken after push_back: if that throws for lack of memory, the unchanged entries keep their
    // old revision.
    revision_ = NextRevision();
    return Count() - 1;
}

void TStringList::Insert(int32_t Index, std::u16string S) {
    // With three entries the limit is 4, so index 3 passes and appends.
    CheckIndex(Index, Count() + 1);
    items_.insert(items_.begin() + Index, std::move(S));
    revision_ = NextRevision();
}

void TStringList::Delete(int32_t Index) {
    CheckIndex(Index, Count());
    items_.erase(items_.begin() + Index);
    revision_ = NextRevision();
}

int32_t TStringList::IndexOf(std::u16string_view S) const {
    const auto it = std::find(items_.begin(), items_.end(), S);
    return it == items_.end() ? -1 : static_cast<int32_t>(it - items_.begin());
}

// The first pass sums the exact length so that the second appends without reallocating: "a" and
// "bc" need 3 + 4 = 7 units. An entry that itself contains a line break comes back from SetText as
// several entries.
std::u16string TStringList::Text() const {
    size_t length = 0;
    for (const auto& s : items_) length += s.size() + 2;
    std::u16string text;
    text.reserve(length);
    for (const auto& s : items_) {
        text += s;
        text += u"\r\n";
    }
    return text;
}

// The lines are gathered in a local vector and items_ is replaced last, so text may even view an
// entry of this list. For "a", CR LF, LF, "b" the result is "a", an empty entry and "b".
void TStringList::SetText(std::u16string_view text) {
    std::vector<std::u16string> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (c != u'\r' && c != u'\n') {
            ++i;
            continue;
        }
        lines.emplace_back(text.substr(start, i - start));
        // CR LF is skipped as one break, otherwise it would add an empty entry; the bounds test
        // covers a CR that ends the text.
        i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
        start = i;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    items_ = std::move(lines);
    revision_ = NextRevision();
}

// The byte-order mark selects the decoding and is not part of the result; bytes without one go
// through AnsiToUnicode.
std::u16string DecodeTextFile(std::string_view bytes) {
    auto utf16 = [&](size_t offset, bool bigEndian) {
        std::u16string text;
        text.reserve((bytes.size() - offset) / 2);
        // An odd last byte is dropped. After FF FE, the bytes 41 00 give a = 0x41 and b = 0, hence
        // "A".
        for (size_t i = offset; i + 1 < bytes.size(); i += 2) {
            const auto a = static_cast<uint8_t>(bytes[i]);
            const auto b = static_cast<uint8_t>(bytes[i + 1]);
            text.push_back(static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a));
        }
        return text;
    };
    if (bytes.starts_with("\xEF\xBB\xBF")) return Utf8ToUnicode(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE")) return utf16(2, false);
    if (bytes.starts_with("\xFE\xFF")) return utf16(2, true);
    return AnsiToUnicode(bytes);
}

bool TStringList::LoadFromFile(const std::string& path, int64_t maxBytes) noexcept {
    return Guard<bool>(false, [&]() -> bool {
        TFileStream file;
        if (!file.Open(path, TFileMode::Read)) return false;
        const int64_t size = file.Size();
        // Checked before the allocation below, so a huge file costs no memory.
        if (size < 0 || size > maxBytes) return false;
        std::string bytes(static_cast<size_t>(size), '\0');
        if (!file.ReadExact(bytes.data(), size)) return false;
        SetText(DecodeTextFile(bytes));
        return true;
    });
}

bool TStringList::SaveToFile(const std::string& path, TTextFileEncoding encoding) const noexcept {
    return Guard<bool>(false, [&]() -> bool {
        // The text is built and encoded in memory before the target is opened for writing.
        const std::u16string text = Text();
        std::string bytes;
        switch (encoding) {
            case TTextFileEncoding::Ansi: bytes = UnicodeToAnsi(text); break;
            case TTextFileEncoding::UTF8: bytes = "\xEF\xBB\xBF" + UnicodeToUtf8(text); break;
            case TTextFileEncoding::UTF16LE:
                bytes = "\xFF\xFE";
                // Shifting writes the low byte first whatever the byte order of the machine.
                for (const char16_t unit : text) {
                    bytes.push_back(static_cast<char>(unit & 0xFF));
                    bytes.push_back(static_cast<char>(unit >> 8));
                }
                break;
        }
        auto write = [&](TFileStream& file) { return file.WriteExact(bytes.data(), static_cast<int64_t>(bytes.size())); };
        struct stat st {};
        // stat follows links, so a link to a regular file is handled here too. Anything else that
        // exists, such as a directory, falls through to CreateNew, which refuses an existing name.
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            // An existing file is replaced whole, so a failed write (a full disk) keeps the old one.
            TFileStream original;
            return OpenForReplace(original, path) && ReplaceFile(original, path, write).Ok();
        }
        TFileStream file;
        if (!file.Open(path, TFileMode::CreateNew)) return false;
        const bool written = write(file);
        // Close comes first in the condition so that it runs even after a failed write; its own
        // error also counts as failure, and the incomplete new file is then removed.
        if (!file.Close() || !written) {
            ::unlink(path.c_str());
            return false;
        }
        return true;
    });
}

}  // namespace quavex::toolkit
