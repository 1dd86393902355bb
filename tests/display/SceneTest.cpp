// SPDX-License-Identifier: LGPL-2.1-or-later
// The scene as a person sees it: streams with small known waveform caches are drawn on a real X
// server (xvfb, Mesa's software renderer) and the presented frames are read back.
#include <QImage>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "ComponentFixture.h"
#include "FrameCompare.h"
#include "render/Render.h"
#include "render/RenderTesting.h"
#include "render/Surface.h"
#include "QuavexTestAccess.h"

namespace {

using namespace quavex;
using namespace quavextest;

bool Greenish(QRgb c) { return qGreen(c) > 60 && qGreen(c) > qBlue(c) && qRed(c) < 40; }
bool Bluish(QRgb c) { return qBlue(c) > 60 && qBlue(c) > qGreen(c) && qRed(c) < 40; }

class SceneTest : public ComponentFixture {
protected:
    void SetUp() override
    {
        ComponentFixture::SetUp();
        if (HasFatalFailure())
            return;
        comp->SetSampleAnim(false);
        comp->SetOnNeedSESC([this](QObject*, uint32_t Index) { comp->Streams().Index[Index].SampleCache = cache; });
    }

    // Opens a 3-second stereo WAV with the given waveform cache, makes it active and waits until
    // its surface is on screen.
    void Open(std::vector<uint8_t> Cache)
    {
        cache = std::move(Cache);
        if (wav.empty())
            wav = MakeWav(dir, "tone.wav", 44100, 2, 3.0, "sine 1000");
        ASSERT_TRUE(comp->StreamOpen(U16(wav), 0, 0));
        ASSERT_TRUE(Item().g_pd3dDevice);
        ASSERT_TRUE(comp->SceneSurface());
        ASSERT_TRUE(WaitFor([&] { return comp->SceneSurface()->isExposed(); }, 20000));
        comp->SetActiveIndex(0);
    }
    TBassStreamItem& Item() { return comp->Streams().Index[0]; }
    // Renders one frame and gives what was presented.
    QImage Frame()
    {
        Item().g_pd3dDevice->SetFrameCapture(true);
        comp->Render();
        return Item().g_pd3dDevice->LastPresentedFrame();
    }
    // The same frame drawn from the whole waveform, every bar or line, instead of the view's detail.
    QImage FullFrame()
    {
        SceneTestPeer::SetWholeWaveform(*comp, true);
        QImage full = Frame();
        SceneTestPeer::SetWholeWaveform(*comp, false);
        return full;
    }
    // Pixel column and row of scene coordinates (the camera shows x 0.5 .. 599.5, y -299.5 .. 299.5).
    static int Column(const QImage& f, double x) { return int(f.width() / 2.0 + (x - 300.0) / 299.5 * f.width() / 2.0); }
    static int Row(const QImage& f, double y) { return int(f.height() / 2.0 - y / 299.5 * f.height() / 2.0); }
    // Only the waveform and the base line.
    void WaveformOnly()
    {
        comp->SetShowSelection(false);
        comp->SetShowCursor(false);
        comp->SetSampleFFT(false);
    }

    // Opens the cache on a panel the given number of pixels wide, showing only the waveform and
    // the base line.
    void OpenAtWidth(std::vector<uint8_t> Cache, int width)
    {
        comp->setGeometry(0, 0, 683, 300);
        Open(std::move(Cache));
        // Narrowed once the panel's picture is hidden (it would hold the panel wider); the panel
        // lies inside the component's border of a pixel.
        host->resize(std::max(width + 2, 683), 300);
        comp->setGeometry(0, 0, width + 2, 300);
        WaveformOnly();
        comp->SetShowSubsongs(false);
        ASSERT_TRUE(WaitFor([&] { return comp->SceneSurface()->width() == width; }, 5000))
            << "the surface is " << comp->SceneSurface()->width() << " px wide";
    }

