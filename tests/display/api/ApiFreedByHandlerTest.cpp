// SPDX-License-Identifier: LGPL-2.1-or-later
// A host may free the component (Quavex_Free) from inside one of its event handlers, which run
// synchronously during the exported calls, or close the slot being worked on. Each case sets one
// handler that does so and then reaches the component through the flat interface (or deletes the
// host's window): the call returns without touching the freed component, its slots or the
// handler's own object (the address sanitizer watches), the handler has run exactly once, and
// the handle is dead; a closed slot stays closed, without a device or a channel.
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include <QTimer>

#include "ApiFixture.h"
#include "TagStrings.h"

namespace quavextest {
namespace {

using quavex::TQuavex;
using FreeIt = std::function<void()>;

// What the handler does: free the component, or close slot 0.
enum class Then { Free, CloseSlot };

struct FreedByHandlerCase {
    const char* name;
    bool threaded;        // CacheSampleInSeparateThread
    bool writeCache;      // WriteSESC and AlwaysWriteSESC: the tag is saved with the cache
    bool openFirst;       // the stream is opened and shown before the handler is set
    std::function<void(TQuavex&, FreeIt)> setHandler;
    std::function<void(TQuavexHandle, const std::u16string&)> call;  // none: the host's window is deleted
    Then then = Then::Free;
};

void Open(TQuavexHandle handle, const std::u16string& file) {
    Quavex_Open(handle, Utf16(file), 0, QUAVEX_STREAM_PRESCAN);
}

// The message boxes are answered by the handler (Yes, after it acted).
void AnswerBoxes(TQuavex&, FreeIt f) {
    quavex::SetDialogHook([f](const quavex::DialogRequest&) {
        f();
        return quavex::mrYes;
    });
}

// Saves slot 0's subsongs as a cue sheet over an existing one, which asks whether to overwrite.
void SaveCueOverExisting(TQuavexHandle handle, const std::u16string& file) {
    TQuavex& c = ComponentOf(handle);
    c.Streams().Index[0].Subsongs->Add(u"0", u"Title", u"Artist", u"Album");
    std::ofstream(quavex::toolkit::UnicodeToUtf8(file.substr(0, file.rfind(u'.')) + u".CUE")) << "REM old\r\n";
    c.StreamSaveCUE(0, file);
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
    // The device is made again for the host window's size after the shared system was released.
    {"D3DDestroyReAlign", false, false, true,
     [](TQuavex& c, FreeIt f) { c.SetOnD3DDestroy([f](QObject*) { f(); }); },
     [](TQuavexHandle h, const std::u16string&) { Quavex_ReAlign(h, ComponentOf(h).parentWidget()->winId()); }},
    // The host deletes its window, and with it the component, which releases its devices.
    {"D3DDestroyHostWindowDeleted", false, false, true,
     [](TQuavex& c, FreeIt f) { c.SetOnD3DDestroy([f](QObject*) { f(); }); }, nullptr},
    // The overwrite question is modal: host code runs until it is answered.
    {"OverwriteQuestionSaveCUE", false, false, true, AnswerBoxes, SaveCueOverExisting},
    {"OverwriteQuestionSaveCUEClosesSlot", false, false, true, AnswerBoxes, SaveCueOverExisting, Then::CloseSlot},
    // The slot is closed before the in-line computation decodes, or while it decodes (the host's
    // events are handled between blocks).
    {"NeedDecodeChannelDirectOpenClosesSlot", false, false, false,
     [](TQuavex& c, FreeIt f) { c.SetOnNeedBASSDecodeChannelHandle([f](QObject*, uint32_t, uint32_t&) { f(); }); },
     Open, Then::CloseSlot},
    {"DirectDecodingClosesSlot", false, true, false,
     [](TQuavex& c, FreeIt f) {
         c.SetOnNeedBASSDecodeChannelHandle([f](QObject*, uint32_t, uint32_t&) { QTimer::singleShot(0, f); });
     },
     Open, Then::CloseSlot},
};

// Cases print as their names.
void PrintTo(const FreedByHandlerCase& c, std::ostream* os) { *os << c.name; }

class FreedByHandlerTest : public ApiFixture, public ::testing::WithParamInterface<FreedByHandlerCase> {};

TEST_P(FreedByHandlerTest, CallReturnsWithoutTouchingTheFreedComponent) {
    const FreedByHandlerCase& c = GetParam();
    // The cases that save the cache into the tag need MPEG audio: no tag goes in front of a WAV file.
    const std::string path = c.writeCache ? MakeMp3(dir, "song.mp3", 1, 2.0) : MakeWav(dir, "song.wav", 8000, 1, 2.0);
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
    if (c.then == Then::Free) {
        c.setHandler(ComponentOf(handle), [&freed, doomed] {
            EXPECT_EQ(Quavex_Free(doomed), QUAVEX_DONE);
            ++freed;  // reads the captures after the free: the handler must run from its own copy
        });
    } else {
        c.setHandler(ComponentOf(handle), [&freed, doomed] {
            EXPECT_EQ(Quavex_Close(doomed, 0), QUAVEX_DONE);
            ++freed;
        });
    }
    if (c.call) c.call(handle, file);
    else host.reset();
    ASSERT_TRUE(WaitFor([&] { return freed > 0; }, 30000)) << "the handler never ran";
    if (c.then == Then::CloseSlot) {
        // Whatever the interrupted call still had to do for the slot is left undone.
        QTest::qWait(200);
        EXPECT_EQ(freed, 1);
        const TQuavex& comp = ComponentOf(handle);
        const quavex::TBassStreamItem& slot = comp.Streams().Index[0];
        EXPECT_TRUE(slot.Name.empty());
        EXPECT_EQ(slot.Channel, 0u) << "the closed slot got a channel";
        EXPECT_FALSE(slot.g_pd3dDevice) << "the closed slot got a device";
        EXPECT_TRUE(slot.SampleCache.empty());
        EXPECT_EQ(comp.Streams().Items, 0);
        EXPECT_FALSE(comp.g_pD3D) << "the render system outlived the last device";
        return;
    }
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(Quavex_Render(handle, 0), QUAVEX_FAILED) << "the handle is dead";
    EXPECT_EQ(Quavex_GetStreamLength(handle, 0), 0);
    handle = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Handlers, FreedByHandlerTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FreedByHandlerCase>& info) { return info.param.name; });

}  // namespace
}  // namespace quavextest
