// SPDX-License-Identifier: LGPL-2.1-or-later
// What the component shares with its selection-end synchronisation procedure.
#pragma once

#include <QMetaObject>

#include "playback/PlaybackSync.h"
#include "Quavex.h"

namespace quavex {

struct TQuavex::PlaybackShared {
    explicit PlaybackShared(TQuavex* owner)
        : Board([owner] {
              // On the engine thread: the window thread writes the outcome into the record soon.
              QMetaObject::invokeMethod(owner, [owner] { owner->CollectAllSelectionSyncs(); }, Qt::QueuedConnection);
          }) {}
    SelectionSyncBoard Board;
};

}  // namespace quavex
