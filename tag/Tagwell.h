// SPDX-License-Identifier: LGPL-2.1-or-later
// Tagwell: ID3v2.3 and ID3v2.4 tags held as an ordered list of frames with raw payloads, with
// reading, writing, unsynchronisation, compression, the tag CRC and typed payload accessors.
// No operation lets an exception reach its caller: the tag's operations are noexcept; file and
// stream operations return a result code (ResultText names it), frame-list operations -1 or
// false, accessors an empty value or false.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FileNames.h"
#include "FixedFields.h"
#include "SampleCache.h"
#include "Streams.h"
#include "TagDateTime.h"
#include "TagStrings.h"
#include "TagwellVersion.h"

namespace tagwell {

// The toolkit's types and conversions that this library's interface takes and returns, named
// here as well so that a program using the library needs only its namespace.
using quavex::toolkit::AnsiStringToPAnsiChar;
using quavex::toolkit::AnsiToUnicode;
using quavex::toolkit::DecodeDateTime;
using quavex::toolkit::EncodeDateTime;
using quavex::toolkit::FileNameToUnicode;
using quavex::toolkit::FileSystemName;
using quavex::toolkit::FitsAnsi;
using quavex::toolkit::IsValidDateTime;
using quavex::toolkit::PAnsiCharToAnsiString;
using quavex::toolkit::TCivilDateTime;
using quavex::toolkit::TDateTime;
using quavex::toolkit::TFileMode;
using quavex::toolkit::TFileStream;
using quavex::toolkit::TID3v2SampleCache;
using quavex::toolkit::TMemoryStream;
using quavex::toolkit::TSeekOrigin;
using quavex::toolkit::TSharedBytes;
using quavex::toolkit::TStream;
using quavex::toolkit::UnicodeToAnsi;
using quavex::toolkit::UnicodeToUtf8;
using quavex::toolkit::Utf8ToUnicode;

using TFrameID = std::array<char, 4>;
using TLanguageID = std::array<char, 3>;
using TID3v2ID = std::array<char, 3>;

inline constexpr TID3v2ID ID3v2ID{'I', 'D', '3'};
inline constexpr uint32_t TAGWELL_VERSION = 0x02000612;
inline constexpr uint32_t TAGWELL_DEFAULT_PADDING_SIZE = 4096;

// Result codes of file and stream operations. The general error is 65535, not -1.
inline constexpr int32_t TAGWELL_SUCCESS = 0;
inline constexpr int32_t TAGWELL_ERROR = 65535;
inline constexpr int32_t TAGWELL_ERROR_EMPTY_TAG = 1;
inline constexpr int32_t TAGWELL_ERROR_EMPTY_FRAMES = 2;
inline constexpr int32_t TAGWELL_ERROR_OPENING_FILE = 3;
inline constexpr int32_t TAGWELL_ERROR_READING_FILE = 4;
inline constexpr int32_t TAGWELL_ERROR_WRITING_FILE = 5;
inline constexpr int32_t TAGWELL_ERROR_DOESNT_FIT = 6;
inline constexpr int32_t TAGWELL_ERROR_NOT_SUPPORTED_VERSION = 7;
inline constexpr std::array<int32_t, 9> TAGWELL_RESULTS{
    TAGWELL_SUCCESS,           TAGWELL_ERROR_EMPTY_TAG,    TAGWELL_ERROR_EMPTY_FRAMES,
    TAGWELL_ERROR_OPENING_FILE, TAGWELL_ERROR_READING_FILE, TAGWELL_ERROR_WRITING_FILE,
    TAGWELL_ERROR_DOESNT_FIT,  TAGWELL_ERROR_NOT_SUPPORTED_VERSION, TAGWELL_ERROR};

// What a result code means, as a short text for messages ("cannot open"); the ID3v1 codes
// (TAGMOOR_*) share the values and texts. "unknown result" for any other value.
const char* ResultText(int32_t Result) noexcept;

// The system's error number (an errno value) behind the failure of this thread's last file
// operation (loading or saving a file, removing a tag), taken where the failing call returned;
// 0 when that operation failed for another reason or did not fail. Messages name it with
// strerror: "song.mp3: cannot open: No such file or directory".
int LastSystemError() noexcept;

// The largest value a sync-safe 28-bit field can hold.
inline constexpr uint32_t TAGWELL_MAX_SYNCSAFE = 0x0FFFFFFF;

// The waveform cache frame: a marker, a data version, a header size, the channel count and the
// cache bytes (all integers little-endian).
inline constexpr uint32_t TAGWELL_SESC_ID = 0x55555555;
inline constexpr uint8_t TAGWELL_SESC_VERSION2 = 2;

enum TID3v2ExtendedHeader4TagSizeRestriction : uint8_t {
    NoMoreThan128FramesAnd1MBTotalTagSize,
    NoMoreThan64FramesAnd128KBTotalTagSize,
    NoMoreThan32FramesAnd40KBTotalTagSize,
    NoMoreThan32FramesAnd4KBTotalTagSize,
};
enum TID3v2ExtendedHeader4TextEncodingRestriction : uint8_t {
    NoTextEncodingRestrictions,
    OnlyEncodedWithISO88591OrUTF8,
};
enum TID3v2ExtendedHeader4TextFieldsSizeRestriction : uint8_t {
    NoTextFieldsSizeRestrictions,
    NoStringIsLongerThan1024Characters,
    NoStringIsLongerThan128Characters,
    NoStringIsLongerThan30Characters,
};
enum TID3v2ExtendedHeader4ImageEncodingRestriction : uint8_t {
    NoImageEncodingRestrictions,
    ImagesAreEncodedOnlyWithPNGOrJPEG,
};
enum TID3v2ExtendedHeader4ImageSizeRestriction : uint8_t {
    NoImageSizeRestrictions,
    AllImagesAre256x256PixelsOrSmaller,
    AllImagesAre64x64PixelsOrSmaller,
    AllImagesAreExactly64x64PixelsUnlessRequiredOtherwise,
};

class TID3v2Frame {
public:
    TFrameID ID{};
    uint32_t Size = 0;
    uint32_t CodedSize = 0;
    TMemoryStream Stream;
    uint16_t Flags = 0;
    bool TagAlterPreservation = false;
    bool FileAlterPreservation = false;
    bool ReadOnly = false;
    bool Compressed = false;
    bool Encrypted = false;
    bool GroupingIdentity = false;
    bool Unsynchronised = false;
    bool DataLengthIndicator = false;
    uint8_t GroupIdentifier = 0;
    uint8_t EncryptionMethod = 0;
    uint32_t DataLengthIndicatorValue = 0;