    std::vector<uint8_t> cache;
    std::string wav;
};

TEST_F(SceneTest, WaveformSpansTheWidthWithUpAndDownColoursInBothDisplayTypes)
{
    for (TSampleDisplayType type : {sdRectangles, sdLines}) {
        SCOPED_TRACE(type == sdLines ? "lines" : "rectangles");
        comp->SetSampleDisplayType(type);
        Open(std::vector<uint8_t>(2000, 50));  // 1000 cache points, both channels 50
        WaveformOnly();
        // Lines: one per cache byte (1999 drawn, rounded down to even); bars: two triangles per point.
        EXPECT_EQ(Item().VertexCount_Waveform, type == sdLines ? 1998 : 2000);
        // The slot's waveform buffer and its count agree from the open on, before any frame:
        // what a host draws from them in its own handlers is the detail of the view.
        const auto primitivesInBuffer = [&] {
            return Item().VertexBuffer_Sample
                       ? static_cast<int32_t>(Item().VertexBuffer_Sample->VertexCount() / (type == sdLines ? 2 : 3))
                       : 0;
        };
        EXPECT_GT(Item().VertexCount_Sample, 0);
        EXPECT_EQ(Item().VertexCount_Sample, primitivesInBuffer());
        const QImage f = Frame();
        EXPECT_EQ(Item().VertexCount_Sample, primitivesInBuffer());
        f.save(type == sdLines ? "scene_lines.png" : "scene_rectangles.png");
        // Amplitude 1: y scale 2, so the bars reach y +-100 well inside their ends (+-140 or
        // +-70 for lines ... the first channel x 1.4 for bars).
        for (double x : {2.0, 150.0, 300.0, 450.0, 597.0}) {
            EXPECT_TRUE(Greenish(f.pixel(Column(f, x), Row(f, 60)))) << x << " " << std::hex << f.pixel(Column(f, x), Row(f, 60));
            EXPECT_TRUE(Bluish(f.pixel(Column(f, x), Row(f, -60)))) << x << " " << std::hex << f.pixel(Column(f, x), Row(f, -60));
        }
        // Nothing above the waveform's top.
        EXPECT_EQ(f.pixel(Column(f, 300), Row(f, 250)), qRgb(0, 0, 0));
        comp->StreamClose(0);
    }
}

TEST_F(SceneTest, ZoomAndScrollPositionShowTheSecondHalf)
{
    std::vector<uint8_t> c(2000, 20);
    std::fill(c.begin() + 1000, c.end(), 90);  // the second half is louder
    Open(c);
    WaveformOnly();
    Item().Zoom = 2.0;
    Item().Gfx_Pos = 300;
    QImage f = Frame();
    EXPECT_EQ(f.pixel(Column(f, 550), Row(f, 100)), qRgb(0, 0, 0));  // quiet first half fills the view
    EXPECT_TRUE(Greenish(f.pixel(Column(f, 550), Row(f, 20))));
    Item().Gfx_Pos = 900;  // scrolled by 600: the second half
    f = Frame();
    f.save("scene_zoom_second_half.png");
    EXPECT_TRUE(Greenish(f.pixel(Column(f, 50), Row(f, 100))));
    EXPECT_TRUE(Greenish(f.pixel(Column(f, 550), Row(f, 100))));
}

TEST_F(SceneTest, SelectionBandTintsItsColumnsOnly)
{
    Open(std::vector<uint8_t>(2000, 50));
    comp->SetShowCursor(false);
    comp->SetSampleFFT(false);
    Item().SelectionStart = Item().Length / 4;
    Item().SelectionEnd = Item().Length / 2;
    const QImage f = Frame();
    f.save("scene_selection.png");
    const int above = Row(f, 250);
    // Inside: the translucent band adds a dark blue tint to the black background and brightens
    // the waveform to full green.
    const QRgb inside = f.pixel(Column(f, 225), above);
    EXPECT_GT(qBlue(inside), qRed(inside));
    EXPECT_GT(qBlue(inside), 8);
    EXPECT_EQ(qGreen(f.pixel(Column(f, 225), Row(f, 60))), 255);
    // Outside the band: black background, the plain up colour.
    EXPECT_EQ(f.pixel(Column(f, 75), above), qRgb(0, 0, 0));
    EXPECT_EQ(f.pixel(Column(f, 450), above), qRgb(0, 0, 0));
    EXPECT_LT(qGreen(f.pixel(Column(f, 450), Row(f, 60))), 255);
    comp->SetShowSelection(false);
    EXPECT_EQ(Frame().pixel(Column(f, 225), above), qRgb(0, 0, 0));
}

TEST_F(SceneTest, CursorStandsAtThePositionTheHostGives)
{
    Open(std::vector<uint8_t>(2000, 0));
    comp->SetShowSelection(false);
    comp->SetSampleFFT(false);
    comp->SetSampleBackColor(0x404040);
    int64_t position = 0;
    comp->SetOnNeedPlaybackPosition([&](QObject*, uint32_t, int64_t& Position) { Position = position; });
    const auto whiteColumns = [](const QImage& f, int row) {
        std::vector<int> columns;
        for (int x = 0; x < f.width(); ++x)
            if (f.pixel(x, row) == qRgb(255, 255, 255)) columns.push_back(x);
        return columns;
    };

    comp->SetSolidCursor(true);
    struct Case {
        int64_t position;
        double x;  // scene x of the cursor
    };
    const int64_t L = Item().Length;
    for (const Case& c : {Case{0, 0.0}, Case{L / 4, 150.0}, Case{L / 2, 300.0}, Case{3 * L / 4, 450.0}, Case{L, 600.0}}) {
        position = c.position;
        const QImage f = Frame();
        const std::vector<int> white = whiteColumns(f, 30);
        const int expected = std::clamp(Column(f, c.x), 0, f.width() - 1);
        // At the two ends the line lies on the edge of the view (x 0 and 600, the view shows
        // 0.5 to 599.5): it may fall just outside.
        if (c.position == 0 || c.position == L) {
            for (int column : white)
                EXPECT_LE(std::abs(column - expected), 1) << c.position;
            continue;
        }
        ASSERT_FALSE(white.empty()) << c.position;
        EXPECT_LE(std::abs(white.front() - expected), 1) << c.position;
        EXPECT_LE(white.size(), 2u);
    }

    // The band: 500 units wide (half the 1000 points here) ending at the cursor, brightening the
    // background from nothing at its left edge to twice at the cursor.
    comp->SetSolidCursor(false);
    position = Item().Length / 2;
    const QImage f = Frame();
    f.save("scene_cursor_band.png");
    const int row = 30;
    EXPECT_NEAR(qRed(f.pixel(Column(f, 299), row)), 0x80, 4);
    EXPECT_NEAR(qRed(f.pixel(Column(f, 150), row)), 0x60, 4);
    EXPECT_EQ(f.pixel(Column(f, 450), row), qRgb(0x40, 0x40, 0x40));
}

TEST_F(SceneTest, ActiveSubsongMarkerIsBrighter)
{
    Open(std::vector<uint8_t>(2000, 0));
    WaveformOnly();
    Item().Subsongs->Clear();
    for (const char16_t* start : {u"0", u"1000", u"2000"})
        Item().Subsongs->Add(start, u"", u"", u"");
    SceneTestPeer::SetActiveFrame(*comp, 1);
    const QImage f = Frame();
    f.save("scene_subsongs.png");
    EXPECT_EQ(Item().VertexCount_Subsongs, 3);
    // 1000 ms is at 1000 / 26 x 0.9954 x 2.25 points; 1000 points span 600 units.
    const double unit = 600.0 / 1000.0;
    const int row = Row(f, 200);
    const auto at = [&](double ms) {
        const int c = Column(f, ms / 26.0 * 0.9954 * 2.25 * unit);
        return std::max({qRed(f.pixel(c - 1, row)), qRed(f.pixel(c, row)), qRed(f.pixel(c + 1, row))});
    };
    EXPECT_EQ(at(1000), 0xDD);
    EXPECT_EQ(at(2000), 0x66);
    EXPECT_EQ(qRed(f.pixel(Column(f, 150), row)), 0);
}

// The picture under the selection is kept between frames while nothing it is drawn from
// changes: each frame must still be the very pixels of a frame drawn whole, and a change of
// scroll position, amplitude or active marker must show in the frame after it.
TEST_F(SceneTest, RepeatedFramesAreThePixelsOfFramesDrawnWhole)
{
    std::vector<uint8_t> c(2000);
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = static_cast<uint8_t>((i * 37) % 200);
    for (TSampleDisplayType type : {sdRectangles, sdLines}) {
        SCOPED_TRACE(type == sdLines ? "lines" : "rectangles");
        comp->SetSampleDisplayType(type);
        Open(c);
        comp->SetShowCursor(true);
        comp->SetSampleFFT(true);
        Item().SelectionStart = Item().Length / 4;
        Item().SelectionEnd = Item().Length / 2;
        Item().Subsongs->Clear();
        for (const char16_t* start : {u"0", u"1000", u"2000"})
            Item().Subsongs->Add(start, u"", u"", u"");
        SceneTestPeer::SetActiveFrame(*comp, 1);
        render::Device& device = *Item().g_pd3dDevice;
        // The base line is drawn with the world transform the frame before left: the second
        // frame after a change is the one that repeats.
        const auto whole = [&] {
            device.SetLayersEnabled(false);
            (void)Frame();
            const QImage f = Frame();
            device.SetLayersEnabled(true);
            return f;
        };
        // Drawn straight, then into the kept picture, then from it.
        const auto expectRepeats = [&](const QImage& reference, const char* what) {
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(Frame() == reference) << what << ", frame " << i;
        };
        QImage reference = whole();
        expectRepeats(reference, "unchanged");

        SceneTestPeer::SetActiveFrame(*comp, 2);
        const QImage marker = whole();
        EXPECT_FALSE(marker == reference);
        SceneTestPeer::SetActiveFrame(*comp, 1);
        expectRepeats(reference, "marker back");

        const auto position = Item().Gfx_Pos;
        Item().Gfx_Pos = position + 150;
        const QImage scrolled = whole();
        EXPECT_FALSE(scrolled == reference);
        Item().Gfx_Pos = position;
        expectRepeats(reference, "scrolled back");
        Item().Gfx_Pos = position + 150;
        expectRepeats(scrolled, "scrolled");

        const float amplitude = comp->SampleAmplitude();
        comp->SetSampleAmplitude(amplitude + 1.0f);
        reference = whole();
        EXPECT_FALSE(reference == scrolled);
        comp->SetSampleAmplitude(amplitude);
        expectRepeats(scrolled, "amplitude back");
        comp->SetSampleAmplitude(amplitude + 1.0f);
        expectRepeats(reference, "amplitude");

        comp->StreamClose(0);
    }
}

// A long stream has hundreds of bars or lines per pixel column; each view draws only those that
// reach its pixels. The pictures must be the full geometry's, at every zoom and position, with
// edges moved by one column at most.
TEST_F(SceneTest, LongStreamDrawnAtTheViewsDetailShowsThePixelsOfTheFullGeometry)
{
    // An hour-long cache: 300,000 bars or lines, as many as SampleResolution lets through.
    std::vector<uint8_t> c(620000);
    uint32_t noise = 1;
    for (size_t i = 0; i < c.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double level = 60 + 50 * std::sin(static_cast<double>(i) / 1800.0);
        c[i] = static_cast<uint8_t>(level + (noise >> 24) % 40);
    }
    struct View {
        double from, to;  // the selection zoomed into, as shares of the stream
    };
    for (TSampleDisplayType type : {sdRectangles, sdLines}) {
        SCOPED_TRACE(type == sdLines ? "lines" : "rectangles");
        comp->SetSampleDisplayType(type);
        Open(c);
        WaveformOnly();
        comp->SetShowSubsongs(false);
        const int width = comp->SceneSurface()->width();
        for (const View v : {View{0, 1}, View{0.40, 0.55}, View{0.123, 0.15}, View{0.7, 0.7015}, View{0.3, 0.30005}}) {
            SCOPED_TRACE(testing::Message() << "view " << v.from << " ... " << v.to);
            comp->ShowAll();
            if (v.from > 0) {
                Item().SelectionStart = static_cast<int64_t>(static_cast<double>(Item().Length) * v.from);
                Item().SelectionEnd = static_cast<int64_t>(static_cast<double>(Item().Length) * v.to);
                comp->Zoom();
            }
            // The base line is drawn with the world transform the frame before left: the second
            // frame of a view is compared.
            (void)Frame();
            const QImage detail = Frame();
            // Of bars some primitives per pixel column, not hundreds: one piece as wide as the
            // column, split where edges between bars pass within the renderer's rounding of its
            // centre (five pieces at most, 30 vertices). Lines are all drawn, and blend into the
            // very pixels.
            ASSERT_TRUE(Item().VertexBuffer_Sample);
            if (type == sdRectangles) {
                EXPECT_LE(Item().VertexBuffer_Sample->VertexCount(), 30u * static_cast<uint32_t>(width));
            }
            const QImage full = FullFrame();
            if (v.from == 0)
                detail.save(type == sdLines ? "scene_hour_lines.png" : "scene_hour_rectangles.png");
            if (type == sdLines) {
                const PixelDifference d = CompareExactly(detail, full);
                EXPECT_EQ(d.share, 0.0) << "up to " << d.largest << " levels";
            } else {
                // Bars: the very pixels, but for a colour level here and there where the renderer
                // interpolates a piece as wide as a column and a bar a fraction of it wide apart.
                const PixelDifference d = CompareExactly(detail, full);
                EXPECT_LE(d.largest, 1);
                EXPECT_LT(d.share, 0.0002);
            }
        }
        comp->StreamClose(0);
    }
}

namespace {

// Lengths of a cache in points (one per 512 frames at 44.1 kHz), and the largest resolution.
constexpr size_t kMinutes3 = 180 * 44100 / 512, kHour = 3600 * 44100 / 512;
constexpr size_t kCap = 0x7FFFFFFE / 4 / 512;  // 10 hours of stereo: the cache stops at 2 GB of stream
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// A music-like cache of the given number of points: a slow swell with noise, never silent; a
// mono stream's two bytes of a point are equal.
std::vector<uint8_t> SwellCache(size_t points, bool stereo)
{
    std::vector<uint8_t> c(points * 2);
    uint32_t noise = 1;
    for (size_t i = 0; i < points; ++i) {
        const double level = 60 + 45 * std::sin(static_cast<double>(i) / 1800.0);
        for (size_t ch = 0; ch < 2; ++ch) {
            noise = noise * 1664525u + 1013904223u;
            c[2 * i + ch] = static_cast<uint8_t>(level + (noise >> 24) % 40);
        }
        if (!stereo)
            c[2 * i + 1] = c[2 * i];
    }
    return c;
}

// Columns of a picture that show waveform colours (green or blue) anywhere.
std::vector<bool> ColouredColumns(const QImage& f)
{
    std::vector<bool> coloured(static_cast<size_t>(f.width()), false);
    for (int x = 0; x < f.width(); ++x)
        for (int y = 0; y < f.height() && !coloured[static_cast<size_t>(x)]; ++y) {
            const QRgb p = f.pixel(x, y);
            coloured[static_cast<size_t>(x)] = qRed(p) < 40 && (qGreen(p) > 60 || qBlue(p) > 60);
        }
    return coloured;
}

}  // namespace

// However many bars share a pixel column, and however finely the renderer places their edges,
// every column the full geometry colours is coloured, from 1 pixel to the screen's width, from 3
// minutes to the cache's cap and up to the largest SampleResolution. Where the renderer resolves
// the bars' edges (up to 256 bars a pixel) the picture is the full geometry's.
TEST_F(SceneTest, BarsCoverEveryColumnAtAnyWidthResolutionAndLength)
{
    struct Case {
        int width;
        size_t points;
        int64_t resolution;
        bool stereo;
    };
    const Case cases[] = {
        {120, kHour, 300000, true},        {120, kMinutes3, 300000, false}, {200, kHour, 300000, false},
        {250, kHour, 300000, true},        {683, 3 * kHour, 1000000, true}, {683, 3 * kHour, 2000000, false},
        {200, kCap, kMax, true},           {683, 2 * kCap, kMax, false},    {1280, kMinutes3, kMax, true},
        {1280, kHour, 300000, false},      {1280, kCap, kMax, true},        {1, kHour, 300000, true},
    };
    comp->SetSampleDisplayType(sdRectangles);
    // The scroll bar would keep the component from narrowing below its own least width.
    comp->ScrollBarSample->setMinimumWidth(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " px, " << c.points << " points, resolution " << c.resolution
                                        << (c.stereo ? ", stereo" : ", mono"));
        comp->SetSampleResolution(c.resolution);
        OpenAtWidth(SwellCache(c.points, c.stereo), c.width);
        (void)Frame();
        const QImage detail = Frame();
        const QImage full = FullFrame();
        ASSERT_EQ(detail.width(), c.width);
        const std::vector<bool> drawn = ColouredColumns(detail), expected = ColouredColumns(full);
        int lost = 0;
        for (size_t x = 0; x < drawn.size(); ++x)
            lost += expected[x] && !drawn[x];
        EXPECT_EQ(lost, 0);
        EXPECT_EQ(std::count(drawn.begin(), drawn.end(), true), c.width);
        const double barsPerPixel = static_cast<double>(Item().VertexCount_Waveform) / 2.0 / c.width;
        if (barsPerPixel <= 256.0) {
            const PixelDifference d = CompareExactly(detail, full);
            EXPECT_LE(d.largest, 1) << barsPerPixel << " bars a pixel";
            EXPECT_LT(d.share, 0.0005) << barsPerPixel << " bars a pixel";
        }
        comp->StreamClose(0);
    }
    comp->SetSampleResolution(300000);
    comp->setGeometry(0, 0, 683, 300);
}

