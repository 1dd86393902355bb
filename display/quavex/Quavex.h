// SPDX-License-Identifier: LGPL-2.1-or-later
// The waveform display component: a Qt Widgets control that shows one of its stream slots as a
// 3D waveform, with a scroll bar below, and plays, selects, zooms, exports and divides it.
//
// Naming: display settings are private fields with a `d` prefix, behaviour and state fields a
// `b` prefix, events and objects an `F` prefix. Each published property is a getter named after
// the property (`SampleResolution()`) and a setter `SetName` (`SetSampleResolution(...)`); a
// property that stands for a field reads and writes that field directly.
//
// Threads: everything runs on the thread that created the component (the GUI thread), except the
// waveform-cache worker (which only posts events to `HWnd`) and the audio engine's synchronisation
// procedures (Playback).
//
// The event handler types are in QuavexEvents.h, the message boxes and their hook in
// QuavexDialogs.h; both come with this header.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QFrame>
#include <QLabel>
#include <QObject>
#include <QPixmap>
#include <QScrollBar>
#include <QString>
#include <QWidget>

#include "QuavexDialogs.h"
#include "QuavexEvents.h"
#include "SubsongSeeks.h"
#include "Tagmoor.h"
#include "Tagwell.h"
#include "render/Matrix.h"

class QEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QResizeEvent;

namespace quavex::render {
class RenderSystem;
class Device;
class VertexBuffer;
class SurfaceWindow;
}  // namespace quavex::render

namespace quavex {

class TQuavex;
class TSampleCacheThread;
struct TSESCPacket;

// A colour laid out 0x00BBGGRR (red in the low byte).
using TColor = int32_t;
// The waveform cache: two bytes (first channel, second channel) per block of 512 sample frames.
using TID3v2SampleCache = quavex::toolkit::TID3v2SampleCache;

enum TPlayListStatus : uint8_t { plStoped = 0, plPlaying = 1, plPaused = 2, plRecording = 3 };
enum TSampleDisplayType : uint8_t { sdLines = 0, sdRectangles = 1 };
enum TD3DVertexProcessingMode : uint8_t { vpSoftware = 0, vpHardware = 1, vpMixed = 2 };

// One stream slot. All fields public; a slot whose Name is empty and whose Channel is 0 is free.
struct TBassStreamItem {
    std::u16string Name;             // file name as given to StreamOpen
    bool Opened = false;
    bool Selected = false;
    uint32_t Channel = 0;            // playback channel of the audio backend, 0 for none
    int32_t ChannelVol = 0;          // playback volume in percent
    uint32_t SyncEnd = 0;
    uint32_t SyncFade = 0;
    uint32_t SyncSelEnd = 0;         // selection-end synchronisation on Channel
    int64_t Length = 0;              // bytes
    int64_t PlayTime = 0;            // milliseconds
    TPlayListStatus Playing = plStoped;
    bool PlayingSelection = false;
    TID3v2SampleCache SampleCache;
    double Zoom = 0.0;               // 1.0 shows the whole stream (0.0 in a slot never opened)
    int32_t Gfx_Pos = 0;             // 300 plus the scroll bar position
    int64_t SelectionStart = 0;
    int64_t SelectionEnd = 0;
    int64_t SelectionRepeatCount = 0;
    std::unique_ptr<tagwell::TID3v1Tag> ID3v1Tag;
    std::unique_ptr<tagwell::TID3v2Tag> ID3v2Tag;
    bool ID3v2TagNeedsUnsynchronisation = false;
    std::unique_ptr<TSubsongSeeks> Subsongs;
    std::shared_ptr<render::Device> g_pd3dDevice;
    std::shared_ptr<render::VertexBuffer> VertexBuffer_Coords;
    // The waveform at the detail the current view shows (not every bar or line of it: an hour
    // holds far more than a panel has pixels), in the whole waveform's x units, to be drawn under
    // the world transform of the frame as VertexCount_Sample primitives, lines (sdLines) or
    // triangles (sdRectangles). InitD3D fills it for the view it opens with; each frame makes it
    // again when the view changed. While the start-up turn draws narrow bars as one textured
    // plane, it keeps the vertices (and the count) it last held.
    std::shared_ptr<render::VertexBuffer> VertexBuffer_Sample;
    std::shared_ptr<render::VertexBuffer> VertexBuffer_FFT;
    std::shared_ptr<render::VertexBuffer> VertexBuffer_Cursor;
    std::shared_ptr<render::VertexBuffer> VertexBuffer_SelectionBack;
    std::shared_ptr<render::VertexBuffer> VertexBuffer_Selection;
    std::shared_ptr<render::VertexBuffer> VertexBuffer_Subsongs;
    std::shared_ptr<render::VertexBuffer> VertexBuffer_User;
    int32_t VertexCount_Sample = 0;  // primitives in VertexBuffer_Sample (0: no waveform drawn)
    // Primitives of the whole waveform (two per x unit, lines or triangles): it spans x 0 to
    // VertexCount_Waveform / 2, which the world transform, the selection and the cursor count on.
    int32_t VertexCount_Waveform = 0;
    int32_t VertexCount_Coords = 0;
    int32_t VertexCount_Subsongs = 0;
    int32_t VertexCount_User = 0;
    D3DMATRIX WorldMatrix = MatrixIdentity();
    D3DMATRIX SampleRotationMatrix = MatrixIdentity();
    float SampleAmplitude = 0.0f;
    bool StartupAnim = false;
    float StartupAnimAngle = 0.0f;
    bool Rendering = false;
    uint32_t User = 0;
    uint32_t BASSFlags = 0;          // flags given to StreamOpen
};

// The stream list: a fixed array of slots, sized once by the constructor.
struct TBassStreams {
    int64_t Items = 0;                   // slots opened and not yet closed
    std::vector<TBassStreamItem> Index;  // the slots, by slot number
};

// The panel's picture: stretched over the whole panel, shown while no scene is drawn.
class TSamplePicture : public QLabel {
    Q_OBJECT
public:
    TSamplePicture(TQuavex* Component, QWidget* Parent);
    TQuavex* Component() const { return component_; }

