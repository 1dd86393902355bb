// One frame of the active stream: the per-frame geometry, the transforms and the drawing order
// of the scene.
#include "AudioBackend.h"
#include "Quavex.h"
#include "render/Render.h"

namespace quavex {

namespace {

using render::BLEND_DESTCOLOR;
using render::BLEND_ONE;
using render::BLEND_SRCALPHA;
using render::BLEND_SRCCOLOR;
using render::BLENDOP_ADD;
using render::PrimitiveType;
using render::RenderState;

// Runs one drawing group; a group that fails does not stop the frame.
template <class F>
void Guarded(F&& group)
{
    // The exception is dropped without a message, and render states set before it stay on the
    // device. Each group therefore has to set the states it depends on.
    try {
        group();
    } catch (...) {
    }
}

}  // namespace

void TQuavex::Render()
{
    if (bActiveIndex < 0)
        return;
    TBassStreamItem* item = StreamItem(bActiveIndex);
    if (!item || !item->g_pd3dDevice)
        return;
    // Cleared after the catch below, so an exception on the way cannot leave the item marked as
    // rendering.
    item->Rendering = true;
    try {
        UpdateSelection(false);
        // Switching subsongs off stores 0, which makes RenderFrame leave out their lines.
        item->VertexCount_Subsongs = dShowSubsongs ? BuildSubsongsBuffer(bActiveIndex, dActiveFrame) : 0;

        // Played fraction of the stream, 0 to 1. It stays 0 for an empty stream, which would
        // divide by zero, and when the position query fails with a negative value.
        double f = 0.0;
        if (item->Length != 0) {
            const int64_t position = audio::ChannelGetPosition(item->Channel, audio::AUDIO_POS_BYTE);
            if (position >= 0)
                f = static_cast<double>(position) / static_cast<double>(item->Length);
        }
        if (bScroll && ScrollBarSample &&
            audio::ChannelIsActive(item->Channel) == audio::AUDIO_ACTIVE_PLAYING) {
            // The two formulas meet at the middle. With max 1000 and page 100, f 0.25 gives 250 -
            // 50 = 200, f 0.5 gives 450 by either one, and f 1.0 gives 900. Near the start the
            // result is negative, at f 0 it is -50, and setValue clamps it to the bar's minimum.
            const int max = ScrollBarSample->maximum();
            const int page = ScrollBarSample->pageStep();
            if (f > 0.5)
                ScrollBarSample->setValue(static_cast<int>((max - page) * f));
            else
                ScrollBarSample->setValue(static_cast<int>(max * f) - page / 2);
        }

        if (dShowCursor)
            UpdatePlaybackCursor(bActiveIndex);
        // Comes last, so that the frame is drawn from the selection, subsong and cursor updates
        // made above.
        RenderFrame(bActiveIndex);
    } catch (...) {
    }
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

    // A failed clear ends the frame before anything is drawn or presented; the dialog appears only
    // when errors are not suppressed.
    if (!device.Clear(ColorToD3D(dBackColor))) {
        if (!bSuppressErrors)
            MessageDlg(u"Error: Clearing D3D device.", TDialogKind::Warning, dbOK);
        return false;
    }

    // When the scene cannot begin, drawing and both handlers are skipped, but Present still runs
    // and decides the result.
    if (device.BeginScene()) {
        device.SetFVF(render::FVF_XYZ_DIFFUSE);
        if (FBeforeD3DRender) {
            try {
                FBeforeD3DRender(this, static_cast<uint32_t>(Index));
            } catch (...) {
            }
        }
        // Set again because the handler above has the device at its disposal and may have changed
        // the vertex format.
        device.SetFVF(render::FVF_XYZ_DIFFUSE);

        // Result is source x source alpha + destination x source colour. An opaque source of 0.5
        // over 0.4 gives 0.5 + 0.4 x 0.5 = 0.7. The base line, subsongs and waveform are all drawn
        // with this blend.
        device.SetRenderState(RenderState::AlphaBlendEnable, 1);
        device.SetRenderState(RenderState::DestBlend, BLEND_SRCCOLOR);
        device.SetRenderState(RenderState::SrcBlend, BLEND_SRCALPHA);

        // The base line, with the world transform the previous frame left on the device.
        Guarded([&] {
            device.SetStreamSource(item->VertexBuffer_Coords);
            // One line starting at vertex 6, so the coordinates buffer must hold at least 8
            // vertices.
            device.DrawPrimitive(PrimitiveType::LineList, 6, 1);
        });

        // The subsongs, waveform, selection and cursor share this matrix. The call also advances
        // the start animation by one step, so it belongs in the frame exactly once.
        SetWorldTransform(Index);

        Guarded([&] {
            if (item->VertexCount_Subsongs > 0) {
                device.SetStreamSource(item->VertexBuffer_Subsongs);
                device.DrawPrimitive(PrimitiveType::LineList, 0, static_cast<uint32_t>(item->VertexCount_Subsongs));
            }
        });

        Guarded([&] {
            if (item->VertexCount_Sample > 0) {
                // Drawn as the type it was built with (a change of SampleDisplayType shows with
                // the next InitD3D, when the buffer is built again).
                const size_t slot = static_cast<size_t>(Index);
                // A slot beyond the recorded list falls back to the current display setting.
                const TSampleDisplayType builtAs = slot < FSampleBuiltAs.size() ? FSampleBuiltAs[slot] : dSampleLines;
                device.SetStreamSource(item->VertexBuffer_Sample);
                device.DrawPrimitive(builtAs == sdLines ? PrimitiveType::LineList : PrimitiveType::TriangleList, 0,
                                     static_cast<uint32_t>(item->VertexCount_Sample));
            }
        });

        Guarded([&] {
            if (!FShowSelection)
                return;
            device.SetRenderState(RenderState::AlphaBlendEnable, 1);
            device.SetStreamSource(item->VertexBuffer_SelectionBack);
            // The background adds its colour, weighted by alpha, to what is there, so it can only
            // brighten. The two triangles use vertices 0 to 5; the lines from vertices 3 and 0
            // retrace an edge of each triangle.
            device.SetRenderState(RenderState::BlendOp, BLENDOP_ADD);
            device.SetRenderState(RenderState::DestBlend, BLEND_ONE);
            device.SetRenderState(RenderState::SrcBlend, BLEND_SRCALPHA);
            device.DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
            device.DrawPrimitive(PrimitiveType::LineList, 3, 1);
            device.DrawPrimitive(PrimitiveType::LineList, 0, 1);
            device.SetStreamSource(item->VertexBuffer_Selection);
            // Now the result is destination x (source + destination): a source of 0.3 over 0.5
            // gives 0.5 x 0.8 = 0.4.
            device.SetRenderState(RenderState::DestBlend, BLEND_DESTCOLOR);
            device.SetRenderState(RenderState::SrcBlend, BLEND_DESTCOLOR);
            device.DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
            // The source factor stays at the destination colour, so this pass gives destination x
            // (source + source alpha). Continuing from 0.4 with alpha 0.8, that is 0.4 x 1.1 =
            // 0.44. The passes build on each other, so their order matters.
            device.SetRenderState(RenderState::DestBlend, BLEND_SRCALPHA);
            device.DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
            device.DrawPrimitive(PrimitiveType::LineList, 3, 1);
            device.DrawPrimitive(PrimitiveType::LineList, 0, 1);
        });

        Guarded([&] {
            if (dSolidCursor) {
                // A solid cursor is a single line that replaces the pixels under it, whatever its
                // alpha.
                device.SetRenderState(RenderState::AlphaBlendEnable, 0);
                device.SetStreamSource(item->VertexBuffer_Cursor);
                if (dShowCursor)
                    device.DrawPrimitive(PrimitiveType::LineList, 0, 1);
            } else {
                device.SetRenderState(RenderState::AlphaTestEnable, 1);
                device.SetRenderState(RenderState::BlendOp, BLENDOP_ADD);
                // The translucent cursor multiplies what is already drawn by its colour plus its
                // alpha, so it has to come after the waveform and selection, and a black pixel
                // stays black.
                device.SetRenderState(RenderState::DestBlend, BLEND_SRCALPHA);
                device.SetRenderState(RenderState::SrcBlend, BLEND_DESTCOLOR);
                device.SetStreamSource(item->VertexBuffer_Cursor);
                if (dShowCursor) {
                    device.DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
                    device.DrawPrimitive(PrimitiveType::LineList, 3, 1);
                    device.DrawPrimitive(PrimitiveType::LineList, 3, 1);
                }
            }
        });

        Guarded([&] {
            if (!dSampleFFT)
                return;
            // Must come before the buffer is bound, since it also rebuilds the FFT geometry. The
            // world matrix it sets stays on the device, so the next frame's base line is drawn
            // with it.
            SetFFTTransform(Index);
            device.SetRenderState(RenderState::AlphaBlendEnable, 0);
            device.SetStreamSource(item->VertexBuffer_FFT);
            // 512 triangles read 1536 vertices.
            device.DrawPrimitive(PrimitiveType::TriangleList, 0, 512);
        });

        // Guarded like the handler before drawing: a handler that throws must not leave the
        // device inside a scene, which would refuse every later frame.
        if (FAfterD3DRender) {
            try {
                FAfterD3DRender(this, static_cast<uint32_t>(Index));
            } catch (...) {
            }
        }
        device.EndScene();
    }
    return device.Present();
}

void TQuavex::SetWorldTransform(int64_t Index)
{
    TBassStreamItem* item = StreamItem(Index);
    if (!item || !item->g_pd3dDevice)
        return;
    // With no waveform the scale keeps a divisor of 1, so that it stays finite; nothing of the
    // waveform is drawn then.
    const double divisor = item->VertexCount_Sample > 0 ? item->VertexCount_Sample : 1;
    // The width on screen depends on Zoom and not on the vertex count alone: 1200 vertices at Zoom
    // 1 and 2400 at Zoom 2 both give a scale of about 1.
    const float sx = static_cast<float>((1.0 / divisor) * item->Zoom * 1199.9581138269);
    // Amplitude 0 still leaves half height; amplitude 1 gives 2.0.
    const float sy = dSampleAmplitude * 1.5f + 0.5f;
    // Matrices act on row vectors, so the left one applies first: the shift is not scaled. A
    // Gfx_Pos of 100 moves the scene by 300 - 100 = 200.
    item->WorldMatrix = MatrixMultiply(MatrixScaling(sx, sy, 1.0f),
                                       MatrixTranslation(static_cast<float>(300 - item->Gfx_Pos), 1.0f, 1.0f));
    item->g_pd3dDevice->SetTransform(render::TransformState::World, item->WorldMatrix);
    if (item->StartupAnim) {
        // The rotation accumulates in the item by -0.1 radian per call, so the animation's speed
        // follows the frame rate.
        item->SampleRotationMatrix = MatrixMultiply(item->SampleRotationMatrix, MatrixRotationX(-0.1f));
        item->WorldMatrix = MatrixMultiply(item->WorldMatrix, item->SampleRotationMatrix);
        item->g_pd3dDevice->SetTransform(render::TransformState::World, item->WorldMatrix);
        item->StartupAnimAngle += 0.1f;
        // Counted from 0, the angle passes the limit at the fifteenth step, 1.5. From the next
        // call on the world matrix has no rotation.
        if (item->StartupAnimAngle > 1.4707963267948967)
            item->StartupAnim = false;
    }
}

void TQuavex::SetFFTTransform(int64_t Index)
{
    TBassStreamItem* item = StreamItem(Index);
    if (!item || !item->g_pd3dDevice)
        return;
    const D3DMATRIX world = MatrixMultiply(MatrixMultiply(MatrixScaling(1.55f, 1.0f, 1.0f), MatrixRotationX(0.0f)),
                                           MatrixTranslation(0.0f, -291.0f, 0.0f));
    item->g_pd3dDevice->SetTransform(render::TransformState::World, world);
    BuildFFTBuffer(Index);
}

}  // namespace quavex