    void DecodeFlags3();
    void DecodeFlags4();
    void EncodeFlags3();
    void EncodeFlags4();

    bool Compress() noexcept;
    bool DeCompress() noexcept;
    bool RemoveUnsynchronisation() noexcept;
    bool ApplyUnsynchronisation() noexcept;
};

class TID3v2ExtendedHeader3 {
public:
    uint32_t Size = 0;
    std::array<uint8_t, 4> CodedSize{};
    TMemoryStream Data;
    uint16_t Flags = 0;
    bool CRCPresent = false;

    void DecodeExtendedHeaderSize();
    void DecodeExtendedHeaderFlags();
};

class TID3v2ExtendedHeader4 {
public:
    uint32_t Size = 0;
    std::array<uint8_t, 4> CodedSize{};
    uint8_t FlagBytes = 0;
    uint8_t Flags = 0;
    uint32_t ExtendedFlagsDataSize = 0;
    std::vector<uint8_t> ExtendedFlagsData;
    bool TagIsAnUpdate = false;
    bool CRCPresent = false;
    bool TagRestrictions = false;
    TID3v2ExtendedHeader4TagSizeRestriction TagRestrictionsData = NoMoreThan128FramesAnd1MBTotalTagSize;
    TID3v2ExtendedHeader4TextEncodingRestriction TextEncodingRestrictions = NoTextEncodingRestrictions;
    TID3v2ExtendedHeader4TextFieldsSizeRestriction TextFieldsSizeRestriction = NoTextFieldsSizeRestrictions;
    TID3v2ExtendedHeader4ImageEncodingRestriction ImageEncodingRestriction = NoImageEncodingRestrictions;
    TID3v2ExtendedHeader4ImageSizeRestriction ImageSizeRestriction = NoImageSizeRestrictions;