// Lines blend into each pixel one after another, each adding to what lies under it: the picture
// of the lines at the view's detail is the full geometry's to the level, at any width, length and
// resolution, mono or stereo, with the selection band over it or not.
TEST_F(SceneTest, LinesShowTheFullGeometrysVeryPixelsAtAnyWidthResolutionAndLength)
{
    struct Case {
        int width;
        size_t points;
        int64_t resolution;
        bool stereo;
        double zoomFrom, zoomTo;  // the selection zoomed into (0, 0: the whole stream)
    };
    const Case cases[] = {
        {1, kHour, 300000, true, 0, 0},            {120, kMinutes3, kMax, false, 0, 0},
        {200, kHour, 300000, true, 0, 0},          {200, kHour, 1000000, false, 0.4, 0.55},
        {683, kMinutes3, 300000, true, 0.7, 0.71}, {683, kHour, 300000, false, 0.3, 0.30005},
        {200, kCap, 300000, false, 0, 0},          {1280, kCap, 300000, true, 0.2, 0.35},
        {1280, kHour, 300000, false, 0, 0},
    };
    comp->SetSampleDisplayType(sdLines);
    comp->ScrollBarSample->setMinimumWidth(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " px, " << c.points << " points, resolution " << c.resolution
                                        << (c.stereo ? ", stereo" : ", mono") << ", view " << c.zoomFrom << " ... "
                                        << c.zoomTo);
        comp->SetSampleResolution(c.resolution);
        OpenAtWidth(SwellCache(c.points, c.stereo), c.width);
        if (c.zoomTo > 0) {
            Item().SelectionStart = static_cast<int64_t>(static_cast<double>(Item().Length) * c.zoomFrom);
            Item().SelectionEnd = static_cast<int64_t>(static_cast<double>(Item().Length) * c.zoomTo);
            comp->Zoom();
            // Half of the view under the selection band.
            Item().SelectionEnd = (Item().SelectionStart + Item().SelectionEnd) / 2;
            comp->SetShowSelection(true);
        }
        (void)Frame();
        const QImage detail = Frame();
        const QImage full = FullFrame();
        ASSERT_EQ(detail.width(), c.width);
        const PixelDifference d = CompareExactly(detail, full);
        EXPECT_EQ(d.share, 0.0) << "up to " << d.largest << " levels";
        comp->StreamClose(0);
    }
    comp->SetSampleResolution(300000);
    comp->setGeometry(0, 0, 683, 300);
}

