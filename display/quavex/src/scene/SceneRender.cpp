// SPDX-License-Identifier: LGPL-2.1-or-later
// One frame of the active stream: the per-frame geometry, the transforms and the drawing order
// of the scene.
#include "AudioBackend.h"
#include "Quavex.h"
#include "render/Render.h"
#include "ErrorBoundary.h"
#include "component/HostEvents.h"
#include "scene/SampleGeometry.h"
#include "scene/ViewGeometry.h"

#include <memory>
#include <type_traits>
#include <vector>

namespace quavex {

namespace {

using render::BLEND_DESTCOLOR;
using render::BLEND_ONE;
using render::BLEND_SRCALPHA;
using render::BLEND_SRCCOLOR;
using render::BLENDOP_ADD;
using render::PrimitiveType;
using render::RenderState;

// Appends the bytes of value to key.
template <class T>
void Append(std::vector<unsigned char>& key, const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    key.insert(key.end(), bytes, bytes + sizeof(T));
}

void Append(std::vector<unsigned char>& key, const std::shared_ptr<render::VertexBuffer>& buffer)
{
    if (!buffer) {
        Append(key, uint64_t{0});  // no buffer: nothing drawn (no fill has stamp 0 and no vertices)
        Append(key, uint64_t{0});
        return;
    }
    const render::VertexBuffer::Contents contents = buffer->ContentsToken();
    Append(key, contents.stamp);
    Append(key, static_cast<uint64_t>(contents.vertices.size()) + 1);
    for (const render::Vertex& v : contents.vertices)
        Append(key, v);
}

// Everything the picture under the selection is drawn from: the background, the render states
// it starts with, the transforms, the buffers and how much of them is drawn. Equal keys draw
// equal pixels (at one surface size, which the device checks itself).
std::vector<unsigned char> LayerKey(const render::Device& device, uint32_t background, const D3DMATRIX& previousWorld,
                                    const D3DMATRIX& world, bool lines, int32_t samplePrimitives,
                                    const TBassStreamItem& item)
{
    std::vector<unsigned char> key;
    key.reserve(1024);
    Append(key, background);
    for (const uint32_t state : device.RenderStates())
        Append(key, state);
    Append(key, previousWorld);
    Append(key, world);
    Append(key, device.GetTransform(render::TransformState::View));
    Append(key, device.GetTransform(render::TransformState::Projection));
    Append(key, item.VertexBuffer_Coords);
    Append(key, static_cast<int64_t>(item.VertexCount_Subsongs));
    if (item.VertexCount_Subsongs > 0)
        Append(key, item.VertexBuffer_Subsongs);
    const int32_t drawn = samplePrimitives;
    Append(key, drawn);
    if (drawn > 0) {
        Append(key, static_cast<int32_t>(lines));
        Append(key, item.VertexBuffer_Sample);
    }
    return key;
}

}  // namespace

void TQuavex::Render()
{
    if (bActiveIndex < 0)
        return;
    TBassStreamItem* item = StreamItem(bActiveIndex);
    if (!item || !item->g_pd3dDevice)
        return;
    item->Rendering = true;
    const int64_t index = bActiveIndex;
    const QPointer<TQuavex> self(this);
    quavex::toolkit::Guard([&] {
        UpdateSelection(false);
        item->VertexCount_Subsongs = dShowSubsongs ? BuildSubsongsBuffer(bActiveIndex, dActiveFrame) : 0;

        double f = 0.0;
        if (item->Length != 0) {
            const int64_t position = audio::ChannelGetPosition(item->Channel, audio::AUDIO_POS_BYTE);
            if (position >= 0)
                f = static_cast<double>(position) / static_cast<double>(item->Length);
        }
        if (bScroll && ScrollBarSample &&
            audio::ChannelIsActive(item->Channel) == audio::AUDIO_ACTIVE_PLAYING) {
            const int max = ScrollBarSample->maximum();
            const int page = ScrollBarSample->pageStep();
            if (f > 0.5)
                ScrollBarSample->setValue(static_cast<int>((max - page) * f));
            else
                ScrollBarSample->setValue(static_cast<int>(max * f) - page / 2);
        }

        if (dShowCursor)
            UpdatePlaybackCursor(bActiveIndex);
        // The cursor asks the host for the position: its handler may have freed the component.
        if (self)
            RenderFrame(bActiveIndex);
    });
    if (!self)
        return;
    // Looked up again: a handler may have closed slots meanwhile.
    if ((item = StreamItem(index)))
        item->Rendering = false;
}

bool TQuavex::RenderFrame(int64_t Index)
{
    TBassStreamItem* item = StreamItem(Index);
    if (!item || !item->g_pd3dDevice)
        return false;
    // The device stays alive for the frame even when a handler closes the slot meanwhile.
    const std::shared_ptr<render::Device> keep = item->g_pd3dDevice;
    render::Device& device = *keep;

    const uint32_t background = ColorToD3D(dBackColor);
    if (!device.Clear(background)) {
        if (!bSuppressErrors)
            MessageDlg(u"Error: Clearing D3D device.", TDialogKind::Warning, dbOK);
        return false;
    }

    if (device.BeginScene()) {
        device.SetFVF(render::FVF_XYZ_DIFFUSE);
        // A handler may free the component or close the slot: the frame then ends where it is.
        const QPointer<TQuavex> self(this);
        quavex::toolkit::Guard([&] {
            (void)RaiseEvent(this, FBeforeD3DRender, this, static_cast<uint32_t>(Index));
        });
        if (!self)
            return false;
        item = StreamItem(Index);
        if (!item || item->g_pd3dDevice != keep) {
            device.EndScene();
            return false;
        }
        device.SetFVF(render::FVF_XYZ_DIFFUSE);

        device.SetRenderState(RenderState::AlphaBlendEnable, 1);
        device.SetRenderState(RenderState::DestBlend, BLEND_SRCCOLOR);
        device.SetRenderState(RenderState::SrcBlend, BLEND_SRCALPHA);

        DrawSceneBase(Index, *item, device, background);
        DrawSelection(*item, device);
        DrawCursor(*item, device);
        DrawSpectrum(Index, *item, device);

        // Guarded like the handler before drawing: a handler that throws must not leave the
        // device inside a scene, which would refuse every later frame.
        quavex::toolkit::Guard([&] {
            (void)RaiseEvent(this, FAfterD3DRender, this, static_cast<uint32_t>(Index));
        });
        if (!self)
            return false;
        device.EndScene();
    }
    return device.Present();
}

void TQuavex::DrawSceneBase(int64_t Index, TBassStreamItem& Item, render::Device& Device, uint32_t Background)
{
    // The base line (with the world transform the previous frame left on the device), the
    // subsong markers and the waveform. These change only with their buffers, the transforms,
    // the render states and the background: once drawn, the surface's picture of them is kept in
    // the device's layer and shown again while all of them stay the same. Nothing lies under
    // them but the cleared background, so the picture is the very pixels drawing them would give.
    // A host drawing before the scene puts its own pixels under them: no layer then.
    const D3DMATRIX previousWorld = Device.GetTransform(render::TransformState::World);
    SetWorldTransform(Index);
    const D3DMATRIX world = Device.GetTransform(render::TransformState::World);
    // The waveform at the detail this view shows (made again only when the view changes).
    int32_t samplePrimitives = 0;
    quavex::toolkit::Guard([&] {
        samplePrimitives = BuildSampleDetail(Index, world);
    });
    // Drawn as the type it was built with (a change of SampleDisplayType shows with the next
    // InitD3D, when the shape is built again).
    const SampleGeometry::Slot& geometry = Geometry().At(Index);
    const bool lines = geometry.builtAs == sdLines;
    // Narrow bars of a turned scene: one plane, up to the highest bar and down to the deepest.
    const std::shared_ptr<render::BarTexture> plane = geometry.drawsPlane ? geometry.plane : nullptr;
    const auto draw = [&] {
        Device.SetTransform(render::TransformState::World, previousWorld);
        quavex::toolkit::Guard([&] {
            Device.SetStreamSource(Item.VertexBuffer_Coords);
            Device.DrawPrimitive(PrimitiveType::LineList, 6, 1);
        });
        Device.SetTransform(render::TransformState::World, world);

        quavex::toolkit::Guard([&] {
            if (Item.VertexCount_Subsongs > 0) {
                Device.SetStreamSource(Item.VertexBuffer_Subsongs);
                Device.DrawPrimitive(PrimitiveType::LineList, 0, static_cast<uint32_t>(Item.VertexCount_Subsongs));
            }
        });

        quavex::toolkit::Guard([&] {
            if (plane)
                Device.DrawBarPlane(*plane, 0.0f, static_cast<float>(geometry.shape.Count()), -geometry.planeBottom,
                                    geometry.planeTop, geometry.shape.up, geometry.shape.down);
            if (samplePrimitives > 0) {
                Device.SetStreamSource(Item.VertexBuffer_Sample);
                Device.DrawPrimitive(lines ? PrimitiveType::LineList : PrimitiveType::TriangleList, 0,
                                     static_cast<uint32_t>(samplePrimitives));
            }
        });
    };
    if (FBeforeD3DRender) {
        draw();
        return;
    }
    std::vector<unsigned char> key =
        LayerKey(Device, Background, previousWorld, world, lines, samplePrimitives, Item);
    Append(key, plane ? plane->Stamp() : uint64_t{0});
    if (!Device.ShowLayer(key)) {
        draw();
        Device.KeepLayer(std::move(key));
    }
}

void TQuavex::DrawSelection(TBassStreamItem& Item, render::Device& Device)
{
    quavex::toolkit::Guard([&] {
        if (!FShowSelection)
            return;
        Device.SetRenderState(RenderState::AlphaBlendEnable, 1);
        Device.SetStreamSource(Item.VertexBuffer_SelectionBack);
        Device.SetRenderState(RenderState::BlendOp, BLENDOP_ADD);
        Device.SetRenderState(RenderState::DestBlend, BLEND_ONE);
        Device.SetRenderState(RenderState::SrcBlend, BLEND_SRCALPHA);
        Device.DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
        Device.DrawPrimitive(PrimitiveType::LineList, 3, 1);
        Device.DrawPrimitive(PrimitiveType::LineList, 0, 1);
        Device.SetStreamSource(Item.VertexBuffer_Selection);
        Device.SetRenderState(RenderState::DestBlend, BLEND_DESTCOLOR);
        Device.SetRenderState(RenderState::SrcBlend, BLEND_DESTCOLOR);
        Device.DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
        Device.SetRenderState(RenderState::DestBlend, BLEND_SRCALPHA);
        Device.DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
        Device.DrawPrimitive(PrimitiveType::LineList, 3, 1);
        Device.DrawPrimitive(PrimitiveType::LineList, 0, 1);
    });
}

void TQuavex::DrawCursor(TBassStreamItem& Item, render::Device& Device)
{
    quavex::toolkit::Guard([&] {
        if (dSolidCursor) {
            Device.SetRenderState(RenderState::AlphaBlendEnable, 0);
            Device.SetStreamSource(Item.VertexBuffer_Cursor);
            if (dShowCursor)
                Device.DrawPrimitive(PrimitiveType::LineList, 0, 1);
            return;
        }
        Device.SetRenderState(RenderState::AlphaTestEnable, 1);
        Device.SetRenderState(RenderState::BlendOp, BLENDOP_ADD);
        Device.SetRenderState(RenderState::DestBlend, BLEND_SRCALPHA);
        Device.SetRenderState(RenderState::SrcBlend, BLEND_DESTCOLOR);
        Device.SetStreamSource(Item.VertexBuffer_Cursor);
        if (dShowCursor) {
            Device.DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
            Device.DrawPrimitive(PrimitiveType::LineList, 3, 1);
            Device.DrawPrimitive(PrimitiveType::LineList, 3, 1);
        }
    });
}

void TQuavex::DrawSpectrum(int64_t Index, TBassStreamItem& Item, render::Device& Device)
{
    quavex::toolkit::Guard([&] {
        if (!dSampleFFT)
            return;
        BuildFFTBuffer(Index);
        SetFFTTransform(Index);
        Device.SetRenderState(RenderState::AlphaBlendEnable, 0);
        Device.SetStreamSource(Item.VertexBuffer_FFT);
        Device.DrawPrimitive(PrimitiveType::TriangleList, 0, 512);
    });
}

void TQuavex::SetWorldTransform(int64_t Index)
{
    TBassStreamItem* item = StreamItem(Index);
    if (!item || !item->g_pd3dDevice)
        return;
    item->WorldMatrix = FlatWorld(*item);
    item->g_pd3dDevice->SetTransform(render::TransformState::World, item->WorldMatrix);
    if (item->StartupAnim) {
        item->SampleRotationMatrix = MatrixMultiply(item->SampleRotationMatrix, MatrixRotationX(-0.1f));
        item->WorldMatrix = MatrixMultiply(item->WorldMatrix, item->SampleRotationMatrix);
        item->g_pd3dDevice->SetTransform(render::TransformState::World, item->WorldMatrix);
        item->StartupAnimAngle += 0.1f;
        if (item->StartupAnimAngle > 1.4707963267948967)
            item->StartupAnim = false;
    }
}

D3DMATRIX TQuavex::FlatWorld(const TBassStreamItem& Item) const
{
    // With no waveform the scale keeps a divisor of 1, so that it stays finite; nothing of the
    // waveform is drawn then.
    const double divisor = Item.VertexCount_Waveform > 0 ? Item.VertexCount_Waveform : 1;
    const float sx = WaveformScaleX(divisor, Item.Zoom);
    const float sy = dSampleAmplitude * 1.5f + 0.5f;
    return MatrixMultiply(MatrixScaling(sx, sy, 1.0f), MatrixTranslation(SceneShiftAt(Item.Gfx_Pos), 1.0f, 1.0f));
}

D3DMATRIX TQuavex::OpeningWorld(int64_t Index) const
{
    const TBassStreamItem* item = StreamItem(Index);
    if (!item)
        return MatrixIdentity();
    const D3DMATRIX flat = FlatWorld(*item);
    if (!item->StartupAnim)
        return flat;
    return MatrixMultiply(flat, MatrixMultiply(item->SampleRotationMatrix, MatrixRotationX(-0.1f)));
}

void TQuavex::SetFFTTransform(int64_t Index)
{
    TBassStreamItem* item = StreamItem(Index);
    if (!item || !item->g_pd3dDevice)
        return;
    const D3DMATRIX world = MatrixMultiply(MatrixMultiply(MatrixScaling(1.55f, 1.0f, 1.0f), MatrixRotationX(0.0f)),
                                           MatrixTranslation(0.0f, -291.0f, 0.0f));
    item->g_pd3dDevice->SetTransform(render::TransformState::World, world);
}

}  // namespace quavex
