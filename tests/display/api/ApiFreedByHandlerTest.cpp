// SPDX-License-Identifier: LGPL-2.1-or-later
// A host may free the component (Quavex_Free) from inside one of its event handlers, which run
// synchronously during the exported calls. Each case sets one handler that frees the component
// and then reaches it through the flat interface: the call returns without touching the freed
// component, its slots or the handler's own object (the address sanitizer watches), the handler
// has run exactly once, and the handle is dead.
#include <functional>
#include <ostream>
#include <string>

#include "ApiFixture.h"

namespace quavextest {
namespace {

using quavex::TQuavex;
using FreeIt = std::function<void()>;

struct FreedByHandlerCase {
    const char* name;
    bool threaded;        // CacheSampleInSeparateThread
    bool writeCache;      // WriteSESC and AlwaysWriteSESC: the tag is saved with the cache
    bool openFirst;       // the stream is opened and shown before the handler is set
    std::function<void(TQuavex&, FreeIt)> setHandler;
    std::function<void(TQuavexHandle, const std::u16string&)> call;
};

void Open(TQuavexHandle handle, const std::u16string& file) {
    Quavex_Open(handle, Utf16(file), 0, QUAVEX_STREAM_PRESCAN);
}

const FreedByHandlerCase kCases[] = {
    {"NeedSESCThreadedOpen", true, false, false,
     [](TQuavex& c, FreeIt f) { c.SetOnNeedSESC([f](QObject*, uint32_t) { f(); }); }, Open},
    {"NeedSESCDirectOpen", false, false, false,
     [](TQuavex& c, FreeIt f) { c.SetOnNeedSESC([f](QObject*, uint32_t) { f(); }); }, Open},
    {"NeedDecodeChannelThreadedOpen", true, false, false,
     [](TQuavex& c, FreeIt f) { c.SetOnNeedBASSDecodeChannelHandle([f](QObject*, uint32_t, uint32_t&) { f(); }); },
     Open},
    {"NeedDecodeChannelDirectOpen", false, false, false,
     [](TQuavex& c, FreeIt f) { c.SetOnNeedBASSDecodeChannelHandle([f](QObject*, uint32_t, uint32_t&) { f(); }); },
     Open},
    {"NeedChannelDirectOpen", false, false, false,
     [](TQuavex& c, FreeIt f) { c.SetOnNeedBASSChannelHandle([f](QObject*, uint32_t, uint32_t) { f(); }); }, Open},
    {"BeforeTagSaveDirectOpen", false, true, false,
     [](TQuavex& c, FreeIt f) { c.SetBeforeTagSave([f](QObject*, uint32_t) { f(); }); }, Open},
    {"AfterTagSaveDirectOpen", false, true, false,
     [](TQuavex& c, FreeIt f) { c.SetAfterTagSave([f](QObject*, uint32_t, bool) { f(); }); }, Open},
    // The thread's packet arrives in the host's event loop after Quavex_Open has returned.
    {"AfterTagSaveThreadDelivery", true, true, false,
     [](TQuavex& c, FreeIt f) { c.SetAfterTagSave([f](QObject*, uint32_t, bool) { f(); }); }, Open},
    {"NeedChannelThreadDelivery", true, false, false,
     [](TQuavex& c, FreeIt f) { c.SetOnNeedBASSChannelHandle([f](QObject*, uint32_t, uint32_t) { f(); }); }, Open},
    {"CacheThreadFinished", true, false, false,
     [](TQuavex& c, FreeIt f) { c.SetOnSampleCachingThreadFinished([f](QObject*, uint32_t) { f(); }); }, Open},
    {"PlayFromQuavexPlay", false, false, true,
     [](TQuavex& c, FreeIt f) {
         c.SetOnPlay([f](QObject*, uint32_t, uint32_t, int64_t, int64_t, bool&) { f(); });
     },
     [](TQuavexHandle h, const std::u16string&) { Quavex_Play(h, 0, 0, -1, QUAVEX_FALSE); }},
    {"PlayFromPlaySelection", false, false, true,
     [](TQuavex& c, FreeIt f) {
         c.SetOnPlay([f](QObject*, uint32_t, uint32_t, int64_t, int64_t, bool&) { f(); });
     },
     [](TQuavexHandle h, const std::u16string&) { Quavex_PlaySelection(h); }},
    {"PauseFromQuavexPause", false, false, true,
     [](TQuavex& c, FreeIt f) { c.SetOnPause([f](QObject*, uint32_t, uint32_t, bool&) { f(); }); },
     [](TQuavexHandle h, const std::u16string&) { Quavex_Pause(h, 0); }},
    {"NeedDecodeChannelExport", false, false, true,
     [](TQuavex& c, FreeIt f) { c.SetOnNeedBASSDecodeChannelHandle([f](QObject*, uint32_t, uint32_t&) { f(); }); },
     [](TQuavexHandle h, const std::u16string& file) {
         const std::u16string out = file + u".out.wav";
         Quavex_StreamSaveWAV(h, Utf16(out), 0, 0);
     }},
    {"NeedPlaybackPositionRender", false, false, true,
     [](TQuavex& c, FreeIt f) { c.SetOnNeedPlaybackPosition([f](QObject*, uint32_t, int64_t&) { f(); }); },
     [](TQuavexHandle h, const std::u16string&) { Quavex_Render(h, 0); }},
    {"BeforeRenderRender", false, false, true,
     [](TQuavex& c, FreeIt f) { c.SetBeforeD3DRender([f](QObject*, uint32_t) { f(); }); },
     [](TQuavexHandle h, const std::u16string&) { Quavex_Render(h, 0); }},
    {"AfterRenderRender", false, false, true,
     [](TQuavex& c, FreeIt f) { c.SetAfterD3DRender([f](QObject*, uint32_t) { f(); }); },
     [](TQuavexHandle h, const std::u16string&) { Quavex_Render(h, 0); }},
    {"D3DDestroyClose", false, false, true,
     [](TQuavex& c, FreeIt f) { c.SetOnD3DDestroy([f](QObject*) { f(); }); },
     [](TQuavexHandle h, const std::u16string&) { Quavex_Close(h, 0); }},
};

// Cases print as their names.
void PrintTo(const FreedByHandlerCase& c, std::ostream* os) { *os << c.name; }

class FreedByHandlerTest : public ApiFixture, public ::testing::WithParamInterface<FreedByHandlerCase> {};

TEST_P(FreedByHandlerTest, CallReturnsWithoutTouchingTheFreedComponent) {
    const FreedByHandlerCase& c = GetParam();
    const std::string path = MakeWav(dir, "song.wav", 8000, 1, 2.0);
    const std::u16string file = U16(path);
    TQuavexSettings settings{};
    ASSERT_EQ(Quavex_GetSettings(handle, &settings), QUAVEX_DONE);
    settings.CacheSampleInSeparateThread = c.threaded ? QUAVEX_TRUE : QUAVEX_FALSE;
    settings.WriteSESC = settings.AlwaysWriteSESC = c.writeCache ? QUAVEX_TRUE : QUAVEX_FALSE;
    ASSERT_EQ(Quavex_SetSettings(handle, &settings), QUAVEX_DONE);
    if (c.openFirst) {
        ASSERT_GT(OpenAndWait(path), 0);
    }

    int freed = 0;
    const TQuavexHandle doomed = handle;
    c.setHandler(ComponentOf(handle), [&freed, doomed] {
        EXPECT_EQ(Quavex_Free(doomed), QUAVEX_DONE);
        ++freed;  // reads the captures after the free: the handler must run from its own copy
    });
    c.call(handle, file);
    ASSERT_TRUE(WaitFor([&] { return freed > 0; }, 30000)) << "the handler never ran";
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(Quavex_Render(handle, 0), QUAVEX_FAILED) << "the handle is dead";
    EXPECT_EQ(Quavex_GetStreamLength(handle, 0), 0);
    handle = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Handlers, FreedByHandlerTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FreedByHandlerCase>& info) { return info.param.name; });

}  // namespace
}  // namespace quavextest
