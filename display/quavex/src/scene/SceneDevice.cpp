// SPDX-License-Identifier: LGPL-2.1-or-later
// The scene's device: the shared render system, a device per slot on the panel's drawing
// surface, clearing, and the camera.
#include <QEvent>
#include <QPointer>

#include <numbers>

#include "Quavex.h"
#include "render/Render.h"
#include "render/Surface.h"
#include "ErrorBoundary.h"
#include "component/HostEvents.h"
#include "scene/ViewGeometry.h"

namespace quavex {

namespace {

constexpr float kTipped = 1.5707963705f;  // pi/2 as a 32-bit float

render::VertexProcessing ProcessingOf(TD3DVertexProcessingMode mode)
{
    switch (mode) {
    case vpSoftware: return render::VertexProcessing::Software;
    case vpMixed: return render::VertexProcessing::Mixed;
    default: return render::VertexProcessing::Hardware;
    }
}

// Watches the panel's picture: the surface is shown exactly while the picture is hidden (a
// native surface would cover the picture otherwise).
class PictureWatcher : public QObject {
public:
    PictureWatcher(QObject* parent, std::function<void()> sync) : QObject(parent), sync_(std::move(sync)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            sync_();
        return false;
    }

private:
    std::function<void()> sync_;
};

}  // namespace

uint32_t TQuavex::ColorToD3D(TColor Color)
{
    const uint32_t c = static_cast<uint32_t>(Color);
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

void TQuavex::EnsureSceneSurface()
{
    if (FSceneSurface || !PanelSample)
        return;
    const render::EmbeddedSurface s = render::EmbedSurface(PanelSample);
    FSceneSurface = s.window;
    FSceneContainer = s.container;
    // A surface that comes on screen (or is uncovered) shows the active stream again.
    FSceneSurface->SetExposeHandler([this] {
        const TBassStreamItem* item = StreamItem(bActiveIndex);
        if (item && item->g_pd3dDevice && !item->Rendering)
            Render();
    });
    if (PanelSample->FPicture)
        PanelSample->FPicture->installEventFilter(new PictureWatcher(FSceneContainer, [this] { SyncSceneSurface(); }));
}

void TQuavex::SyncSceneSurface()
{
    if (!FSceneContainer)
        return;
    const bool pictureShown = PanelSample && PanelSample->FPicture && !PanelSample->FPicture->isHidden();
    FSceneContainer->setVisible(!pictureShown);
}

bool TQuavex::InitD3D(int32_t Index)
{
    TBassStreamItem* item = StreamItem(Index);
    if (Index == -1 || !item)
        return false;
    try {
        if (!g_pD3D) {
            g_pD3D = render::RenderSystem::Create();
            if (!g_pD3D) {
                if (!bSuppressErrors)
                    MessageDlg(u"Error: Creating D3D Object!", TDialogKind::Warning, dbOK);
                return false;
            }
        }
        // The device draws into the panel's surface at the surface's size, with no depth buffer
        // and no multisampling (the surface format of the render layer).
        // The buffers go with the old device (each is made again for the new one before it is
        // drawn; the host's own stays its own): its context is then free for the new device.
        item->g_pd3dDevice.reset();
        for (auto* buffer : {&item->VertexBuffer_Coords, &item->VertexBuffer_Sample, &item->VertexBuffer_FFT,
                             &item->VertexBuffer_Cursor, &item->VertexBuffer_SelectionBack,
                             &item->VertexBuffer_Selection, &item->VertexBuffer_Subsongs})
            buffer->reset();
        EnsureSceneSurface();
        // The surface must be on screen for the device to draw into it; the picture stays until
        // the device exists.
        FSceneContainer->setVisible(true);
        item->g_pd3dDevice = g_pD3D->CreateDevice(FSceneSurface, ProcessingOf(dVertexProcessingMode));
        if (!item->g_pd3dDevice) {
            SyncSceneSurface();
            if (!bSuppressErrors)
                MessageDlg(u"Error: Creating D3D Device!", TDialogKind::Warning, dbOK);
            return false;
        }
        render::Device& device = *item->g_pd3dDevice;
        using render::RenderState;
        device.SetRenderState(RenderState::CullMode, render::CULL_NONE);
        device.SetRenderState(RenderState::MultisampleAntialias, 1);
        device.SetRenderState(RenderState::DitherEnable, 1);
        device.SetRenderState(RenderState::Lighting, 0);
        if (FAntialiasing)
            device.SetRenderState(RenderState::AntialiasedLineEnable, 1);

        item->SampleRotationMatrix = MatrixRotationX(kTipped);

        if (BuildCoordsBuffer(Index) >= 0) {
            BuildCursorBuffer(Index, 0.0f);
            item->VertexCount_Waveform = dSampleLines == sdLines ? BuildSampleLinesBuffer(Index)
                                                                 : BuildSampleRectanglesBuffer(Index);
        }

        if (PanelSample && PanelSample->FPicture)
            PanelSample->FPicture->setVisible(false);
        SyncSceneSurface();
        SetCameraTransforms(Index);
        // The waveform's buffer holds the opening view's detail from here on, also while the slot
        // is not the active one and draws no frame yet.
        BuildSampleDetail(Index, OpeningWorld(Index));
        FActive = true;
        Render();
        return true;
    } catch (...) {
        MessageDlg(u"Error: Creating D3D Device!\r\rTQuavex.InitD3D()", TDialogKind::Warning, dbOK, false);
        return false;
    }
}

void TQuavex::D3DFree(bool Force)
{
    if (!g_pD3D)
        return;
    bool anyDevice = false;
    const int64_t last = std::min<int64_t>(bStreams.Items, static_cast<int64_t>(bStreams.Index.size()) - 1);
    for (int64_t i = 0; i <= last; ++i)
        if (bStreams.Index[static_cast<size_t>(i)].g_pd3dDevice)
            anyDevice = true;
    if (!anyDevice || Force) {
        // The handlers see the system still in place, just before it goes. One that frees the
        // component, or closes a slot, comes back here and finds the release under way: the event
        // fires once. Also called from the destructor: a failing handler must not escape.
        if (FReleasingD3D)
            return;
        FReleasingD3D = true;
        const QPointer<TQuavex> self(this);
        quavex::toolkit::Guard([&] {
            (void)RaiseEvent(this, FOnD3DDestroy, this);
        });
        if (!self)
            return;
        FReleasingD3D = false;
        g_pD3D.reset();
    }
}

void TQuavex::Clear()
{
    TBassStreamItem* item = StreamItem(bActiveIndex);
    if (bActiveIndex < 0 || !item || !item->g_pd3dDevice)
        return;
    if (item->g_pd3dDevice->Clear(ColorToD3D(dBackColor)))
        item->g_pd3dDevice->Present();
}

void TQuavex::SetCameraTransforms(int64_t Index)
{
    TBassStreamItem* item = StreamItem(Index);
    if (!item || !item->g_pd3dDevice)
        return;
    render::Device& device = *item->g_pd3dDevice;
    // The camera looks along z at the view's centre, from as far as makes x 0 to kViewColumns fill
    // the view at its 45-degree field of view.
    constexpr float kOriginX = kViewOrigin;
    item->WorldMatrix = MatrixIdentity();
    device.SetTransform(render::TransformState::World, item->WorldMatrix);
    device.SetTransform(render::TransformState::View,
                        MatrixLookAtLH(glm::vec3(kOriginX, 0.0f, -723.0f), glm::vec3(kOriginX, 0.0f, 0.0f),
                                       glm::vec3(0.0f, 1.0f, 0.0f)));
    device.SetTransform(render::TransformState::Projection,
                        MatrixPerspectiveFovLH(std::numbers::pi_v<float> / 4.0f, 1.0f, 1.0f, 50000.0f));
}

}  // namespace quavex