    // --- Pointer, wheel and keys --- (forwarded to the component's events)
protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    TQuavex* component_;
};

// The drawing panel: the scene's surface lives in it, and it takes the pointer.
class TPanelSample : public QWidget {
    Q_OBJECT
public:
    TPanelSample(TQuavex* Component, QWidget* Parent);
    ~TPanelSample() override;
    TQuavex* Component() const { return component_; }

    // Pointer state.
    bool dMovingSeek = false;
    bool dMovingSelection = false;
    bool dMouseButtonLeft = false;
    bool dMouseButtonRight = false;
    bool dMouseButtonMiddle = false;
    bool dEditedSubsong = false;
    TSamplePicture* FPicture = nullptr;  // owned through Qt parenthood
    QString Caption;                     // credit line, covered by the picture or the scene

protected:
    void resizeEvent(QResizeEvent* event) override;  // calls the component's PanelResize

    // --- Pointer, wheel and keys ---
protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Keys reaching the panel (the scene's surface may hold the platform's focus) go to the
    // scroll bar, which takes the keys while the pointer is over the panel.
    void keyPressEvent(QKeyEvent* event) override;

private:
    TQuavex* component_;
};

// The horizontal scroll bar along the bottom edge.
class TSampleScrollBar : public QScrollBar {
    Q_OBJECT
public:
    TSampleScrollBar(TQuavex* Component, QWidget* Parent);
    TQuavex* Component() const { return component_; }

    // While non-zero, ScrollBarChange does not copy the position into Gfx_Pos.
    int Tag = 0;

    // The arrows and arrow keys move by SmallChange columns, a click in the groove and the page
    // keys by LargeChange (Qt's page step is the thumb's size: a whole view).
    static constexpr int SmallChange = 1;
    static constexpr int LargeChange = 10;

    // The range is the whole waveform's width in columns (600 times the zoom) and the page the
    // visible part of it. Qt's own maximum is the last place a page can start at, so that the
    // thumb covers the visible share of the groove: all of it when nothing is zoomed.
    int maximum() const { return length_; }
    void setMaximum(int Length);
    void setPageStep(int Page);

    // --- Pointer, wheel and keys ---
protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void applyRange();
    void TakePageAction(int Action);