    void DecodeExtendedHeaderSize();
    void DecodeExtendedHeaderFlags();
    void CalculateExtendedFlagsDataSize();
    void DecodeExtendedHeaderFlagData();
};

// The frames of a tag, in order, each owned by the list: used as a vector of
// std::unique_ptr<TID3v2Frame> (size, [], front, back, iteration, push_back, clear, erase).
// A loaded tag keeps the bytes it was read from, shared, and a frame read from them is held as
// its place in them until the list hands the frame out for the first time (through [], front,
// back or an iterator): it is then decoded into a frame object of its own, whose payload shares
// those bytes until it changes. Loading a tag of any number of frames so costs a few bytes a
// frame besides the tag's own bytes; a frame handed out stays what it was made into.
class TFrameList {
public:
    using value_type = std::unique_ptr<TID3v2Frame>;

    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = TFrameList::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = value_type*;
        using reference = value_type&;
        iterator() = default;
        iterator(const TFrameList* list, size_t index) : list_(list), index_(index) {}
        reference operator*() const { return list_->At(index_); }
        pointer operator->() const { return &list_->At(index_); }
        reference operator[](difference_type n) const { return list_->At(index_ + static_cast<size_t>(n)); }
        iterator& operator++() { ++index_; return *this; }
        iterator operator++(int) { iterator before = *this; ++index_; return before; }
        iterator& operator--() { --index_; return *this; }
        iterator operator--(int) { iterator before = *this; --index_; return before; }
        iterator& operator+=(difference_type n) { index_ += static_cast<size_t>(n); return *this; }
        iterator& operator-=(difference_type n) { index_ -= static_cast<size_t>(n); return *this; }
        friend iterator operator+(iterator it, difference_type n) { return it += n; }
        friend iterator operator+(difference_type n, iterator it) { return it += n; }
        friend iterator operator-(iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const iterator& a, const iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.index_ == b.index_; }
        friend auto operator<=>(const iterator& a, const iterator& b) { return a.index_ <=> b.index_; }
        size_t Index() const { return index_; }

    private:
        const TFrameList* list_ = nullptr;
        size_t index_ = 0;
    };
    using const_iterator = iterator;

    size_t size() const { return frames_.size(); }
    bool empty() const { return frames_.empty(); }
    value_type& operator[](size_t index) { return At(index); }
    const value_type& operator[](size_t index) const { return At(index); }
    value_type& front() { return At(0); }
    const value_type& front() const { return At(0); }
    value_type& back() { return At(size() - 1); }
    const value_type& back() const { return At(size() - 1); }
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }
    void push_back(value_type frame);
    void clear();
    iterator erase(iterator at);

    // The identifier of the frame at index, without handing the frame out.
    TFrameID IDAt(size_t index) const;
    // Whether the frame at index is flagged unsynchronised, without handing the frame out.
    bool UnsynchronisedAt(size_t index) const;
    // The frame at index for reading, without handing it out: the list's own object when it has
    // one, else the frame decoded into scratch (its payload sharing the tag's bytes), valid until
    // scratch is used again.
    const TID3v2Frame& Peek(size_t index, TID3v2Frame& scratch) const;

private:
    friend class TID3v2Tag;
    value_type& At(size_t index) const;
    // Decodes the frame read at offsets_[index] into frame.
    void Decode(size_t index, TID3v2Frame& frame) const;
    // Starts the list over source, the bytes of a tag of the version given whose frames are read
    // there; reapplyUnsynchronisation: the source is a version 2.3 body whose unsynchronisation
    // was taken off for parsing, and each payload gets it back.
    void Start(const TMemoryStream& source, uint8_t version, bool tagUnsynchronised, bool reapplyUnsynchronisation);
    // Appends the frame whose identifier starts at offset of the source.
    void AddRead(uint32_t offset);
    // Frames decoded from now on get the flag bits of this version encoded (0: none), as a save
    // leaves every frame.
    void SetEncodedVersion(uint8_t version) { encodedVersion_ = version; }

    static constexpr uint32_t kNotRead = UINT32_MAX;
    mutable TMemoryStream source_;
    std::vector<uint32_t> offsets_;
    mutable std::vector<value_type> frames_;
    uint8_t version_ = 3;
    bool tagUnsynchronised_ = false;
    bool reapplyUnsynchronisation_ = false;
    uint8_t encodedVersion_ = 0;
};

class TID3v2Tag {
public:
    TID3v2Tag();
    ~TID3v2Tag() = default;
    TID3v2Tag(const TID3v2Tag&) = delete;
    TID3v2Tag& operator=(const TID3v2Tag&) = delete;

    std::u16string FileName;
    bool Loaded = false;
    uint8_t MajorVersion = 3;
    uint8_t MinorVersion = 0;
    uint8_t Flags = 0;
    bool Unsynchronised = false;
    bool ExtendedHeader = false;
    bool Experimental = false;
    bool FooterPresent = false;
    uint32_t Size = 0;
    TFrameList Frames;
    TID3v2ExtendedHeader3 ExtendedHeader3;
    TID3v2ExtendedHeader4 ExtendedHeader4;
    uint32_t PaddingSize = 0;
    uint32_t PaddingToWrite = TAGWELL_DEFAULT_PADDING_SIZE;

