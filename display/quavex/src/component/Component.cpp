// SPDX-License-Identifier: LGPL-2.1-or-later
// The component's construction and destruction, its child controls and its simple properties.
#include <algorithm>

#include <QColor>
#include <QPalette>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "cache/CacheThread.h"
#include "cache/CacheWindow.h"
#include "Quavex.h"
#include "scene/ViewGeometry.h"

namespace quavex {

namespace {
QColor ToQColor(TColor value) {
    const auto v = static_cast<uint32_t>(value);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}
TColor FromQColor(const QColor& color) {
    return static_cast<TColor>(static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8) |
                               (static_cast<uint32_t>(color.blue()) << 16));
}
}  // namespace

// --- Child controls ------------------------------------------------------------------------------

TSamplePicture::TSamplePicture(TQuavex* Component, QWidget* Parent) : QLabel(Parent), component_(Component) {
    setScaledContents(true);  // stretched over the whole panel
    setAlignment(Qt::AlignCenter);
    setMouseTracking(true);
}

TPanelSample::TPanelSample(TQuavex* Component, QWidget* Parent) : QWidget(Parent), component_(Component) {
    FPicture = new TSamplePicture(Component, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FPicture);
    setMouseTracking(true);
}

TPanelSample::~TPanelSample() = default;

void TPanelSample::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (component_) component_->PanelResize();
}

TSampleScrollBar::TSampleScrollBar(TQuavex* Component, QWidget* Parent)
    : QScrollBar(Qt::Horizontal, Parent), component_(Component) {
    setSingleStep(SmallChange);
    connect(this, &QAbstractSlider::actionTriggered, this, &TSampleScrollBar::TakePageAction);
}

void TSampleScrollBar::setMaximum(int Length) {
    length_ = Length;
    applyRange();
}

void TSampleScrollBar::setPageStep(int Page) {
    QScrollBar::setPageStep(Page);
    applyRange();
}

void TSampleScrollBar::applyRange() { QScrollBar::setMaximum(std::max(minimum(), length_ - pageStep())); }

// --- The component -------------------------------------------------------------------------------

TQuavex::TQuavex(QWidget* AOwner) : QFrame(AOwner) {
    // The frame itself (Qt paints double-buffered).
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The drawing panel with its logo picture, shown until a scene is drawn.
    PanelSample = new TPanelSample(this, this);
    PanelSample->Caption = QStringLiteral("Quavex waveform display");
    PanelSample->setAutoFillBackground(true);
    PanelSample->setPalette(palette());
    PanelSample->dMovingSeek = false;
    PanelSample->dMovingSelection = false;
    PanelSample->dMouseButtonLeft = false;
    PanelSample->FPicture->setVisible(true);
    layout->addWidget(PanelSample, 1);

    // The scroll bar; its change handler is connected after the position is set, so that
    // construction raises no change.
    ScrollBarSample = new TSampleScrollBar(this, this);
    ScrollBarSample->setFixedHeight(10);
    ScrollBarSample->setMinimum(0);
    ScrollBarSample->setMaximum(kViewColumns);
    ScrollBarSample->setPageStep(kViewColumns);
    ScrollBarSample->setValue(0);
    layout->addWidget(ScrollBarSample, 0);
    connect(ScrollBarSample, &QScrollBar::valueChanged, this, [this](int) { ScrollBarChange(ScrollBarSample); });

    // The fields have their initial values; the outer bevel is lowered.
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);

    // The stream list gets its one slot here, once: later changes of BaseStreamCount are only
    // stored.
    bBaseStreamCount = 1;
    bStreams.Index.resize(static_cast<size_t>(bBaseStreamCount));

    // The cache thread posts its progress and packets to this object, on the window thread.
    HWnd = std::make_unique<TCacheWindow>([this](QEvent* e) { return CacheWndProc(e); });
}

TQuavex::~TQuavex() {
    // Host handlers still run while the component goes (OnD3DDestroy); one that frees the
    // component finds it going and leaves the deletion to this destructor.
    FDestroying = true;
    // No thread outlives the component: stop a running cache thread and wait for it (its pending
    // messages die with HWnd below).
    CancelThreadSampleCaching();
    // Release what open slots still hold (channels, tags, devices), so that nothing leaks.
    for (size_t i = 0; i < bStreams.Index.size(); ++i) {
        const TBassStreamItem& item = bStreams.Index[i];
        if (!item.Name.empty() || item.Channel != 0 || item.ID3v2Tag || item.ID3v1Tag || item.Subsongs ||
            item.g_pd3dDevice)
            StreamClose(static_cast<uint32_t>(i));
    }
    // The shared device object, with OnD3DDestroy first.
    D3DFree(true);
    // The scroll bar, then the panel with its picture.
    delete ScrollBarSample;
    ScrollBarSample = nullptr;
    delete PanelSample;
    PanelSample = nullptr;
    // The cache thread's message object.
    HWnd.reset();
    // The stream list goes with the members.
}

TBassStreamItem* TQuavex::StreamItem(int64_t Index) {
    if (Index < 0 || static_cast<uint64_t>(Index) >= bStreams.Index.size()) return nullptr;
    return &bStreams.Index[static_cast<size_t>(Index)];
}

const TBassStreamItem* TQuavex::StreamItem(int64_t Index) const {
    if (Index < 0 || static_cast<uint64_t>(Index) >= bStreams.Index.size()) return nullptr;
    return &bStreams.Index[static_cast<size_t>(Index)];
}

// --- Properties ----------------------------------------------------------------------------------

void TQuavex::SetActiveIndex(int64_t Value) {
    bActiveIndex = Value;
    UpdateScrollBarZoom();
}

void TQuavex::SetSampleAmplitude(float Value) {
    dSampleAmplitude = Value;
    if (TBassStreamItem* item = StreamItem(bActiveIndex)) item->SampleAmplitude = Value;
}

int32_t TQuavex::ScrollBarHeight() const { return ScrollBarSample ? ScrollBarSample->height() : 0; }

void TQuavex::SetScrollBarHeight(int32_t Value) {
    if (ScrollBarSample) ScrollBarSample->setFixedHeight(std::max(0, Value));
}

TColor TQuavex::Panel3DColor() const {
    return PanelSample ? FromQColor(PanelSample->palette().color(QPalette::Window)) : 0;
}

void TQuavex::SetPanel3DColor(TColor Value) {
    if (!PanelSample) return;
    QPalette p = PanelSample->palette();
    p.setColor(QPalette::Window, ToQColor(Value));
    PanelSample->setPalette(p);
}

QPixmap TQuavex::Panel3DPicture() const {
    return PanelSample && PanelSample->FPicture ? PanelSample->FPicture->pixmap() : QPixmap();
}

void TQuavex::SetPanel3DPicture(const QPixmap& Value) {
    if (PanelSample && PanelSample->FPicture) PanelSample->FPicture->setPixmap(Value);
}

bool TQuavex::Panel3DPictureVisible() const {
    return PanelSample && PanelSample->FPicture && !PanelSample->FPicture->isHidden();
}

void TQuavex::SetPanel3DPictureVisible(bool Value) {
    if (PanelSample && PanelSample->FPicture) PanelSample->FPicture->setVisible(Value);
}

}  // namespace quavex