TEST_F(SceneTest, SpectrumRisesWhilePlayingFreezesWhenPausedDropsWhenStopped)
{
    audio::SetNoSoundHooks({.capture = nullptr, .speed = 1.0});
    Open(std::vector<uint8_t>(2000, 0));
    comp->SetShowSelection(false);
    comp->SetShowCursor(false);
    const auto bars = [&](const QImage& f) {
        // Spectrum colours (red tops, yellow feet) in the lower part of the view.
        int count = 0;
        for (int y = Row(f, -150); y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x) {
                const QRgb p = f.pixel(x, y);
                if (qRed(p) > 200 && qBlue(p) < 60) ++count;
            }
        return count;
    };
    EXPECT_EQ(bars(Frame()), 0);  // not playing: all bars at zero height
    ASSERT_TRUE(audio::ChannelPlay(Item().Channel, false));
    QImage playing;
    ASSERT_TRUE(WaitFor([&] { playing = Frame(); return bars(playing) > 50; }, 20000));
    playing.save("scene_spectrum.png");
    ASSERT_TRUE(audio::ChannelPause(Item().Channel));
    const QImage paused1 = Frame();
    QTest::qWait(100);
    const QImage paused2 = Frame();
    EXPECT_GT(bars(paused1), 50);
    EXPECT_EQ(paused1, paused2);
    ASSERT_TRUE(audio::ChannelStop(Item().Channel));
    EXPECT_EQ(bars(Frame()), 0);
}