    int32_t FrameCount() const { return static_cast<int32_t>(Frames.size()); }
    const std::array<uint8_t, 4>& CodedSize() const { return codedSize_; }

    // Frame list.
    void Clear();
    void DeleteAllFrames();
    int32_t AddFrame(const TFrameID& FrameID) noexcept;
    int32_t AddFrame(std::string_view FrameID) noexcept;
    bool DeleteFrame(int32_t FrameIndex);
    int32_t FrameExists(const TFrameID& FrameID) const;
    int32_t FrameExists(std::string_view FrameID) const;
    int32_t FrameTypeCount(const TFrameID& FrameID) const;

    // Reading.
    int32_t LoadFromFile(const std::u16string& FileName) noexcept;
    int32_t LoadFromStream(TStream& TagStream) noexcept;

    // Writing.
    int32_t SaveToFile(const std::u16string& FileName) noexcept;
    int32_t SaveToStream(TStream& TagStream, int32_t PaddingSizeToWrite) noexcept;
    int32_t CalculateTagSize(int32_t PaddingSize) const noexcept;
    int32_t CalculateTotalFramesSize() const;
    uint32_t FullFrameSize(uint32_t FrameIndex) const;

    // Unsynchronisation and CRC.
    bool RemoveUnsynchronisationOnAllFrames() noexcept;
    bool ApplyUnsynchronisationOnAllFrames() noexcept;
    uint32_t CalculateTagCRC32() noexcept;

    // Waveform cache frame.
    TID3v2SampleCache GetSampleCache(int32_t FrameIndex, bool ForceDecompression, uint8_t& Version,
                                     int32_t& Channels) noexcept;
    bool SetSampleCache(int32_t FrameIndex, const TID3v2SampleCache& SESC, int32_t Channels) noexcept;

    // Text frames.
    std::u16string GetUnicodeText(int32_t FrameIndex) noexcept;
    std::u16string GetUnicodeText(std::string_view FrameID) noexcept;
    bool SetUnicodeText(int32_t FrameIndex, const std::u16string& Text) noexcept;
    bool SetUnicodeText(std::string_view FrameID, const std::u16string& Text) noexcept;

    // ---- Frame content: comments and lyrics, URLs, pictures, times and counts, own frames ----
    // Each accessor comes by frame index and, where listed, by frame identifier: by identifier a
    // getter reads the first frame with it (and never adds one), a setter overwrites the first
    // one or appends a new frame. Getters give an empty result, setters false, on any failure.

    // Comment and lyrics frames (COMM, USLT): encoding, language, description, text.
    std::u16string GetUnicodeContent(int32_t FrameIndex, TLanguageID& LanguageID, std::u16string& Description) noexcept;
    std::u16string GetUnicodeContent(std::string_view FrameID, TLanguageID& LanguageID, std::u16string& Description) noexcept;
    bool SetUnicodeContent(int32_t FrameIndex, const std::u16string& Content, const TLanguageID& LanguageID,
                           const std::u16string& Description) noexcept;
    bool SetUnicodeContent(std::string_view FrameID, const std::u16string& Content, const TLanguageID& LanguageID,
                           const std::u16string& Description) noexcept;
    std::u16string GetUnicodeComment(int32_t FrameIndex, TLanguageID& LanguageID, std::u16string& Description) noexcept;
    std::u16string GetUnicodeComment(std::string_view FrameID, TLanguageID& LanguageID, std::u16string& Description) noexcept;
    bool SetUnicodeComment(int32_t FrameIndex, const std::u16string& Comment, const TLanguageID& LanguageID,
                           const std::u16string& Description) noexcept;
    bool SetUnicodeComment(std::string_view FrameID, const std::u16string& Comment, const TLanguageID& LanguageID,
                           const std::u16string& Description) noexcept;
    std::u16string GetUnicodeLyrics(int32_t FrameIndex, TLanguageID& LanguageID, std::u16string& Description) noexcept;
    std::u16string GetUnicodeLyrics(std::string_view FrameID, TLanguageID& LanguageID, std::u16string& Description) noexcept;
    bool SetUnicodeLyrics(int32_t FrameIndex, const std::u16string& Lyrics, const TLanguageID& LanguageID,
                          const std::u16string& Description) noexcept;
    bool SetUnicodeLyrics(std::string_view FrameID, const std::u16string& Lyrics, const TLanguageID& LanguageID,
                          const std::u16string& Description) noexcept;

