// SPDX-License-Identifier: LGPL-2.1-or-later
// The waveform-cache worker: decodes one file through the audio backend in a thread of its own
// and reports through three messages handed to a poster (the component posts them as events to
// its message object HWnd). The thread shares no data with the component.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "AudioBackend.h"

namespace quavex {

// Message numbers: the user message base is 1024.
inline constexpr int WM_CACHEPROGRESS = 1025;    // Percent: progress 0 to 100
inline constexpr int WM_CACHEPACKET = 1026;      // Packet: the finished cache, handed over
inline constexpr int WM_CACHETHREADDONE = 1027;  // the thread has ended

// A finished waveform cache on its way from the worker to the component.
struct TSESCPacket {
    int32_t Index = 0;                 // slot the cache belongs to
    audio::TID3v2SampleCache SESC;     // the computed cache
    std::u16string FileName;           // the file it was computed from
};

struct TCacheMessage {
    int Message = 0;                       // WM_CACHEPROGRESS, WM_CACHEPACKET or WM_CACHETHREADDONE
    int32_t Percent = 0;                   // WM_CACHEPROGRESS
    std::unique_ptr<TSESCPacket> Packet;   // WM_CACHEPACKET
    uint64_t Thread = 0;                   // serial number of the sending thread
};

class TSampleCacheThread {
public:
    // Called on the worker thread; must be safe to call from any thread.
    using TPoster = std::function<void(TCacheMessage)>;

    // Prepares the thread (not yet running) for slot Index: Channel is a decoding channel
    // supplied by the host (0: the thread creates its own); it is freed at the end either way.
    TSampleCacheThread(int32_t Index, uint32_t Channel, std::u16string FileName, TPoster WndProcHandle,
                       uint64_t Serial);
    // Asks a running thread to terminate and waits for its end.
    ~TSampleCacheThread();
    TSampleCacheThread(const TSampleCacheThread&) = delete;
    TSampleCacheThread& operator=(const TSampleCacheThread&) = delete;

    void Start();
    // Asks the thread to stop after its current block; it then posts no packet.
    void Terminate() { terminated_.store(true); }
    // Waits until the thread has ended (returns at once when it never started or was joined).
    void WaitFor();
    bool Finished() const { return finished_.load(); }
    uint64_t Serial() const { return serial_; }
    int32_t Index() const { return FIndex; }

private:
    void Execute();
    void ComputeCache();

    std::u16string FFileName;
    uint32_t FChannel;
    TPoster FWndProcHandle;
    int32_t FIndex;
    std::unique_ptr<TSESCPacket> FSESCPacket;
    uint64_t serial_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

}  // namespace quavex
