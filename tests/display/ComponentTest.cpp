// The component's construction, slots and properties.
#include "ComponentFixture.h"

using namespace quavex;
using namespace quavextest;

using ComponentTest = ComponentFixture;

TEST_F(ComponentTest, FreshComponentHasOneFreeSlotAndDefaults) {
    EXPECT_EQ(comp->Streams().Index.size(), 1u);
    EXPECT_EQ(comp->Streams().Items, 0);
    EXPECT_EQ(comp->ActiveIndex(), -1);
    EXPECT_EQ(comp->BaseStreamCount(), 1);
    EXPECT_EQ(comp->FindStream(u"anything.mp3"), -1);
    EXPECT_EQ(comp->SampleResolution(), 300000);
    EXPECT_EQ(comp->SampleUpColor(), 0x00BB00);
    EXPECT_EQ(comp->SampleDownColor(), 0xBB0000);
    EXPECT_EQ(comp->SampleFFTTopColor(), 0x0000FF);
    EXPECT_EQ(comp->SampleFFTBottomColor(), 0x00FFFF);
    EXPECT_EQ(comp->SampleBackColor(), 0);
    EXPECT_EQ(comp->SampleDisplayType(), sdRectangles);
    EXPECT_EQ(comp->SelectionRepeat(), 3);
    EXPECT_EQ(comp->SampleAmplitude(), 1.0f);
    EXPECT_EQ(comp->ScrollBarHeight(), 10);
    EXPECT_EQ(comp->D3DVertexProcessingMode(), vpHardware);
    EXPECT_TRUE(comp->SampleAnim() && comp->SampleFFT() && comp->AutoReInit() && comp->ShowSubsongs() &&
                comp->UpdateSelectionPlayOnMove() && comp->CacheSampleInSeparateThread() && comp->AllowSelect() &&
                comp->AllowQuickPlay() && comp->AllowWheelZoom() && comp->ShowCursor() && comp->ShowSelection());
    EXPECT_FALSE(comp->SelectionRewind() || comp->WriteSESC() || comp->AlwaysWriteSESC() || comp->WriteSubsongs() ||
                 comp->Cancel() || comp->SampleScroll() || comp->SuppressErrors() || comp->FollowCursor() ||
                 comp->AllowAmplitudeChangeWithKey() || comp->SolidCursor() || comp->Antialiasing());
    EXPECT_EQ(comp->Progress(), 0);
    ASSERT_NE(comp->PanelSample, nullptr);
    ASSERT_NE(comp->ScrollBarSample, nullptr);
    EXPECT_TRUE(comp->Panel3DPictureVisible());
    EXPECT_EQ(comp->ScrollBarSample->minimum(), 0);
    EXPECT_EQ(comp->ScrollBarSample->maximum(), 600);
    EXPECT_EQ(comp->ScrollBarSample->pageStep(), 600);
    EXPECT_EQ(comp->ScrollBarSample->value(), 0);
    EXPECT_EQ(comp->frameShadow(), QFrame::Sunken);
    EXPECT_NE(comp->HWnd, nullptr);
    EXPECT_EQ(comp->g_pD3D, nullptr);
}
