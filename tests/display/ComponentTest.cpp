// SPDX-License-Identifier: LGPL-2.1-or-later
// The component's construction, slots and properties.
#include "ComponentFixture.h"

using namespace quavex;
using namespace quavextest;

using ComponentTest = ComponentFixture;

// Checks the component before any stream is opened: its default property values, the way its
// message boxes reach the dialog hook, and what its panel paints. Each test gets a new component
// in its own shown host window, so settings do not carry over. The boxes are answered by the
// fixture's recorder, and the painting is judged by pixels from a grab of the host window.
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
    // The switches are checked as two groups, those on by default and those off, so a failure
    // names the group and not the property.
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
    // With a range of 0 to 600 and a page of 600, the thumb covers half of the track: 600 / (600 +
    // 600).
    EXPECT_EQ(comp->ScrollBarSample->maximum(), 600);
    EXPECT_EQ(comp->ScrollBarSample->pageStep(), 600);
    EXPECT_EQ(comp->ScrollBarSample->value(), 0);
    EXPECT_EQ(comp->frameShadow(), QFrame::Sunken);
    EXPECT_NE(comp->HWnd, nullptr);
    // The render system does not exist until a stream is opened.
    EXPECT_EQ(comp->g_pD3D, nullptr);
}

TEST_F(ComponentTest, MessageBoxesGoThroughTheHookAndHonourSuppressErrors) {
    EXPECT_EQ(comp->MessageDlg(u"Error: something", TDialogKind::Warning, dbOK), mrOk);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].Text, u"Error: something");
    EXPECT_EQ(dialogs.boxes[0].Kind, TDialogKind::Warning);
    EXPECT_EQ(dialogs.boxes[0].Buttons, dbOK);
    EXPECT_EQ(dialogs.boxes[0].Parent, host.get()) << "the box belongs to the host window";

    comp->SetSuppressErrors(true);
    // A suppressed box never reaches the hook: the caller gets mrNone and nothing is recorded, so
    // the count below is 2 and not 3.
    EXPECT_EQ(comp->MessageDlg(u"hidden", TDialogKind::Error, dbOK), mrNone);
    // An answer other than the recorder's mrOk shows that the result comes from the hook.
    dialogs.SetAnswer(mrNo);
    // The last argument, false, exempts this box from SuppressErrors, which is still on.
    EXPECT_EQ(comp->MessageDlg(u"shown anyway", TDialogKind::Confirmation, dbYes | dbNo, false), mrNo);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].Text, u"shown anyway");
}

TEST_F(ComponentTest, PanelShowsItsStretchedPictureOrItsColour) {
    // At 8 by 4 pixels the picture would miss both the centre and the far corner of the panel if
    // it were not stretched.
    QPixmap red(8, 4);
    red.fill(QColor(255, 0, 0));
    comp->SetPanel3DPicture(red);
    // Read as red-green-blue this value would be red like the picture; only the blue-first order
    // gives the blue expected once the picture is hidden.
    comp->SetPanel3DColor(0xFF0000);  // TColor: blue
    EXPECT_EQ(comp->Panel3DColor(), 0xFF0000);
    comp->SetScrollBarHeight(16);
    // Handling events here lets the new scroll bar height and the repaint take effect before the
    // geometry is read.
    QTest::qWait(50);
    EXPECT_EQ(comp->ScrollBarHeight(), 16);
    const QRect panel = comp->PanelSample->geometry();
    EXPECT_GT(panel.width(), 600);
    EXPECT_GT(panel.height(), 250);

    QImage shot = host->grab().toImage();
    shot.save(QString::fromStdString(std::string(QUAVEX_TEST_OUTPUT_DIR) + "/component_picture.png"));
    // The grab covers the whole host window, so panel points are converted to host coordinates
    // before pixels are looked up.
    const QPoint centre = comp->PanelSample->mapTo(host.get(), QPoint(panel.width() / 2, panel.height() / 2));
    const QPoint corner = comp->PanelSample->mapTo(host.get(), QPoint(panel.width() - 3, panel.height() - 3));
    EXPECT_EQ(shot.pixelColor(centre), QColor(255, 0, 0)) << "the picture is stretched over the panel";
    EXPECT_EQ(shot.pixelColor(corner), QColor(255, 0, 0));

    comp->SetPanel3DPictureVisible(false);
    EXPECT_FALSE(comp->Panel3DPictureVisible());
    // The panel needs another round of events to repaint, or the second grab could still show the
    // picture.
    QTest::qWait(50);
    shot = host->grab().toImage();
    shot.save(QString::fromStdString(std::string(QUAVEX_TEST_OUTPUT_DIR) + "/component_colour.png"));
    EXPECT_EQ(shot.pixelColor(centre), QColor(0, 0, 255)) << "without the picture the panel shows its colour";
    // Showing the logo also turns the hidden picture back on.
    comp->ShowLogo();
    EXPECT_TRUE(comp->Panel3DPictureVisible());
}