    TQuavex* component_;
    int length_ = 0;
};

// --- The component -----------------------------------------------------------------------------

class TQuavex : public QFrame {
    Q_OBJECT
public:
    explicit TQuavex(QWidget* AOwner = nullptr);
    ~TQuavex() override;
    // True from the start of the destructor: a host handler raised while the component goes
    // (OnD3DDestroy) may ask to free it, which must then not delete it a second time.
    bool Destroying() const { return FDestroying; }
    TQuavex(const TQuavex&) = delete;
    TQuavex& operator=(const TQuavex&) = delete;

    // Public fields.
    TPanelSample* PanelSample = nullptr;          // owned through Qt parenthood
    TSampleScrollBar* ScrollBarSample = nullptr;  // owned through Qt parenthood
    std::shared_ptr<render::RenderSystem> g_pD3D; // shared by all slots; none until the first InitD3D
    std::unique_ptr<QObject> HWnd;                // receives the cache thread's events 1025 to 1027

    // The slot Index, or null when Index is outside the stream list.
    TBassStreamItem* StreamItem(int64_t Index);
    const TBassStreamItem* StreamItem(int64_t Index) const;

    // Stream slots.
    bool StreamOpen(const std::u16string& FileName, uint32_t Index, uint32_t BASSFlags);
    void StreamClose(uint32_t Index);
    int32_t FindStream(const std::u16string& FileName) const;

    // Waveform cache.
    void CancelThreadSampleCaching();
    void CacheSample(int64_t Index, bool Force);
    bool ID3v2_SetSESC(int64_t Index, bool Force);

    // Scene.
    bool InitD3D(int32_t Index);
    void D3DFree(bool Force);
    void Render();
    void Clear();

    // View and pointer.
    void Zoom();
    void ShowAll();
    void SelectAll();
    int64_t PanelMousePos2Bytes(uint32_t Position);
    void ShowLogo();

    // Playback.
    bool PlayStream(int64_t Index, int64_t StartPos, int64_t EndPos, bool FadeIn);
    bool StopStream(int64_t Index);
    bool PauseStream(int64_t Index);
    void PlaySelection();

    // WAV export.
    bool StreamSaveWAV(int64_t Index, const std::u16string& OutFileName, int64_t StartPos, int64_t EndPos);
    bool StreamSaveWAV32(int64_t Index, const std::u16string& OutFileName, int64_t StartPos, int64_t EndPos);

    // Subsongs and cue sheets.
    bool StreamLoadSubsongs(int64_t Index);
    bool StreamLoadSubtracks(const std::u16string& FileName, tagwell::TID3v2Tag& Tag, TSubsongSeeks& Subsongs);
    std::u16string StreamLoadCUE(int64_t Index, TStringList& Titles, TStringList& Artists, TStringList& Seeks,
                                 TStringList& Albums);
    bool ID3v2_SaveSubsongs(int64_t Index, tagwell::TID3v2Tag& Tag, const TStringList& Titles,
                            const TStringList& Artists, const TStringList& Seeks, const TStringList& Albums);
    bool StreamSaveCUE(int64_t Index, const std::u16string& FileName);

    // Message box of the component: shown through ShowDialog, parented to the host window.
    // With HonourSuppressErrors, nothing is shown while SuppressErrors is on (the result is then
    // mrNone).
    int MessageDlg(const std::u16string& Text, TDialogKind Kind, int Buttons, bool HonourSuppressErrors = true);

