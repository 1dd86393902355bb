// SPDX-License-Identifier: LGPL-2.1-or-later
#include "playback/PlaybackSync.h"

#include <algorithm>

namespace quavex {

namespace {
// Outcomes kept for a window thread that does not collect (a selection looping without end
// queues one per pass); the newest ones are what counts.
constexpr size_t kQueueLimit = 64;
}  // namespace

SelectionSyncBoard::SelectionSyncBoard(Notify notify) : notify_(std::move(notify)) {}

// The live list is swapped out under the lock, but the synchronisations are removed after it is
// released: removal waits for a running SelectionEnd, which needs mutex_ to finish, so holding it
// here would deadlock. Clearing alive_ first keeps such a late run from notifying.
SelectionSyncBoard::~SelectionSyncBoard() {
    std::vector<std::pair<uint32_t, uint32_t>> live;
    {
        std::lock_guard lock(mutex_);
        alive_ = false;
        live.swap(live_);
    }
    // Removing waits for a procedure running on that channel; channels already freed refuse.
    for (const auto& [channel, sync] : live) audio::ChannelRemoveSync(channel, sync);
}

// Sets the repeat count unconditionally, where Publish keeps a known channel's count. Outcomes
// queued for another channel are dropped.
void SelectionSyncBoard::Arm(int64_t slot, uint32_t channel, int64_t start, int64_t repeats, bool rewind) {
    std::lock_guard lock(mutex_);
    Slot& s = slots_[slot];
    if (s.Channel != channel) s.Queue.clear();
    s.Channel = channel;
    s.Start = start;
    s.Repeats = repeats;
    s.Rewind = rewind;
}

void SelectionSyncBoard::Publish(int64_t slot, uint32_t channel, int64_t start, bool rewind, int64_t repeats) {
    std::lock_guard lock(mutex_);
    auto [it, added] = slots_.try_emplace(slot);
    Slot& s = it->second;
    // Only a new slot or a changed channel takes the caller's count. Otherwise the engine thread
    // may have counted down since the caller read it, and writing it back would add a pass.
    if (added || s.Channel != channel) {
        s.Channel = channel;
        s.Repeats = repeats;
        s.Queue.clear();
    }
    s.Start = start;
    s.Rewind = rewind;
}

void SelectionSyncBoard::Touch(int64_t slot) {
    std::lock_guard lock(mutex_);
    // Outcomes already queued carry the old epoch, so Take discards them instead of letting them
    // overwrite what the window thread does next.
    ++slots_[slot].Epoch;
}

uint32_t SelectionSyncBoard::SetSync(uint32_t channel, int64_t position, audio::SYNCPROC* proc, void* user) {
    const uint32_t sync = audio::ChannelSetSync(channel, audio::AUDIO_SYNC_POS, position, proc, user);
    // 0 means that the engine set nothing, so there is nothing to remove later.
    if (sync != 0) {
        std::lock_guard lock(mutex_);
        live_.emplace_back(channel, sync);
    }
    return sync;
}

// Called from both threads, and without mutex_ held, since it takes the lock itself. The pair is
// forgotten even when the engine refuses the removal.
bool SelectionSyncBoard::RemoveSync(uint32_t channel, uint32_t sync) {
    const bool removed = audio::ChannelRemoveSync(channel, sync);
    std::lock_guard lock(mutex_);
    std::erase(live_, std::make_pair(channel, sync));
    return removed;
}

SelectionSyncBoard::Pending SelectionSyncBoard::Take(int64_t slot, uint32_t channel) {
    Pending pending;
    std::lock_guard lock(mutex_);
    const auto it = slots_.find(slot);
    // Known stays false here, which tells the caller to leave its record alone.
    if (it == slots_.end() || it->second.Channel != channel) return pending;
    Slot& s = it->second;
    pending.Known = true;
    pending.RepeatsLeft = s.Repeats;
    for (const SelectionSyncOutcome& o : s.Queue)
        if (o.Epoch == s.Epoch) pending.Outcomes.push_back(o);
    s.Queue.clear();
    return pending;
}

void SelectionSyncBoard::Requeue(int64_t slot, uint32_t channel, const std::vector<SelectionSyncOutcome>& outcomes) {
    std::lock_guard lock(mutex_);
    const auto it = slots_.find(slot);
    if (it == slots_.end() || it->second.Channel != channel) return;
    auto& queue = it->second.Queue;
    // In front, because anything queued since Take is newer. The outcomes keep their epoch, so a
    // later Touch still voids them.
    queue.insert(queue.begin(), outcomes.begin(), outcomes.end());
}

void SelectionSyncBoard::SelectionEnd(uint32_t sync, uint32_t channel) {
    int64_t slot = -1;
    Slot seen;
    {
        std::lock_guard lock(mutex_);
        for (auto& [index, s] : slots_) {
            if (s.Channel != channel) continue;
            slot = index;
            seen.Start = s.Start;
            seen.Repeats = s.Repeats;
            seen.Rewind = s.Rewind;
            // With 3 repeats the first two ends leave 2 and then 1 and jump back; the third sees 1
            // and finishes, so the selection is heard three times.
            if (s.Repeats > 1) --s.Repeats;
            break;
        }
    }
    if (slot < 0) return;  // not a channel of ours (any more)

    SelectionSyncOutcome outcome;
    outcome.Channel = channel;
    outcome.Sync = sync;
    outcome.RepeatsLeft = seen.Repeats > 1 ? seen.Repeats - 1 : seen.Repeats;
    if (seen.Repeats > 1) {
        // Another pass: the engine goes on mixing from the new position in this same chunk.
        audio::ChannelSetPosition(channel, seen.Start, audio::AUDIO_POS_BYTE);
        if (audio::ChannelIsActive(channel) == audio::AUDIO_ACTIVE_STOPPED) audio::ChannelPlay(channel, false);
        outcome.Jumped = true;
    } else {
        // A selection from byte 0 or 1 is not held at its end: playback runs on.
        if (seen.Start > 1) {
            audio::ChannelPause(channel);
            outcome.Paused = true;
            RemoveSync(channel, sync);
        }
        if (seen.Rewind) audio::ChannelSetPosition(channel, seen.Start, audio::AUDIO_POS_BYTE);
    }
    outcome.Stopped = audio::ChannelIsActive(channel) == audio::AUDIO_ACTIVE_STOPPED;

    // The lock was free during the engine calls, so the slot may have passed to another channel
    // meanwhile; the outcome is then dropped.
    std::lock_guard lock(mutex_);
    const auto it = slots_.find(slot);
    if (it == slots_.end() || it->second.Channel != channel) return;
    // Stamped only now: a Touch from here on voids the outcome, an earlier one does not.
    outcome.Epoch = it->second.Epoch;
    auto& queue = it->second.Queue;
    queue.push_back(outcome);
    if (queue.size() > kQueueLimit) queue.erase(queue.begin(), queue.end() - kQueueLimit);
    // Runs with mutex_ held, so the callback must not call back into the board directly; it has to
    // hand the work on.
    if (alive_ && notify_) notify_();
}

}  // namespace quavex
