// SPDX-License-Identifier: LGPL-2.1-or-later
// The subsong list at the sizes of long mixes: building a list of N subsongs with Add (every Add
// compares the new start with the starts already there), reading an N-track cue sheet and an
// N-track mix-tag, and writing the cue-sheet lines. The floor for reading is splitting the same
// text into lines. Goals: 5,000 subsongs added in order (the order of a mix's markers and of
// every list read from a file), and a 5,000-track mix-tag read, each within 10 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <ctime>

#include "BenchGoals.h"
#include "Subsongs.h"

using namespace quavex;

namespace {

constexpr int kRounds = 5;

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The best wall time of the rounds; cpu, when given, gets the processor time of the same round
// (what a loaded machine does not stretch).
double BestMs(const std::function<void()>& work, double* cpu = nullptr) {
    double best = 1e30;
    for (int r = 0; r < kRounds; ++r) {
        const double c0 = ThreadCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        work();
        const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (wall < best) {
            best = wall;
            if (cpu) *cpu = ThreadCpuMs() - c0;
        }
    }
    return best;
}

std::u16string U(const std::string& s) { return quavex::toolkit::Utf8ToUnicode(s); }

}  // namespace

int main() {
    for (const int n : {100, 1000, 5000}) {
        std::vector<std::u16string> starts;
        for (int i = 0; i < n; ++i) starts.push_back(U(std::to_string(i * 181000)));
        std::vector<std::u16string> shuffled = starts;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));

        TSubsongSeeks list;
        auto build = [&](const std::vector<std::u16string>& order) {
            list.Clear();
            for (const auto& s : order) list.Add(s, u"Title", u"Artist", u"");
        };
        double ascendingCpu = 0, readMixCpu = 0;
        const double ascending = BestMs([&] { build(starts); }, &ascendingCpu);
        const double random = BestMs([&] { build(shuffled); });
        build(starts);

        const TStringList cue = BuildCueSheet(u"mix.mp3", list);
        const std::u16string cueText = cue.Text();
        const double writeCue = BestMs([&] { BuildCueSheet(u"mix.mp3", list); });
        const double readCue = BestMs([&] {
            TStringList lines;
            lines.SetText(cueText);
            TSubsongSeeks back;
            ReadCueSheet(lines, back.Titles, back.Artists, back.Seeks, back.AlbumTitles);
        });
        const double split = BestMs([&] {
            TStringList lines;
            lines.SetText(cueText);
        });

        std::u16string mixText = u"Helium\r\n#Helium2 MixTag\r\n<MixTag>\r\n";
        for (int i = 0; i < n; ++i)
            mixText += u"  <Track>\r\n    <Artist>DJ &amp; Friend</Artist>\r\n    <Title>Track " +
                       U(std::to_string(i)) + u"</Title>\r\n    <SongLength>181</SongLength>\r\n  </Track>\r\n";
        tagwell::TID3v2Tag tag;
        tag.SetUnicodeText("TXXX", mixText);
        {
            // The results the timings stand for: the starts in order, one subsong a track.
            TSubsongSeeks mix;
            StreamLoadSubtracks(u"", tag, mix);
            if (list.Seeks.Items() != starts || mix.Count() != n || mix.Seeks.Strings(n - 1) != starts[n - 1]) {
                std::fprintf(stderr, "subsongs %d: wrong result\n", n);
                return 2;
            }
        }
        const double readMix = BestMs(
            [&] {
                TSubsongSeeks mix;
                StreamLoadSubtracks(u"", tag, mix);
            },
            &readMixCpu);

        std::printf("subsongs %5d: add ascending %8.2f ms  add random %8.2f ms  (%.2f us per add)\n", n, ascending,
                    random, ascending * 1000 / n);
        std::printf("subsongs %5d: read cue sheet %7.2f ms (%.1fx the line split)  write cue lines %6.2f ms  "
                    "read mix-tag %7.2f ms\n",
                    n, readCue, readCue / split, writeCue, readMix);
        if (n == 5000) {
            std::printf("subsongs  5000: add in order %.2f ms (processor %.2f ms)  goal <= 10 ms (wall, best of %d): %s\n",
                        ascending, ascendingCpu, kRounds, bench::Verdict(ascending <= 10));
            std::printf("subsongs  5000: read mix-tag %.2f ms (processor %.2f ms)  goal <= 10 ms (wall, best of %d): %s\n",
                        readMix, readMixCpu, kRounds, bench::Verdict(readMix <= 10));
        }
    }
    return bench::GoalsExitStatus();
}
