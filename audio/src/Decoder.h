// SPDX-License-Identifier: LGPL-2.1-or-later
// Decoders: the sources of channels. Every decoder delivers interleaved float frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "SourceFile.h"

namespace audio::detail {

class Decoder {
public:
    virtual ~Decoder() = default;
    Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    virtual uint32_t Rate() const = 0;
    virtual uint32_t Channels() const = 0;
    virtual uint32_t Type() const = 0;        // AUDIO_CTYPE_*
    virtual uint32_t SourceBits() const = 0;  // 0 when not known
    // Length in frames, -1 when not known.
    virtual int64_t LengthFrames() const = 0;
    // Reads up to frames frames; returns the number read, 0 at the end.
    virtual int64_t Read(float* out, int64_t frames) = 0;
    // Moves to a frame; false when that is not possible.
    virtual bool Seek(int64_t frame) = 0;
};

// Each returns nullptr when the file is not of its kind or cannot be read. A decoder that takes
// the file keeps a descriptor of its own (SourceFile::Share) and reads only through it.
std::unique_ptr<Decoder> OpenMpegDecoder(const SourceFile& file, bool prescan);
std::unique_ptr<Decoder> OpenSndfileDecoder(const SourceFile& file);
std::unique_ptr<Decoder> OpenModuleDecoder(const SourceFile& file, uint32_t rate);

// Whether the file begins as MPEG audio does: a frame header's sync, or an ID3v2 tag followed by
// anything but a container libsndfile reads (RIFF, FORM, fLaC, OggS).
bool StartsLikeMpeg(const SourceFile& file);

}  // namespace audio::detail
