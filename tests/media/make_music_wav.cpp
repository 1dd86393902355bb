// SPDX-License-Identifier: LGPL-2.1-or-later
// Writes a stereo 16-bit 44.1 kHz WAV of music-like sound: a beat of bass drum and hi-hat, a
// walking bass and a plucked melody over chords, in three sections of equal length that differ in
// key, tempo feel and loudness, so that a waveform display shows beats and three parts.
//
//   make_music_wav OUT.wav SECONDS
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

double NoteFrequency(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

struct Stereo {
    std::vector<float> left, right;
    explicit Stereo(size_t frames) : left(frames), right(frames) {}
    void Add(size_t at, double l, double r) {
        if (at < left.size()) {
            left[at] += static_cast<float>(l);
            right[at] += static_cast<float>(r);
        }
    }
};

// A plucked string: a few decaying harmonics.
void Pluck(Stereo& out, size_t start, double seconds, double freq, double gain, double pan) {
    const size_t n = static_cast<size_t>(seconds * kRate);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double env = std::exp(-t * 5.0) * std::min(1.0, t * 400.0);
        const double s = std::sin(kTwoPi * freq * t) + 0.5 * std::sin(kTwoPi * 2 * freq * t) * std::exp(-t * 8.0) +
                         0.25 * std::sin(kTwoPi * 3 * freq * t) * std::exp(-t * 12.0);
        out.Add(start + i, s * env * gain * (1.0 - pan), s * env * gain * pan);
    }
}

void Kick(Stereo& out, size_t start, double gain) {
    const size_t n = kRate / 4;
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += kTwoPi * (50.0 + 90.0 * std::exp(-t * 30.0)) / kRate;
        const double s = std::sin(phase) * std::exp(-t * 12.0) * gain;
        out.Add(start + i, s, s);
    }
}

void HiHat(Stereo& out, size_t start, double gain, uint32_t& seed) {
    const size_t n = kRate / 20;
    double last = 0;
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(seed >> 8) / (1u << 24)) * 2.0 - 1.0;
        const double s = (noise - last) * std::exp(-static_cast<double>(i) / kRate * 60.0) * gain;  // bright
        last = noise;
        out.Add(start + i, s * 0.6, s);
    }
}

void WriteLE(std::FILE* f, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_music_wav OUT.wav SECONDS\n");
        return 2;
    }
    const double seconds = std::atof(argv[2]);
    if (!(seconds > 0 && seconds <= 3600)) {
        std::fprintf(stderr, "make_music_wav: SECONDS must be between 0 and 3600\n");
        return 2;
    }
    const size_t frames = static_cast<size_t>(seconds * kRate);
    Stereo out(frames);
    uint32_t seed = 12345;
    const double beat = 0.5;  // 120 beats a minute
    const int beats = static_cast<int>(seconds / beat);
    // Three sections: root of the key, melody pattern (semitones above the root), loudness.
    struct Section { int root; int pattern[8]; double gain; };
    const Section sections[3] = {
        {-9, {0, 4, 7, 12, 7, 4, 0, 7}, 0.7},     // C major, medium
        {-4, {0, 3, 7, 10, 12, 10, 7, 3}, 0.45},  // F minor, quieter
        {-2, {0, 7, 12, 16, 19, 16, 12, 7}, 1.0}, // G major, loud
    };
    for (int b = 0; b < beats; ++b) {
        const double t = b * beat;
        const int part = std::min(2, static_cast<int>(t / (seconds / 3.0)));
        const Section& s = sections[part];
        const size_t at = static_cast<size_t>(t * kRate);
        const size_t half = static_cast<size_t>((t + beat / 2) * kRate);
        if (b % 2 == 0) Kick(out, at, 0.55 * s.gain);
        HiHat(out, half, 0.25 * s.gain, seed);
        // Bass on every beat, melody on every half beat.
        Pluck(out, at, beat, NoteFrequency(s.root - 24 + (b % 4 == 3 ? 7 : 0)), 0.35 * s.gain, 0.65);
        Pluck(out, at, beat, NoteFrequency(s.root + s.pattern[(2 * b) % 8]), 0.22 * s.gain, 0.3);
        Pluck(out, half, beat, NoteFrequency(s.root + s.pattern[(2 * b + 1) % 8]), 0.18 * s.gain, 0.35);
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    const uint32_t dataBytes = static_cast<uint32_t>(frames * 4);
    std::fwrite("RIFF", 1, 4, f);
    WriteLE(f, 36 + dataBytes, 4);
    std::fwrite("WAVEfmt ", 1, 8, f);
    WriteLE(f, 16, 4);
    WriteLE(f, 1, 2);
    WriteLE(f, 2, 2);
    WriteLE(f, kRate, 4);
    WriteLE(f, kRate * 4, 4);
    WriteLE(f, 4, 2);
    WriteLE(f, 16, 2);
    std::fwrite("data", 1, 4, f);
    WriteLE(f, dataBytes, 4);
    std::vector<int16_t> pcm(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        pcm[2 * i] = static_cast<int16_t>(std::lround(std::clamp(out.left[i], -1.0f, 1.0f) * 32000.0f));
        pcm[2 * i + 1] = static_cast<int16_t>(std::lround(std::clamp(out.right[i], -1.0f, 1.0f) * 32000.0f));
    }
    const bool ok = std::fwrite(pcm.data(), 2, pcm.size(), f) == pcm.size();
    if (std::fclose(f) != 0 || !ok) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