    // --- Properties (getter named after the property, setter SetName) ---
    TBassStreams& Streams() { return bStreams; }
    const TBassStreams& Streams() const { return bStreams; }
    void SetStreams(TBassStreams Value) { bStreams = std::move(Value); }
    bool Cancel() const { return bCancel.load(); }
    void SetCancel(bool Value) { bCancel.store(Value); }
    int64_t SampleResolution() const { return dSampleResolution; }
    void SetSampleResolution(int64_t Value) { dSampleResolution = Value; }
    TColor SampleUpColor() const { return dUpColor; }
    void SetSampleUpColor(TColor Value) { dUpColor = Value; }
    TColor SampleDownColor() const { return dDownColor; }
    void SetSampleDownColor(TColor Value) { dDownColor = Value; }
    TColor SampleFFTTopColor() const { return dFFTTopColor; }
    void SetSampleFFTTopColor(TColor Value) { dFFTTopColor = Value; }
    TColor SampleFFTBottomColor() const { return dFFTBottomColor; }
    void SetSampleFFTBottomColor(TColor Value) { dFFTBottomColor = Value; }
    TColor SampleBackColor() const { return dBackColor; }
    void SetSampleBackColor(TColor Value) { dBackColor = Value; }
    TSampleDisplayType SampleDisplayType() const { return dSampleLines; }
    void SetSampleDisplayType(TSampleDisplayType Value) { dSampleLines = Value; }
    bool SampleAnim() const { return dSampleAnim; }
    void SetSampleAnim(bool Value) { dSampleAnim = Value; }
    bool SampleFFT() const { return dSampleFFT; }
    void SetSampleFFT(bool Value) { dSampleFFT = Value; }
    bool SampleScroll() const { return bScroll; }
    void SetSampleScroll(bool Value) { bScroll = Value; }
    int64_t BaseStreamCount() const { return bBaseStreamCount; }
    void SetBaseStreamCount(int64_t Value) { bBaseStreamCount = Value; }
    int64_t ActiveIndex() const { return bActiveIndex; }
    void SetActiveIndex(int64_t Value);  // also fits the scroll bar to that stream's Zoom
    int64_t SelectionRepeat() const { return bSelectionRepeat; }
    void SetSelectionRepeat(int64_t Value) { bSelectionRepeat = Value; }
    bool SelectionRewind() const { return bRewind; }
    void SetSelectionRewind(bool Value) { bRewind = Value; }
    bool WriteSESC() const { return bWriteSESC; }
    void SetWriteSESC(bool Value) { bWriteSESC = Value; }
    bool AlwaysWriteSESC() const { return bAlwaysWriteSESC; }
    void SetAlwaysWriteSESC(bool Value) { bAlwaysWriteSESC = Value; }
    bool WriteSubsongs() const { return bWriteSubsongs; }
    void SetWriteSubsongs(bool Value) { bWriteSubsongs = Value; }
    int32_t ScrollBarHeight() const;
    void SetScrollBarHeight(int32_t Value);
    float SampleAmplitude() const { return dSampleAmplitude; }
    void SetSampleAmplitude(float Value);  // also the active slot's SampleAmplitude
    int32_t Progress() const { return bProgress.load(); }
    bool AutoReInit() const { return dAutoReInit; }
    void SetAutoReInit(bool Value) { dAutoReInit = Value; }
    bool ShowSubsongs() const { return dShowSubsongs; }
    void SetShowSubsongs(bool Value) { dShowSubsongs = Value; }
    bool SuppressErrors() const { return bSuppressErrors; }
    void SetSuppressErrors(bool Value) { bSuppressErrors = Value; }
    bool FollowCursor() const { return bFollowCursor; }
    void SetFollowCursor(bool Value) { bFollowCursor = Value; }
    TColor Panel3DColor() const;
    void SetPanel3DColor(TColor Value);
    QPixmap Panel3DPicture() const;
    void SetPanel3DPicture(const QPixmap& Value);
    bool Panel3DPictureVisible() const;
    void SetPanel3DPictureVisible(bool Value);
    bool UpdateSelectionPlayOnMove() const { return bUpdateSelectionPlayOnMove; }
    void SetUpdateSelectionPlayOnMove(bool Value) { bUpdateSelectionPlayOnMove = Value; }
    bool CacheSampleInSeparateThread() const { return bCacheSampleInThread; }
    void SetCacheSampleInSeparateThread(bool Value) { bCacheSampleInThread = Value; }
    bool AllowSelect() const { return dAllowSelect; }
    void SetAllowSelect(bool Value) { dAllowSelect = Value; }
    bool AllowQuickPlay() const { return dAllowQuickPlay; }
    void SetAllowQuickPlay(bool Value) { dAllowQuickPlay = Value; }
    bool AllowWheelZoom() const { return dAllowWheelZoom; }
    void SetAllowWheelZoom(bool Value) { dAllowWheelZoom = Value; }
    TD3DVertexProcessingMode D3DVertexProcessingMode() const { return dVertexProcessingMode; }
    void SetD3DVertexProcessingMode(TD3DVertexProcessingMode Value) { dVertexProcessingMode = Value; }
    bool ShowCursor() const { return dShowCursor; }
    void SetShowCursor(bool Value) { dShowCursor = Value; }
    bool AllowAmplitudeChangeWithKey() const { return dAllowAmplitudeChangeWithKey; }
    void SetAllowAmplitudeChangeWithKey(bool Value) { dAllowAmplitudeChangeWithKey = Value; }
    bool SolidCursor() const { return dSolidCursor; }
    void SetSolidCursor(bool Value) { dSolidCursor = Value; }
    bool Antialiasing() const { return FAntialiasing; }
    void SetAntialiasing(bool Value) { FAntialiasing = Value; }
    bool ShowSelection() const { return FShowSelection; }
    void SetShowSelection(bool Value) { FShowSelection = Value; }

