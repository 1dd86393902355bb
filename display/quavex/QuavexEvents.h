// SPDX-License-Identifier: LGPL-2.1-or-later
// The component's events: the handler types a host assigns to TQuavex's event properties, and the
// mouse buttons they pass. Each event is a function object; an unassigned one is skipped.
#pragma once

#include <cstdint>
#include <functional>

class QObject;

namespace quavex {

// Mouse buttons as the events pass them.
enum TMouseButton : uint8_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

// Events. Sender is the component unless the raising code says otherwise (it may be null).
// Reference parameters may be changed by the handler.
using TQuavexBeforeTagSaveEvent = std::function<void(QObject* Sender, uint32_t Index)>;
using TQuavexAfterTagSaveEvent = std::function<void(QObject* Sender, uint32_t Index, bool Success)>;
using TQuavexOnSelectionEvent = std::function<void(QObject* Sender, uint32_t Index)>;
using TQuavexOnSubsongChangeEvent = std::function<void(QObject* Sender, uint32_t Index, int64_t SubsongNo)>;
using TQuavexOnNeedBASSChannelHandle = std::function<void(QObject* Sender, uint32_t Index, uint32_t Flags)>;
using TQuavexOnNeedSESC = std::function<void(QObject* Sender, uint32_t Index)>;
using TQuavexOnNeedBASSDecodeChannelHandle = std::function<void(QObject* Sender, uint32_t Index, uint32_t& Channel)>;
using TQuavexBeforeD3DRender = std::function<void(QObject* Sender, uint32_t Index)>;
using TQuavexAfterD3DRender = std::function<void(QObject* Sender, uint32_t Index)>;
using TQuavexOnD3DDestroy = std::function<void(QObject* Sender)>;
using TQuavexOnMouse = std::function<void(QObject* Sender, TMouseButton Button, int32_t X, int32_t Y)>;
using TQuavexOnMouseMove = std::function<void(QObject* Sender, int32_t X, int32_t Y)>;
using TQuavexOnMouseWheel = std::function<void(QObject* Sender, int16_t& WheelDelta)>;
using TQuavexPlay = std::function<void(QObject* Sender, uint32_t Index, uint32_t Channel, int64_t Position,
                                       int64_t EndPosition, bool& Handled)>;
using TQuavexOnKeyDown = std::function<void(QObject* Sender, uint16_t& CharCode)>;
using TQuavexOnDblClick = std::function<void(QObject* Sender, int32_t X, int32_t Y)>;
using TQuavexOnPause = std::function<void(QObject* Sender, uint32_t Index, uint32_t Channel, bool& Handled)>;
using TQuavexOnNeedPlaybackPosition = std::function<void(QObject* Sender, uint32_t Index, int64_t& Position)>;
using TQuavexOnStop = std::function<void(QObject* Sender, uint32_t Index, uint32_t Channel, bool& Handled)>;
using TQuavexOnSampleCachingThreadFinished = std::function<void(QObject* Sender, uint32_t Index)>;

}  // namespace quavex
