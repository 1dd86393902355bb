// SPDX-License-Identifier: LGPL-2.1-or-later
// The selection-end synchronisation and the window thread share a stream slot through this board.
//
// The audio engine runs the synchronisation procedure on its own thread at mix time, between two
// chunks of the channel: it has to jump back or pause right there, so that not one sample past
// the selection end is played. The slot's record, on the other hand, is read and written all over
// the component (pointer handlers, rendering, the exported functions) on the window thread only.
// So the record stays a window-thread object and the board is the one place both threads meet,
// under its own lock:
//   - the window thread publishes what the procedure needs (the channel, the selection start, the
//     rewind setting) whenever it changes it, and arms a selection playback (the repeat count);
//   - the procedure keeps the repeat count here, does its audio work (set position, pause, remove
//     itself) and queues what it did as an outcome, then asks the window thread to collect it;
//   - the window thread takes the outcomes before every playback operation and on every frame and
//     writes them into the record. An outcome counts only when it is still true: the
//     synchronisation that fired is still the slot's, no playback operation of the window thread
//     was begun after it was queued, and the channel is still in the state it reports.
// No audio call is made while the board's lock is held, on either thread, so the engine's channel
// lock (held around the procedure) and the board's lock are never taken in opposite orders.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "AudioBackend.h"

namespace quavex {

// What one run of the procedure did.
struct SelectionSyncOutcome {
    uint32_t Channel = 0;
    uint32_t Sync = 0;       // the synchronisation that fired
    uint64_t Epoch = 0;      // the slot's epoch when it was queued
    int64_t RepeatsLeft = 0; // passes still to play after this run
    bool Jumped = false;     // playback went back to the selection start for another pass
    bool Paused = false;     // the last pass ended: the channel was paused and the sync removed
    bool Stopped = false;    // the library reported the channel stopped afterwards
};

class SelectionSyncBoard {
public:
    // Called on the engine thread after an outcome was queued (and never after destruction has
    // begun): the owner schedules a collection on the window thread.
    using Notify = std::function<void()>;

    explicit SelectionSyncBoard(Notify notify = {});
    // Stops notifying, then removes every synchronisation set through the board; a procedure
    // running at that moment is waited for by the engine, so none runs afterwards.
    ~SelectionSyncBoard();
    SelectionSyncBoard(const SelectionSyncBoard&) = delete;
    SelectionSyncBoard& operator=(const SelectionSyncBoard&) = delete;

    // --- Window thread ---
    // A selection playback begins: repeats passes of the selection from start on channel.
    void Arm(int64_t slot, uint32_t channel, int64_t start, int64_t repeats, bool rewind);
    // The selection start or the rewind setting may have changed. A slot the board does not know
    // yet for channel takes repeats as its count; a known one keeps the count it has.
    void Publish(int64_t slot, uint32_t channel, int64_t start, bool rewind, int64_t repeats);
    // A playback operation of the window thread begins on the slot: outcomes queued before it are
    // superseded by it.
    void Touch(int64_t slot);
    // Sets and removes the procedure on a channel, keeping account of what is set so that the
    // destructor can remove it.
    uint32_t SetSync(uint32_t channel, int64_t position, audio::SYNCPROC* proc, void* user);
    bool RemoveSync(uint32_t channel, uint32_t sync);

    struct Pending {
        bool Known = false;        // the board holds the slot for that channel
        int64_t RepeatsLeft = 0;   // the current count
        std::vector<SelectionSyncOutcome> Outcomes;  // queued since the last take, still current
    };
    // Takes the slot's queued outcomes for channel; those older than the last Touch are dropped.
    Pending Take(int64_t slot, uint32_t channel);
    // Puts taken outcomes back in front of the queue, for one whose effect the engine has not
    // reached yet (a pause made where decoding ran ahead of the output takes effect when the
    // output gets there); a later Touch supersedes them as usual.
    void Requeue(int64_t slot, uint32_t channel, const std::vector<SelectionSyncOutcome>& outcomes);

    // --- Engine thread ---
    // The procedure's work for the synchronisation sync on channel.
    void SelectionEnd(uint32_t sync, uint32_t channel);

private:
    struct Slot {
        uint32_t Channel = 0;
        int64_t Start = 0;
        int64_t Repeats = 0;
        bool Rewind = false;
        uint64_t Epoch = 0;
        std::vector<SelectionSyncOutcome> Queue;
    };

    std::mutex mutex_;
    Notify notify_;
    bool alive_ = true;
    std::map<int64_t, Slot> slots_;
    std::vector<std::pair<uint32_t, uint32_t>> live_;  // (channel, sync) set and not removed
};

}  // namespace quavex