    // Event properties.
    const TQuavexBeforeTagSaveEvent& BeforeTagSave() const { return FBeforeTagSave; }
    void SetBeforeTagSave(TQuavexBeforeTagSaveEvent Value) { FBeforeTagSave = std::move(Value); }
    const TQuavexAfterTagSaveEvent& AfterTagSave() const { return FAfterTagSave; }
    void SetAfterTagSave(TQuavexAfterTagSaveEvent Value) { FAfterTagSave = std::move(Value); }
    const TQuavexOnSelectionEvent& OnSelection() const { return FOnSelection; }
    void SetOnSelection(TQuavexOnSelectionEvent Value) { FOnSelection = std::move(Value); }
    const TQuavexOnSubsongChangeEvent& OnSubsongChange() const { return FOnSubsongChange; }
    void SetOnSubsongChange(TQuavexOnSubsongChangeEvent Value) { FOnSubsongChange = std::move(Value); }
    const TQuavexOnNeedBASSChannelHandle& OnNeedBASSChannelHandle() const { return FOnNeedBASSChannelHandle; }
    void SetOnNeedBASSChannelHandle(TQuavexOnNeedBASSChannelHandle Value) { FOnNeedBASSChannelHandle = std::move(Value); }
    const TQuavexOnNeedSESC& OnNeedSESC() const { return FOnNeedSESC; }
    void SetOnNeedSESC(TQuavexOnNeedSESC Value) { FOnNeedSESC = std::move(Value); }
    const TQuavexOnNeedBASSDecodeChannelHandle& OnNeedBASSDecodeChannelHandle() const {
        return FOnNeedBASSDecodeChannelHandle;
    }
    void SetOnNeedBASSDecodeChannelHandle(TQuavexOnNeedBASSDecodeChannelHandle Value) {
        FOnNeedBASSDecodeChannelHandle = std::move(Value);
    }
    const TQuavexBeforeD3DRender& BeforeD3DRender() const { return FBeforeD3DRender; }
    void SetBeforeD3DRender(TQuavexBeforeD3DRender Value) { FBeforeD3DRender = std::move(Value); }
    const TQuavexAfterD3DRender& AfterD3DRender() const { return FAfterD3DRender; }
    void SetAfterD3DRender(TQuavexAfterD3DRender Value) { FAfterD3DRender = std::move(Value); }
    const TQuavexOnD3DDestroy& OnD3DDestroy() const { return FOnD3DDestroy; }
    void SetOnD3DDestroy(TQuavexOnD3DDestroy Value) { FOnD3DDestroy = std::move(Value); }
    const TQuavexOnMouse& OnMouseDown() const { return FOnMouseDown; }
    void SetOnMouseDown(TQuavexOnMouse Value) { FOnMouseDown = std::move(Value); }
    const TQuavexOnMouse& OnMouseUp() const { return FOnMouseUp; }
    void SetOnMouseUp(TQuavexOnMouse Value) { FOnMouseUp = std::move(Value); }
    const TQuavexOnMouseMove& OnMouseMove() const { return FOnMouseMove; }
    void SetOnMouseMove(TQuavexOnMouseMove Value) { FOnMouseMove = std::move(Value); }
    const TQuavexOnMouseWheel& OnMouseWheel() const { return FOnMouseWheel; }
    void SetOnMouseWheel(TQuavexOnMouseWheel Value) { FOnMouseWheel = std::move(Value); }
    const TQuavexPlay& OnPlay() const { return FOnPlay; }
    void SetOnPlay(TQuavexPlay Value) { FOnPlay = std::move(Value); }
    const TQuavexOnKeyDown& OnKeyDown() const { return FOnKeyDown; }
    void SetOnKeyDown(TQuavexOnKeyDown Value) { FOnKeyDown = std::move(Value); }
    const TQuavexOnDblClick& OnDblClick() const { return FOnDblClick; }
    void SetOnDblClick(TQuavexOnDblClick Value) { FOnDblClick = std::move(Value); }
    const TQuavexOnPause& OnPause() const { return FOnPause; }
    void SetOnPause(TQuavexOnPause Value) { FOnPause = std::move(Value); }
    const TQuavexOnNeedPlaybackPosition& OnNeedPlaybackPosition() const { return FOnNeedPlaybackPosition; }
    void SetOnNeedPlaybackPosition(TQuavexOnNeedPlaybackPosition Value) { FOnNeedPlaybackPosition = std::move(Value); }
    const TQuavexOnStop& OnStop() const { return FOnStop; }
    void SetOnStop(TQuavexOnStop Value) { FOnStop = std::move(Value); }
    const TQuavexOnSampleCachingThreadFinished& OnSampleCachingThreadFinished() const {
        return EOnSampleCachingThreadFinished;
    }
    void SetOnSampleCachingThreadFinished(TQuavexOnSampleCachingThreadFinished Value) {
        EOnSampleCachingThreadFinished = std::move(Value);
    }

private:
    // Fields, in the order of the component's field table.
    std::vector<uint8_t> p_Vertexes;  // scratch block of the spectrum builder
    TBassStreams bStreams;
    int64_t dSampleResolution = 300000;
    TColor dBackColor = 0;
    TColor dUpColor = 0x00BB00;
    TColor dDownColor = 0xBB0000;
    TColor dFFTTopColor = 0x0000FF;
    TColor dFFTBottomColor = 0x00FFFF;
    TSampleDisplayType dSampleLines = sdRectangles;
    bool dSampleAnim = true;
    bool dSampleFFT = true;
    int64_t bBaseStreamCount = 1;
    int64_t bActiveIndex = -1;
    int64_t dActiveFrame = -1;
    int64_t bSelectionRepeat = 3;
    bool bRewind = false;
    bool bWriteSESC = false;
    bool bAlwaysWriteSESC = false;
    bool bWriteSubsongs = false;
    TQuavexBeforeTagSaveEvent FBeforeTagSave;
    TQuavexAfterTagSaveEvent FAfterTagSave;
    std::atomic<bool> bCancel{false};  // atomic: polled by long loops while host code sets it
    float dSampleAmplitude = 1.0f;
    std::atomic<int32_t> bProgress{0};
    bool bScroll = false;
    TQuavexOnSelectionEvent FOnSelection;
    TQuavexOnSubsongChangeEvent FOnSubsongChange;
    TQuavexOnNeedBASSChannelHandle FOnNeedBASSChannelHandle;
    TQuavexOnNeedSESC FOnNeedSESC;
    TQuavexOnNeedBASSDecodeChannelHandle FOnNeedBASSDecodeChannelHandle;
    TQuavexBeforeD3DRender FBeforeD3DRender;
    TQuavexAfterD3DRender FAfterD3DRender;
    TQuavexOnD3DDestroy FOnD3DDestroy;
    TQuavexOnMouse FOnMouseDown;
    TQuavexOnMouse FOnMouseUp;
    TQuavexOnMouseMove FOnMouseMove;
    TQuavexOnMouseWheel FOnMouseWheel;
    TQuavexPlay FOnPlay;
    TQuavexOnKeyDown FOnKeyDown;
    bool dAutoReInit = true;
    bool dShowSubsongs = true;
    bool bSuppressErrors = false;
    bool bFollowCursor = false;
    bool bUpdateSelectionPlayOnMove = true;
    std::unique_ptr<TSampleCacheThread> FSampleCacheThread;
    bool bCacheSampleInThread = true;
    bool dAllowSelect = true;
    bool dAllowQuickPlay = true;
    bool dAllowWheelZoom = true;
    TD3DVertexProcessingMode dVertexProcessingMode = vpHardware;
    TQuavexOnDblClick FOnDblClick;
    bool dShowCursor = true;
    bool dAllowAmplitudeChangeWithKey = false;
    bool dSolidCursor = false;
    bool FAntialiasing = false;
    bool FActive = false;  // a device has been created at least once
    TQuavexOnPause FOnPause;
    TQuavexOnNeedPlaybackPosition FOnNeedPlaybackPosition;
    TQuavexOnStop FOnStop;
    bool FShowSelection = true;
    TQuavexOnSampleCachingThreadFinished EOnSampleCachingThreadFinished;