    // User URL frames (WXXX): a description and an 8-bit URL.
    std::string GetUnicodeURL(int32_t FrameIndex, std::u16string& Description) noexcept;
    std::string GetUnicodeURL(std::string_view FrameID, std::u16string& Description) noexcept;
    bool SetUnicodeURL(int32_t FrameIndex, const std::string& URL, const std::u16string& Description) noexcept;
    bool SetUnicodeURL(std::string_view FrameID, const std::string& URL, const std::u16string& Description) noexcept;

    // Attached pictures (APIC). The getter appends the image bytes to PictureStream (the caller
    // passes an empty stream) and leaves it positioned at 0.
    bool GetUnicodeCoverPictureStream(int32_t FrameIndex, TStream& PictureStream, std::string& MIMEType,
                                      std::u16string& Description, int32_t& CoverType) noexcept;
    bool GetUnicodeCoverPictureStream(std::string_view FrameID, TStream& PictureStream, std::string& MIMEType,
                                      std::u16string& Description, int32_t& CoverType) noexcept;
    bool SetUnicodeCoverPictureFromStream(int32_t FrameIndex, const std::u16string& Description,
                                          TStream& PictureStream, const std::string& MIMEType, int32_t CoverType) noexcept;
    bool SetUnicodeCoverPictureFromStream(std::string_view FrameID, const std::u16string& Description,
                                          TStream& PictureStream, const std::string& MIMEType, int32_t CoverType) noexcept;
    bool SetUnicodeCoverPictureFromFile(int32_t FrameIndex, const std::u16string& Description,
                                        const std::u16string& PictureFileName, const std::string& MIMEType,
                                        int32_t CoverType) noexcept;
    bool SetUnicodeCoverPictureFromFile(std::string_view FrameID, const std::u16string& Description,
                                        const std::u16string& PictureFileName, const std::string& MIMEType,
                                        int32_t CoverType) noexcept;

    // Recording time (TDRC), length (TLEN) and play counter (PCNT).
    TDateTime GetRecordingTime(int32_t FrameIndex) noexcept;
    TDateTime GetRecordingTime(std::string_view FrameID) noexcept;
    bool SetRecordingTime(int32_t FrameIndex, TDateTime DateTime) noexcept;
    bool SetRecordingTime(std::string_view FrameID, TDateTime DateTime) noexcept;
    bool SetTLEN(int32_t FrameIndex, int32_t TLEN) noexcept;
    bool SetTLEN(std::string_view FrameID, int32_t TLEN) noexcept;
    uint32_t GetPlayCount(int32_t FrameIndex) noexcept;
    uint32_t GetPlayCount(std::string_view FrameID) noexcept;
    bool SetPlayCount(int32_t FrameIndex, uint32_t PlayCount) noexcept;
    bool SetPlayCount(std::string_view FrameID, uint32_t PlayCount) noexcept;

    // The library's own small frames: a bit rate, a signed 64-bit value as text, album colours.
    double GetSEBR(int32_t FrameIndex) noexcept;
    double GetSEBR(std::string_view FrameID) noexcept;
    std::u16string GetSEBRString(int32_t FrameIndex) noexcept;
    bool SetSEBR(int32_t FrameIndex, double BitRate) noexcept;
    bool SetSEBR(std::string_view FrameID, double BitRate) noexcept;
    int64_t GetSEFC(int32_t FrameIndex) noexcept;
    bool SetSEFC(int32_t FrameIndex, int64_t SEFC) noexcept;
    bool GetAlbumColors(int32_t FrameIndex, uint32_t& TitleColor, uint32_t& TextColor) noexcept;
    bool GetAlbumColors(std::string_view FrameID, uint32_t& TitleColor, uint32_t& TextColor) noexcept;
    bool SetAlbumColors(int32_t FrameIndex, uint32_t TitleColor, uint32_t TextColor) noexcept;
    bool SetAlbumColors(std::string_view FrameID, uint32_t TitleColor, uint32_t TextColor) noexcept;
    // ---- end of frame content ----

private:
    friend class TID3v2FrameReader;
    friend class TFrameList;

