// SPDX-License-Identifier: LGPL-2.1-or-later
// Tracker music through libopenmpt, rendered as stereo float at a fixed rate. Playback ends at the
// song's end; a jump back to an order already played counts as the end, so the song never loops.
#include <algorithm>
#include <cmath>
#include <libopenmpt/libopenmpt.hpp>
#include <ostream>
#include <set>
#include <streambuf>
#include <vector>

#include "AudioBackend.h"
#include "Decoder.h"
#include "ErrorBoundary.h"

namespace audio::detail {
namespace {

// libopenmpt's log goes nowhere.
class NullBuffer final : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

std::ostream& NullLog() {
    static NullBuffer buffer;
    static std::ostream stream(&buffer);
    return stream;
}

// The module types this layer plays; libopenmpt reads many more.
bool IsPlayedType(const std::string& type) {
    static const std::set<std::string> types{"mod", "mo3", "it", "xm", "s3m", "mtm", "umx"};
    return types.count(type) != 0;
}

class ModuleDecoder final : public Decoder {
public:
    ModuleDecoder(std::unique_ptr<openmpt::module> module, uint32_t rate) : module_(std::move(module)), rate_(rate) {
        const double seconds = module_->get_duration_seconds();
        length_ = std::isfinite(seconds) && seconds >= 0 ? static_cast<int64_t>(std::llround(seconds * rate_)) : -1;
    }

    uint32_t Rate() const override { return rate_; }
    uint32_t Channels() const override { return 2; }
    uint32_t Type() const override { return AUDIO_CTYPE_MUSIC; }
    uint32_t SourceBits() const override { return 0; }
    int64_t LengthFrames() const override { return length_; }

    // libopenmpt reports failures with exceptions, a decoder with its results: the conversion
    // happens here, where the library is called.
    int64_t Read(float* out, int64_t frames) override {
        return quavex::toolkit::Guard(int64_t{0}, [&] {
            int64_t got = 0;
            while (got < frames) {
                const size_t n = module_->read_interleaved_stereo(static_cast<int32_t>(rate_),
                                                                  static_cast<size_t>(frames - got), out + got * 2);
                if (n == 0) break;
                got += static_cast<int64_t>(n);
            }
            return got;
        });
    }

    bool Seek(int64_t frame) override {
        return quavex::toolkit::Guard(false, [&] {
            module_->set_position_seconds(static_cast<double>(frame) / rate_);
            return true;
        });
    }

private:
    std::unique_ptr<openmpt::module> module_;
    uint32_t rate_;
    int64_t length_ = -1;
};

}  // namespace

std::unique_ptr<Decoder> OpenModuleDecoder(const SourceFile& source, uint32_t rate) {
    return quavex::toolkit::Guard<std::unique_ptr<Decoder>>(nullptr, [&]() -> std::unique_ptr<Decoder> {
        const int64_t size = source.Size();
        std::vector<uint8_t> header;
        if (size <= 0 || !source.ReadAt(0, openmpt::probe_file_header_get_recommended_size(), header) || header.empty())
            return nullptr;
        if (openmpt::probe_file_header(openmpt::probe_file_header_flags_default2, header.data(), header.size(),
                                       static_cast<uint64_t>(size)) != openmpt::probe_file_header_result_success)
            return nullptr;
        std::vector<uint8_t> data;
        if (!source.ReadAt(0, static_cast<size_t>(size), data)) return nullptr;
        const std::map<std::string, std::string> ctls{{"play.at_end", "stop"}};
        auto module = std::make_unique<openmpt::module>(data, NullLog(), ctls);
        if (!IsPlayedType(module->get_metadata("type"))) return nullptr;
        module->set_repeat_count(0);
        return std::make_unique<ModuleDecoder>(std::move(module), rate);
    });
}

}  // namespace audio::detail