    // --- Component: stream slots and the waveform cache ---
    friend class TPanelSample;
    friend class TSampleScrollBar;
    friend class TSamplePicture;
    // The tests' one way to the private state (defined by the display tests).
    friend struct TQuavexTestAccess;
    void OpenPlaybackChannel(int64_t Index, uint32_t Flags);
    void PanelResize();
    bool ID3v2_GetSESC(int64_t Index);
    void StartCacheThread(int64_t Index, bool Force);
    void ComputeCacheDirect(int64_t Index, bool Force);
    bool CacheWndProc(QEvent* Message);  // true when the event was one of the cache thread's
    // Each opening and each closing of a slot gets a new number, so that code that ran host
    // handlers meanwhile can tell whether the slot still holds the stream it worked for.
    uint64_t SlotOpening(int64_t Index) const;
    uint64_t NextSlotOpening(int64_t Index);
    std::vector<uint64_t> slotOpenings_;  // by slot number; 0: never opened
    uint64_t lastSlotOpening_ = 0;
    bool FDestroying = false;
    bool FReleasingD3D = false;  // D3DFree is raising OnD3DDestroy
    void TakeSESCPacket(std::unique_ptr<TSESCPacket> Packet);
    uint64_t cacheThreadSerial_ = 0;     // numbers the cache threads; messages carry it