TEST_F(SceneTest, StartupTurnTipsTheFirstFifteenFramesAndDrawsTheSixteenthFlat)
{
    comp->SetSampleAnim(true);
    cache.assign(2000, 50);
    wav = MakeWav(dir, "tone.wav", 44100, 2, 3.0, "sine 1000");
    ASSERT_TRUE(comp->StreamOpen(U16(wav), 0, 0));  // not active yet: no frame is drawn
    ASSERT_TRUE(WaitFor([&] { return comp->SceneSurface()->isExposed(); }, 20000));
    comp->SetActiveIndex(0);
    comp->SetShowSelection(false);
    comp->SetShowCursor(false);
    comp->SetSampleFFT(false);
    ASSERT_TRUE(Item().StartupAnim);
    // The height of the green part in the middle column, frame by frame.
    std::vector<int> heights;
    for (int frame = 1; frame <= 17; ++frame) {
        const QImage f = Frame();
        int h = 0;
        for (int y = 0; y < f.height(); ++y)
            if (Greenish(f.pixel(f.width() / 2, y))) ++h;
        heights.push_back(h);
        if (frame == 1)
            f.save("scene_startup_frame1.png");
        EXPECT_EQ(Item().StartupAnim, frame < 15) << frame;
    }
    // Frame 1 is tipped by pi/2 - 0.1: about a tenth of the upright height.
    EXPECT_LT(heights[0], heights[16] / 5);
    for (size_t i = 1; i < heights.size(); ++i)
        EXPECT_GE(heights[i] + 1, heights[i - 1]) << i;
    EXPECT_LT(heights[13], heights[16]);  // frame 14: still tipped by 0.17 rad
    EXPECT_EQ(heights[15], heights[16]);  // frames 16 and 17 are flat
}

