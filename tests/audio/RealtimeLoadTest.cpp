// The output under the window thread's load: positions, states and spectra polled about once a
// millisecond while channels play, start, seek, pause and stop, and one channel repeats a
// selection through its synchronisation. The repeat must stay sample exact (not one frame past
// the selection's end); the output's late and missed passes are printed (timing on a shared
// machine is no pass criterion; the benchmark quotes them). Under the thread sanitizer this is
// where a race between the output, the feeder and the callers shows.
#include <cstdio>

#include "TestMedia.h"
#include "WindowLoad.h"

using namespace audio;
using namespace testmedia;

namespace {

TEST_F(EngineTest, SelectionRepeatStaysExactUnderWindowLoad) {
    const windowload::Result r = windowload::Run(dir.File(""), 25, 2.0);
    ASSERT_TRUE(r.mediaMade);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.repeats, 25);
    EXPECT_EQ(r.played, 25u * 4001);
    EXPECT_EQ(r.wrongFrames, 0u);
    EXPECT_EQ(r.finalPosition, 9001 * 2);
    EXPECT_GT(r.polls, 10u);
    EXPECT_GT(r.stats.passes, 10u);
    std::printf("output passes %llu, late %llu, missed %llu, longest pass %.3f ms; %llu polls, %llu controls\n",
                static_cast<unsigned long long>(r.stats.passes), static_cast<unsigned long long>(r.stats.late),
                static_cast<unsigned long long>(r.stats.missed), r.stats.longestPassMs,
                static_cast<unsigned long long>(r.polls), static_cast<unsigned long long>(r.controls));
}

}  // namespace