    // --- Scene ---
    int32_t BuildCoordsBuffer(int64_t Index);
    int32_t BuildCursorBuffer(int64_t Index, float X);
    int32_t BuildSampleLinesBuffer(int64_t Index);
    int32_t BuildSampleRectanglesBuffer(int64_t Index);
    // What both waveform builders do: the slot's shape laid out anew from the cache as lines or
    // bars, the drawn detail released; gives the shape's primitives (0 without a device or with
    // fewer than two cache bytes).
    int32_t BuildSampleShape(int64_t Index, TSampleDisplayType As);
    int32_t BuildSelectionBuffers(int64_t Index, float StartX, float EndX);
    int32_t BuildSubsongsBuffer(int64_t Index, int64_t ActiveFrame);
    int32_t BuildFFTBuffer(int64_t Index);
    void SetWorldTransform(int64_t Index);
    void SetCameraTransforms(int64_t Index);
    void SetFFTTransform(int64_t Index);
    bool RenderFrame(int64_t Index);
    // The parts of a frame, in their drawing order: the base line, subsong markers and waveform
    // (kept as a picture while none of them changes), the selection band, the cursor and the
    // spectrum. Each part runs guarded: a part that fails does not stop the frame.
    void DrawSceneBase(int64_t Index, TBassStreamItem& Item, render::Device& Device, uint32_t Background);
    void DrawSelection(TBassStreamItem& Item, render::Device& Device);
    void DrawCursor(TBassStreamItem& Item, render::Device& Device);
    void DrawSpectrum(int64_t Index, TBassStreamItem& Item, render::Device& Device);
    // Fills VertexBuffer_Sample with the waveform at the detail of the world transform World and
    // the device's view and projection, unless it already holds that, and sets
    // VertexCount_Sample; gives the number of primitives to draw.
    int32_t BuildSampleDetail(int64_t Index, const D3DMATRIX& World);
    // The world transform without the start-up turn, and the one the slot's next frame draws with.
    D3DMATRIX FlatWorld(const TBassStreamItem& Item) const;
    D3DMATRIX OpeningWorld(int64_t Index) const;
public:
    // The opaque vertex colour 0xFFRRGGBB of a TColor 0x00BBGGRR.
    static uint32_t ColorToD3D(TColor Color);
    // The drawing surface inside PanelSample, made with the first device; null before.
    render::SurfaceWindow* SceneSurface() const { return FSceneSurface; }
private:
    // Makes the drawing surface (a window container over the whole of PanelSample, shown while
    // the panel's picture is hidden) when it does not exist yet.
    void EnsureSceneSurface();
    // Shows the surface when the picture is hidden, and the other way round.
    void SyncSceneSurface();
    render::SurfaceWindow* FSceneSurface = nullptr;  // owned by its container
    QWidget* FSceneContainer = nullptr;              // owned by PanelSample
    // Per slot: the waveform's full shape as the last InitD3D built it (with the display type it
    // was built with, drawn until the next InitD3D) and the view its drawn detail was made for.
    struct SampleGeometry;
    static void FreeSampleGeometry(SampleGeometry* Geometry);
    std::unique_ptr<SampleGeometry, void (*)(SampleGeometry*)> sampleGeometry_{nullptr, &FreeSampleGeometry};
    SampleGeometry& Geometry();
    // Draws every bar or line of the waveform instead of those the view can show (to compare the
    // two pictures).
    bool FWholeWaveform = false;