    void DecodeFlags();
    void DecodeSize();
    void EncodeFlags();
    void EncodeSize();
    // Reads the ten-byte header: the marker, the version, the flags and the size.
    int32_t ReadHeader(TStream& TagStream);
    bool ReadExtendedHeader(TStream& TagStream);
    // Reads a frame identifier; one group of four bytes that is no identifier is skipped. False
    // where the frame list ends.
    static bool ReadFrameID(TStream& TagStream, TFrameID& FrameID);
    // Reads the frame's header fields after the identifier, then its payload; with PayloadLength
    // given, the payload is left in the stream, its length stored there and the stream left at
    // its start.
    void LoadFrameData(TStream& TagStream, TID3v2Frame& Frame, int64_t* PayloadLength = nullptr) const {
        ReadFrameData(TagStream, Frame, MajorVersion, Unsynchronised, PayloadLength);
    }
    // The same for a tag of the version given, with its header's unsynchronisation flag.
    static void ReadFrameData(TStream& TagStream, TID3v2Frame& Frame, uint8_t Version, bool TagUnsynchronised,
                              int64_t* PayloadLength);
    // Reads the tag from a memory stream: the frames stay in its bytes until handed out.
    int32_t LoadFromMemory(TMemoryStream& TagStream);
    // Flags every frame as a save leaves them: encoded for the tag's version.
    void EncodeAllFrameFlags();
    int32_t WriteAllHeaders(TStream& TagStream);
    int32_t WriteAllFrames(TStream& TagStream);
    int32_t WritePadding(TStream& TagStream, uint32_t PaddingSize);
    // Whether the tag is written unsynchronised (header flag set): every frame's payload in
    // version 2.4, the whole frame area in version 2.3.
    bool WritesUnsynchronised() const;
    // The frame's size field as written.
    int64_t WrittenFrameSize(const TID3v2Frame& Frame) const;
    // The frame area exactly as written between the header and the padding.
    std::vector<uint8_t> BuildFrameArea() const;
    // Appends the frame area as written to target, reserving roomAfter more bytes for what follows.
    void AppendFrameArea(std::vector<uint8_t>& target, size_t roomAfter = 0) const;
    bool RemoveUnsynchronisationOnExtendedHeaderData();
    TID3v2Frame* FrameAt(int32_t FrameIndex) const;

    std::array<uint8_t, 4> codedSize_{};
};

// Module functions.
bool ID3v2ValidTag(TStream& TagStream);
bool ValidFrameID(const TFrameID& FrameID);
void UnSyncSafe(const uint8_t* Source, int SourceSize, uint32_t& Dest);
void SyncSafe(uint32_t Source, uint8_t* Dest, int DestSize);
uint32_t ReverseBytes(uint32_t Value);
uint16_t Swap16(uint16_t Value);
TFrameID ToFrameID(std::string_view FrameID);
std::string FrameIDToString(const TFrameID& FrameID);
int32_t ID3v2RemoveTag(const std::u16string& FileName) noexcept;

bool RemoveUnsynchronisationScheme(TStream& Source, TStream& Dest, int32_t BytesToRead) noexcept;
bool ApplyUnsynchronisationScheme(TStream& Source, TStream& Dest, int32_t BytesToRead) noexcept;
bool RemoveUnsynchronisationOnStream(TMemoryStream& Stream) noexcept;
bool ApplyUnsynchronisationOnStream(TMemoryStream& Stream) noexcept;

void CalcCRC32(const uint8_t* P, uint32_t ByteCount, uint32_t& CRCValue) noexcept;
bool CalculateStreamCRC32(TMemoryStream& Stream, uint32_t& CRCValue) noexcept;

// ---- Frame content helpers ----
// A language code from its first three bytes (missing bytes are zero).
TLanguageID ToLanguageID(std::string_view Language);
// The name of an attached picture type; "Other" outside 0 to 20.
std::u16string APICType2Str(int32_t PictureType);
// The time text year-month-dayThour:minute:second of DateTime (milliseconds dropped). Throws
// EConvertError when DateTime is not a time of the years 1 to 9999.
std::u16string ID3v2TDRCEncodeTime(TDateTime DateTime);
// The point in time of a time text, read at fixed positions (year 1-4, month 6-7, day 9-10, hour
// 12-13, minute 15-16, second 18-19; missing or non-numeric fields count as 0; year 0 is 2000,
// month and day 0 are 1). Throws EConvertError for an impossible date or time.
TDateTime ID3v2TDRCDecodeTime(const std::u16string& DateTime);
// ---- end of frame content helpers ----

}  // namespace tagwell
