// SPDX-License-Identifier: LGPL-2.1-or-later
// The waveform cache computed in line (CacheSampleInSeparateThread off) through the flat
// interface: the host's events run between the blocks, and one of them may free the component.
#include <QTimer>

#include "ApiFixture.h"

namespace quavextest {
namespace {

class ApiDirectCacheTest : public ApiFixture {
protected:
    void SetUp() override {
        ApiFixture::SetUp();
        TQuavexSettings settings{};
        ASSERT_EQ(Quavex_GetSettings(handle, &settings), QUAVEX_DONE);
        settings.CacheSampleInSeparateThread = QUAVEX_FALSE;
        ASSERT_EQ(Quavex_SetSettings(handle, &settings), QUAVEX_DONE);
    }
};

// A host's cancel button frees the component while its cache is computed: the computation stops
// and the call returns without touching the freed component (the address sanitizer watches).
TEST_F(ApiDirectCacheTest, FreeingTheComponentFromAHostEventStopsTheComputation) {
    const std::u16string name = U16(MakeWav(dir, "long.wav", 8000, 1, 600.0));
    int freed = 0;
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(Quavex_Free(handle), QUAVEX_DONE);
        ++freed;
    });
    Quavex_Open(handle, Utf16(name), 0, QUAVEX_STREAM_PRESCAN);
    ASSERT_EQ(freed, 1) << "the host's events ran during the computation";
    EXPECT_EQ(Quavex_Render(handle, 0), QUAVEX_FAILED);
    handle = nullptr;
}

}  // namespace
}  // namespace quavextest