    // --- Pointer, wheel and keys ---
    void PanelMouseDown(uint8_t Button, int32_t X, int32_t Y);
    void PanelMouseMove(int32_t X, int32_t Y);
    void UpdateSelection(bool FireEvent);
    void UpdateScrollBarZoom();
    void ScrollBarChange(QObject* Sender);
protected:
    void wheelEvent(QWheelEvent* event) override;
private:
    // The byte position under panel column X (a signed column: the pointer may be left of the
    // panel while a button is held), clamped to 0 ... Length; runs the marker test.
    int64_t MapPanelColumn(int64_t X);
    // Wheel zoom by one notch in the direction of WheelDelta.
    void WheelZoom(int16_t WheelDelta);
    // The Sender of events raised from the panel's and scroll bar's own handlers: the parent
    // widget, none in a foreign native window.
    QObject* ParentSender() const;
    // Handlers of the child controls (called by their Qt event overrides).
    void PanelMouseMoveEvent(QMouseEvent* event);
    void PanelMousePressEvent(QMouseEvent* event);
    void PanelMouseReleaseEvent(QMouseEvent* event);
    void PanelMouseDoubleClickEvent(QMouseEvent* event);
    void PanelWheelEvent(QWheelEvent* event);
    void PanelLeaveEvent();
    // Key handling of the scroll bar; false when the key must not reach the scroll bar's own
    // handling, else Code is the key (as the host left it) to hand on.
    bool ScrollBarKeyDown(QKeyEvent* event, uint16_t& Code);
    void ScrollBarWheel(QWheelEvent* event);
    // Moves the selection-end synchronisation to the current SelectionEnd.
    void MoveSelectionEndSync(int64_t Index);
    // The panel's pointer shape, also over the scene's surface inside it.
    void SetPanelCursor(Qt::CursorShape Shape);

    // --- Playback ---
    void PlayFrom(int64_t StartPos, bool FromPosition);
    static void SelectionEndSync(uint32_t Handle, uint32_t Channel, uint32_t Data, void* User);
    void UpdatePlaybackCursor(int64_t Index);
    // What the synchronisation procedure shares with the window thread (see PlaybackSync.h);
    // made on first use, so the procedure never sees it change.
    struct PlaybackShared;
    static void FreePlaybackShared(PlaybackShared* Shared);
    std::unique_ptr<PlaybackShared, void (*)(PlaybackShared*)> playbackShared_{nullptr, &FreePlaybackShared};
    PlaybackShared& Playback();
    // Writes what the synchronisation procedure did into slot Index's record and hands it the
    // slot's current selection start; run before every playback operation and on every frame.
    void CollectSelectionSync(int64_t Index);
    void CollectAllSelectionSyncs();
    // A playback operation of the window thread begins on slot Index.
    void TouchPlayback(int64_t Index);

    // --- WAV export ---
    // Both variants: the export's own decode channel asks for float samples when FloatSamples is set.
    bool SaveWAV(int64_t Index, const std::u16string& OutFileName, int64_t StartPos, int64_t EndPos,
                 bool FloatSamples);

    // --- Subsongs ---
};

}  // namespace quavex