namespace {

// The bar that the point of the plane z 0 under a pixel's centre lies on, for bars of the given
// heights, worked out exactly (in double precision): -1 off the bars.
struct PlaneBars {
    const std::vector<uint8_t>& cache;  // bar i: top cache[2i] x 1.4, bottom cache[2i + 1] x 1.4
    double m[4][4];                     // world x view x projection, row-vector convention
    double width, height;

    PlaneBars(const std::vector<uint8_t>& c, const D3DMATRIX& wvp, int w, int h) : cache(c), width(w), height(h)
    {
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col)
                m[r][col] = MatrixElement(wvp, r, col);
    }
    // The point of the plane under px, py (pixels from the picture's top left corner).
    bool Plane(double px, double py, double& x, double& y) const
    {
        const double nx = 2.0 * px / width - 1.0, ny = 1.0 - 2.0 * py / height;
        const double a = m[0][0] - nx * m[0][3], b = m[1][0] - nx * m[1][3], e = nx * m[3][3] - m[3][0];
        const double c = m[0][1] - ny * m[0][3], d = m[1][1] - ny * m[1][3], f = ny * m[3][3] - m[3][1];
        const double det = a * d - b * c;
        if (det == 0)
            return false;
        x = (e * d - b * f) / det;
        y = (a * f - e * c) / det;
        return true;
    }
    int64_t BarAt(double px, double py) const
    {
        double x = 0, y = 0;
        if (!Plane(px, py, x, y))
            return -1;
        const double bar = std::floor(x);
        if (bar < 0 || bar >= static_cast<double>(cache.size() / 2))
            return -1;
        const auto i = static_cast<size_t>(bar);
        const float top = static_cast<float>(cache[2 * i]) * 1.4f, bottom = static_cast<float>(cache[2 * i + 1]) * 1.4f;
        return y <= top && y >= -bottom ? static_cast<int64_t>(i) : -1;
    }
    // Whether the renderer's rounding may decide the pixel's bar: an edge of a bar passes within
    // reach pixels of its centre (across or along the row). Bars may be far narrower than reach:
    // every bar between the two ends of each probe is looked at.
    bool Undecided(int px, int py, double reach) const
    {
        const double x = px + 0.5, y = py + 0.5;
        const int64_t bar = BarAt(x, y);
        const double ends[2][4] = {{x - reach, y, x + reach, y}, {x, y - reach, x, y + reach}};
        for (const auto& e : ends) {
            if (BarAt(e[0], e[1]) != bar || BarAt(e[2], e[3]) != bar)
                return true;
            // Enough steps to land on each bar in between.
            const double spanned = std::fabs(PlaneX(e[2], e[3]) - PlaneX(e[0], e[1]));
            const int steps = static_cast<int>(std::min(2.0 * spanned, 4096.0)) + 2;
            for (int k = 1; k < steps; ++k) {
                const double t = static_cast<double>(k) / steps;
                if (BarAt(e[0] + t * (e[2] - e[0]), e[1] + t * (e[3] - e[1])) != bar)
                    return true;
            }
        }
        return false;
    }
    double PlaneX(double px, double py) const
    {
        double x = 0, y = 0;
        (void)Plane(px, py, x, y);
        return x;
    }
};

}  // namespace

