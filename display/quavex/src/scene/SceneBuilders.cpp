// SPDX-License-Identifier: LGPL-2.1-or-later
// The scene's geometry: base line, cursor, selection band, waveform (lines or bars), subsong
// markers and spectrum. Each builder releases its buffer, creates it anew at the size it needs
// and fills it once from vertices prepared in memory.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "AudioBackend.h"
#include "Quavex.h"
#include "SampleCacheView.h"
#include "scene/SampleGeometry.h"
#include "render/Render.h"

namespace quavex {

namespace {

using render::Vertex;

// Releases target, creates it with the vertices and fills it. False when creating or filling fails
// (target then stays missing).
bool Upload(render::Device& device, std::shared_ptr<render::VertexBuffer>& target, const std::vector<Vertex>& vertices)
{
    target.reset();
    std::shared_ptr<render::VertexBuffer> buffer = device.CreateVertexBuffer(static_cast<uint32_t>(vertices.size()));
    if (!buffer || !buffer->Fill(vertices))
        return false;
    target = std::move(buffer);
    return true;
}

// The fractional step through a cache of H + 1 bytes that draws about resolution of them.
float CacheStep(int64_t H, int64_t resolution)
{
    // A resolution below 1 would divide by nothing: every byte is drawn then.
    if (resolution < 1)
        return 1.0f;
    const float step = static_cast<float>(H) / static_cast<float>(resolution);
    return step < 1.0f ? 1.0f : step;
}

// Each cache point gives two lines at one x, one per channel, symmetrical about y 0.
void LayOutLines(const tagwell::TSampleCacheView& cache, int64_t H, double step, scene::WaveformShape& shape)
{
    shape.lines = true;
    shape.top.reserve(static_cast<size_t>(std::llround(2.0 * static_cast<double>(H) / step)) + 2);
    for (int64_t c = 0; static_cast<double>(c) * step <= static_cast<double>(H - 1); ++c)
        shape.top.push_back(cache.Value(static_cast<size_t>(static_cast<double>(c) * step)));
    // Drawn as lines of two vertices, an even number of them.
    shape.top.resize(shape.top.size() / 2 * 2);
}

// Each cache point is a bar one unit wide: its top the first channel, its bottom minus the
// second, shaded from the up colour to the down colour.
void LayOutBars(const tagwell::TSampleCacheView& cache, int64_t H, double step, scene::WaveformShape& shape)
{
    const size_t bars = static_cast<size_t>(std::llround(static_cast<double>(H) / step)) + 1;
    shape.top.reserve(bars);
    shape.bottom.reserve(bars);
    for (int64_t i = 0; static_cast<double>(2 * i) * step <= static_cast<double>(H - 1); ++i) {
        const auto left = static_cast<int64_t>(static_cast<double>(2 * i) * step);
        const int64_t right = std::min<int64_t>(static_cast<int64_t>(static_cast<double>(2 * i + 1) * step), H);
        shape.top.push_back(cache.Value(static_cast<size_t>(left)) * 1.4f);
        shape.bottom.push_back(cache.Value(static_cast<size_t>(right)) * 1.4f);
    }
}

}  // namespace

int32_t TQuavex::BuildCoordsBuffer(int64_t Index)
{
    TBassStreamItem* item = StreamItem(Index);
    if (!item || !item->g_pd3dDevice)
        return 0;
    // Only vertices 6 and 7 are drawn: a long white half-transparent line at y 0.
    std::vector<Vertex> v(8);
    v[6] = {0.0f, 0.0f, -1.0f, 0x88FFFFFF};
    v[7] = {50000000.0f, 0.0f, -1.0f, 0x88FFFFFF};
    return Upload(*item->g_pd3dDevice, item->VertexBuffer_Coords, v) ? 8 : -1;
}

int32_t TQuavex::BuildCursorBuffer(int64_t Index, float X)
{
    TBassStreamItem* item = StreamItem(Index);
    if (!item || !item->g_pd3dDevice)
        return 0;
    std::vector<Vertex> v;
    if (dSolidCursor) {
        v = {{X, 4000.0f, -1.0f, 0xFFFFFFFF}, {X, -4000.0f, -1.0f, 0xFFFFFFFF}};
    } else {
        // A band 500 units wide ending at X, black at its left edge and white at X.
        v = {{X - 500.0f, 4000.0f, -1.0f, 0xFF000000}, {X - 500.0f, -4000.0f, -1.0f, 0xFF000000},
             {X, -4000.0f, -1.0f, 0xFFFFFFFF},         {X, -4000.0f, -1.0f, 0xFFFFFFFF},
             {X, 4000.0f, -1.0f, 0xFFFFFFFF},          {X - 500.0f, 4000.0f, -1.0f, 0xFF000000}};
    }
    return Upload(*item->g_pd3dDevice, item->VertexBuffer_Cursor, v) ? static_cast<int32_t>(v.size()) : -1;
}

int32_t TQuavex::BuildSelectionBuffers(int64_t Index, float StartX, float EndX)
{
    if (Index < 0)
        return 0;
    TBassStreamItem* item = StreamItem(Index);
    if (!item || !item->g_pd3dDevice)
        return 0;
    auto band = [&](uint32_t colour) {
        return std::vector<Vertex>{{StartX, 4000.0f, -0.5f, colour}, {StartX, -4000.0f, -0.5f, colour},
                                   {EndX, -4000.0f, -0.5f, colour},  {EndX, -4000.0f, -0.5f, colour},
                                   {EndX, 4000.0f, -0.5f, colour},   {StartX, 4000.0f, -0.5f, colour}};
    };
    if (!Upload(*item->g_pd3dDevice, item->VertexBuffer_Selection, band(0xFFAAAAAA)))
        return -1;
    if (!Upload(*item->g_pd3dDevice, item->VertexBuffer_SelectionBack, band(0x770A0A22)))
        return -1;
    return 6;
}

// The two waveform builders lay out every bar or line the cache gives (at most about
// SampleResolution of them) as the slot's shape; what of it is drawn is chosen in each frame from
// the view (BuildSampleDetail).

int32_t TQuavex::BuildSampleLinesBuffer(int64_t Index) { return BuildSampleShape(Index, sdLines); }

int32_t TQuavex::BuildSampleRectanglesBuffer(int64_t Index) { return BuildSampleShape(Index, sdRectangles); }

int32_t TQuavex::BuildSampleShape(int64_t Index, TSampleDisplayType As)
{
    TBassStreamItem* item = StreamItem(Index);
    if (!item || !item->g_pd3dDevice)
        return 0;
    SampleGeometry::Slot& slot = Geometry().At(Index);
    slot = {};
    slot.builtAs = As;
    item->VertexBuffer_Sample.reset();
    item->VertexCount_Sample = 0;
    const tagwell::TSampleCacheView cache(item->SampleCache);
    const int64_t H = static_cast<int64_t>(cache.Values()) - 1;
    if (H < 1)
        return 0;
    const double step = CacheStep(H, dSampleResolution);
    scene::WaveformShape& shape = slot.shape;
    shape.up = ColorToD3D(dUpColor);
    shape.down = ColorToD3D(dDownColor);
    if (As == sdLines)
        LayOutLines(cache, H, step, shape);
    else
        LayOutBars(cache, H, step, shape);
    return shape.Primitives();
}

int32_t TQuavex::BuildSampleDetail(int64_t Index, const D3DMATRIX& world)
{
    TBassStreamItem* item = StreamItem(Index);
    if (!item || !item->g_pd3dDevice)
        return 0;
    SampleGeometry::Slot& slot = Geometry().At(Index);
    if (slot.shape.Count() == 0)
        return 0;
    render::Device& device = *item->g_pd3dDevice;
    const D3DMATRIX wvp = MatrixMultiply(MatrixMultiply(world, device.GetTransform(render::TransformState::View)),
                                         device.GetTransform(render::TransformState::Projection));
    const int width = device.PixelSize().width();
    const int height = device.PixelSize().height();
    // Turned about the x axis (the start-up turn) when y reaches z or z reaches y.
    const bool flat = MatrixElement(world, 1, 2) == 0.0f && MatrixElement(world, 2, 1) == 0.0f;

    // Narrow bars of a turned scene: the plane of bars, from their heights.
    slot.drawsPlane = false;
    if (!FWholeWaveform && scene::TurnedNarrowBars(slot.shape, wvp, width, flat)) {
        if (!slot.plane) {
            slot.plane = device.CreateBarTexture(slot.shape.top, slot.shape.bottom);
            slot.planeTop = *std::max_element(slot.shape.top.begin(), slot.shape.top.end());
            slot.planeBottom = *std::max_element(slot.shape.bottom.begin(), slot.shape.bottom.end());
        }
        if (slot.plane) {
            slot.drawsPlane = true;
            return 0;
        }
    }

    std::vector<unsigned char> view(sizeof wvp + sizeof width + sizeof height + 2);
    std::memcpy(view.data(), &wvp, sizeof wvp);
    std::memcpy(view.data() + sizeof wvp, &width, sizeof width);
    std::memcpy(view.data() + sizeof wvp + sizeof width, &height, sizeof height);
    view[sizeof wvp + sizeof width + sizeof height] = flat;
    view[sizeof wvp + sizeof width + sizeof height + 1] = FWholeWaveform;
    if (view == slot.view && item->VertexBuffer_Sample) {
        item->VertexCount_Sample = slot.drawn;
        return slot.drawn;
    }

    const std::vector<Vertex> v = scene::DetailVertices(slot.shape, wvp, width, height, flat, FWholeWaveform);
    slot.view.clear();
    slot.drawn = 0;
    item->VertexCount_Sample = 0;
    if (v.empty() || !Upload(device, item->VertexBuffer_Sample, v)) {
        item->VertexBuffer_Sample.reset();
        return 0;
    }
    slot.view = std::move(view);
    slot.drawn = static_cast<int32_t>(slot.shape.lines ? v.size() / 2 : v.size() / 3);
    item->VertexCount_Sample = slot.drawn;
    return slot.drawn;
}

TQuavex::SampleGeometry& TQuavex::Geometry()
{
    if (!sampleGeometry_)
        sampleGeometry_.reset(new SampleGeometry);
    return *sampleGeometry_;
}

void TQuavex::FreeSampleGeometry(SampleGeometry* Geometry) { delete Geometry; }

int32_t TQuavex::BuildSubsongsBuffer(int64_t Index, int64_t ActiveFrame)
{
    TBassStreamItem* item = StreamItem(Index);
    if (!item || !item->g_pd3dDevice)
        return 0;
    if (!item->Subsongs || item->Subsongs->Count() == 0)
        return 0;
    const int64_t H = static_cast<int64_t>(item->SampleCache.size()) - 1;
    const float b = dSampleResolution != 0 ? static_cast<float>(H) / static_cast<float>(dSampleResolution) : 1.0f;
    const float scale = (item->VertexCount_Waveform < dSampleResolution || b == 0.0f) ? 2.25f : 2.25f / b;

    const int32_t count = item->Subsongs->Count();
    std::vector<Vertex> v;
    v.reserve(2 * static_cast<size_t>(count));
    // Every marker is built (the original stopped at 128 of them).
    for (int32_t i = 0; i < count; ++i) {
        float x = -1.0f * scale;
        try {
            const int64_t t = StrToInt(item->Subsongs->Seeks.Strings(i));
            if (t >= std::numeric_limits<int32_t>::min() && t <= std::numeric_limits<int32_t>::max())
                x = static_cast<float>(static_cast<double>(t) / 26.0 * 0.9954) * scale;
        } catch (const EConvertError&) {
        }
        const uint32_t colour = i == ActiveFrame ? 0xFFDDDDDD : 0xFF666666;
        v.push_back({x, 4000.0f, 1.0f, colour});
        v.push_back({x, -4000.0f, 1.0f, colour});
    }
    if (!Upload(*item->g_pd3dDevice, item->VertexBuffer_Subsongs, v))
        return -1;
    return count;
}

int32_t TQuavex::BuildFFTBuffer(int64_t Index)
{
    TBassStreamItem* item = StreamItem(Index);
    if (!item || !item->g_pd3dDevice)
        return 0;
    const uint32_t state = audio::ChannelIsActive(item->Channel);
    // While paused the previous spectrum stays.
    if (state == audio::AUDIO_ACTIVE_PAUSED)
        return 0;
    std::array<float, 257> values{};
    if (state == audio::AUDIO_ACTIVE_PLAYING &&
        audio::ChannelGetData(item->Channel, values.data(), audio::AUDIO_DATA_FFT512) < 0)
        values.fill(0.0f);

    const uint32_t top = ColorToD3D(dFFTTopColor);
    const uint32_t bottom = ColorToD3D(dFFTBottomColor);
    std::vector<Vertex> v;
    v.reserve(1542);
    for (int i = 0; i <= 256; ++i) {
        const float h = std::sqrt(std::max(values[static_cast<size_t>(i)], 0.0f)) * 100.0f;
        const float x = 2.0f + 1.5f * static_cast<float>(i);
        v.push_back({x, h, 0.0f, top});
        v.push_back({x, 0.0f, 0.0f, bottom});
        v.push_back({x + 1.0f, 0.0f, 0.0f, bottom});
        v.push_back({x, h, 0.0f, top});
        v.push_back({x + 1.0f, h, 0.0f, top});
        v.push_back({x + 1.0f, 0.0f, 0.0f, bottom});
    }
    return Upload(*item->g_pd3dDevice, item->VertexBuffer_FFT, v) ? 1542 : -1;
}

}  // namespace quavex
