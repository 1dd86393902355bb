// SPDX-License-Identifier: LGPL-2.1-or-later
// TStringList: a small list of Unicode strings whose Text is every entry followed by CR LF, and
// which reads text split at CR LF, CR or LF. It loads and saves text files (see DecodeTextFile
// in TagStrings.h for how their bytes are read).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quavex::toolkit {

// An index outside a string list.
class EStringListError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// How TStringList::SaveToFile writes its text.
enum class TTextFileEncoding {
    Ansi,     // ISO-8859-1, no byte-order mark; units above 255 become '?'
    UTF8,     // UTF-8 with the byte-order mark EF BB BF
    UTF16LE,  // UTF-16 little-endian with the byte-order mark FF FE
};

// The index operations (Strings, Put, Insert, Delete) raise EStringListError for an index outside
// the list, like std::vector::at; nothing else raises besides memory exhaustion. The file
// operations never raise: they report false.
class TStringList {
public:
    TStringList() = default;
    TStringList(std::initializer_list<std::u16string> entries) : items_(entries), revision_(NextRevision()) {}
    TStringList(const TStringList&) = default;
    TStringList& operator=(const TStringList&) = default;
    // A list moved from is left empty.
    TStringList(TStringList&& other) noexcept;
    TStringList& operator=(TStringList&& other) noexcept;

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    const std::u16string& Strings(int32_t Index) const;
    void Put(int32_t Index, std::u16string S);
    int32_t Add(std::u16string S);
    // Index may be Count (appends).
    void Insert(int32_t Index, std::u16string S);
    void Delete(int32_t Index);
    void Clear() {
        items_.clear();
        revision_ = 0;
    }
    // Index of the first entry equal to S (code unit for code unit), -1 when none.
    int32_t IndexOf(std::u16string_view S) const;

    // Every entry followed by CR LF.
    std::u16string Text() const;
    // Replaces the entries by the lines of text, split at CR LF, CR or LF; a final line break
    // adds no empty entry and an empty text gives no entry.
    void SetText(std::u16string_view text);

    // Reads a text file (see DecodeTextFile); false when it cannot be read (the list is then
    // unchanged). Files above maxBytes are refused.
    bool LoadFromFile(const std::string& path, int64_t maxBytes = int64_t{1} << 30) noexcept;
    // Writes Text() to a new or truncated file; false when it cannot be written completely.
    bool SaveToFile(const std::string& path, TTextFileEncoding encoding) const noexcept;

    const std::vector<std::u16string>& Items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    bool operator==(const TStringList& other) const { return items_ == other.items_; }

    // A number that every change of the entries replaces by one no list has had before; a copy
    // takes its original's. Two lists with the same revision hold the same entries, so that
    // what a user works out from the entries can be kept until the revision changes. An empty
    // list may have revision 0.
    uint64_t Revision() const { return revision_; }

private:
    void CheckIndex(int32_t Index, int32_t limit) const;
    static uint64_t NextRevision();

    std::vector<std::u16string> items_;
    uint64_t revision_ = 0;
};

}  // namespace quavex::toolkit