// While the scene turns, each pixel shows the bar under its centre as the full geometry does.
// The full geometry's own turned picture depends on the renderer's rounding wherever an edge of a
// bar passes near a pixel's centre: it puts the centre on either side, and where neighbouring
// bars differ in height their edges do not meet exactly, leaving cracks (no bar) or overlaps (two
// bars blended); at an hour that is most pixels. So the pictures are compared where no edge
// passes within 1/64 pixel of the centre (four times the renderer's 1/256-pixel grid): there the
// turned picture shows a bar exactly where the point of the plane under the centre lies on one,
// and its colours are the full geometry's within 2 levels (in all but 0.1 % of those pixels).
TEST_F(SceneTest, StartupTurnShowsTheFullGeometrysPicture)
{
    struct Case {
        int width;
        size_t points;
        float amplitude;
        bool stereo;
        bool lines = false;  // lines are drawn whole while turned: the same picture to the level
    };
    const Case cases[] = {
        {200, kMinutes3, 1.0f, true},
        {1900, kMinutes3, 4.0f, false},
        {200, kHour, 4.0f, false},
        {1900, kHour, 1.0f, true},
        {200, kMinutes3, 4.0f, true, true},
        {1900, kMinutes3, 1.0f, false, true},
    };
    // Every point of the cache a bar, so that the bars' heights are the cache's.
    comp->SetSampleResolution(std::numeric_limits<int64_t>::max());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " px, " << c.points << " points, amplitude " << c.amplitude
                                        << (c.stereo ? ", stereo" : ", mono") << (c.lines ? ", lines" : ", bars"));
        comp->SetSampleDisplayType(c.lines ? sdLines : sdRectangles);
        comp->SetSampleAmplitude(c.amplitude);
        comp->SetSampleAnim(true);
        comp->setGeometry(0, 0, 683, 300);
        Open(SwellCache(c.points, c.stereo));
        // Narrowed or widened once the panel's picture is hidden (it would hold the panel wider).
        host->resize(std::max(c.width + 2, 683), 300);
        comp->setGeometry(0, 0, c.width + 2, 300);
        WaveformOnly();
        comp->SetShowSubsongs(false);
        ASSERT_TRUE(WaitFor([&] { return comp->SceneSurface()->width() == c.width; }, 5000));
        // The resize made the device again: the turn starts over.
        render::Device& device = *Item().g_pd3dDevice;
        device.SetLayersEnabled(false);
        int frame = 0;
        while (Item().StartupAnim) {
            ++frame;
            // The same turned frame drawn in full and then at the view's detail.
            const D3DMATRIX rotation = Item().SampleRotationMatrix, before = device.GetTransform(render::TransformState::World);
            const float angle = Item().StartupAnimAngle;
            const QImage full = FullFrame();
            Item().SampleRotationMatrix = rotation;
            Item().StartupAnimAngle = angle;
            Item().StartupAnim = true;
            device.SetTransform(render::TransformState::World, before);
            const QImage detail = Frame();
            // Frames 1, 7 and 13 are compared (the comparison costs more than the drawing).
            if (frame % 6 != 1)
                continue;
            if (c.lines) {
                EXPECT_TRUE(detail == full) << "frame " << frame;
                continue;
            }
            const D3DMATRIX wvp = Item().WorldMatrix * device.GetTransform(render::TransformState::View) *
                                  device.GetTransform(render::TransformState::Projection);
            const PlaneBars bars(cache, wvp, detail.width(), detail.height());
            // Decided pixels: ours must show a bar exactly where the point under the centre
            // lies on one, and where the full geometry agrees on that, its colours within two
            // levels. Undecided ones are only counted.
            long decided = 0, wrong = 0, unlike = 0;
            const auto onBar = [](QRgb c) { return qRed(c) == 0 && qGreen(c) + qBlue(c) > 0; };
            for (int y = 0; y < detail.height(); ++y)
                for (int x = 0; x < detail.width(); ++x) {
                    const QRgb p = detail.pixel(x, y), q = full.pixel(x, y);
                    const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                            std::abs(qBlue(p) - qBlue(q))});
                    if (bars.Undecided(x, y, 1.0 / 64.0))
                        continue;
                    ++decided;
                    const bool exact = bars.BarAt(x + 0.5, y + 0.5) >= 0;
                    wrong += onBar(p) != exact;
                    if (onBar(q) == exact)
                        unlike += d > 2;
                }
            if (frame == 7) {
                const std::string name = "scene_turn_" + std::to_string(c.width) + "_" + std::to_string(c.points);
                detail.save(QString::fromStdString(name + "_detail.png"));
                full.save(QString::fromStdString(name + "_full.png"));
            }
            EXPECT_GT(decided, 0) << "frame " << frame;
            EXPECT_EQ(wrong, 0) << "frame " << frame;
            EXPECT_LE(unlike, decided / 1000) << "frame " << frame;
        }
        comp->StreamClose(0);
    }
    comp->SetSampleResolution(300000);
    comp->SetSampleAmplitude(1.0f);
    comp->setGeometry(0, 0, 683, 300);
}

TEST_F(SceneTest, CacheOfFewerThanTwoBytesDrawsNoWaveform)
{
    Open(std::vector<uint8_t>(1, 200));
    WaveformOnly();
    EXPECT_EQ(Item().VertexCount_Sample, 0);
    const QImage f = Frame();
    int green = 0;
    for (int y = 0; y < f.height(); ++y)
        for (int x = 0; x < f.width(); ++x)
            if (Greenish(f.pixel(x, y))) ++green;
    EXPECT_EQ(green, 0);
}

TEST_F(SceneTest, ErrorsGoThroughTheDialogHelperAndTheSystemIsFreedWithTheLastDevice)
{
    int destroyed = 0;
    comp->SetOnD3DDestroy([&](QObject*) { ++destroyed; });
    Open(std::vector<uint8_t>(2000, 50));
    ASSERT_TRUE(comp->g_pD3D);
    render::SetFaults({.clear = true});
    comp->Render();
    render::SetFaults({});
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].Text, u"Error: Clearing D3D device.");
    comp->StreamClose(0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(comp->g_pD3D);

    render::SetFaults({.createSystem = true});
    EXPECT_FALSE(comp->InitD3D(0));
    render::SetFaults({.createDevice = true});
    EXPECT_FALSE(comp->InitD3D(0));
    comp->SetSuppressErrors(true);
    EXPECT_FALSE(comp->InitD3D(0));
    render::SetFaults({});
    ASSERT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_EQ(dialogs.boxes[1].Text, u"Error: Creating D3D Object!");
    EXPECT_EQ(dialogs.boxes[2].Text, u"Error: Creating D3D Device!");
    EXPECT_FALSE(comp->InitD3D(-1));
    EXPECT_FALSE(comp->InitD3D(5));
}

}  // namespace
