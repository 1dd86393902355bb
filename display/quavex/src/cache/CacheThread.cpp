// SPDX-License-Identifier: LGPL-2.1-or-later
#include "cache/CacheThread.h"
#include "ErrorBoundary.h"

#include <utility>

namespace quavex {

// The packet is filled here, before any thread runs. Its name is copied from FFileName because the
// FileName parameter has already been moved from.
TSampleCacheThread::TSampleCacheThread(int32_t Index, uint32_t Channel, std::u16string FileName,
                                       TPoster WndProcHandle, uint64_t Serial)
    : FFileName(std::move(FileName)),
      FChannel(Channel),
      FWndProcHandle(std::move(WndProcHandle)),
      FIndex(Index),
      FSESCPacket(std::make_unique<TSESCPacket>()),
      serial_(Serial) {
    FSESCPacket->Index = Index;
    FSESCPacket->FileName = FFileName;
}

TSampleCacheThread::~TSampleCacheThread() {
    // The flag must be set before the join, or the wait would last for the whole decode. The join
    // itself is required because destroying a joinable std::thread ends the program.
    Terminate();
    WaitFor();
}

void TSampleCacheThread::Start() {
    // finished_ blocks a restart after WaitFor has joined the thread; a second run would find
    // FSESCPacket already gone.
    if (!thread_.joinable() && !finished_.load()) thread_ = std::thread([this] { Execute(); });
}

void TSampleCacheThread::WaitFor() {
    if (thread_.joinable()) thread_.join();
}

void TSampleCacheThread::Execute() {
    ComputeCache();
    // A null packet means ComputeCache was cancelled. Only the packet message is then skipped; the
    // done message below is still sent.
    if (!terminated_.load() && FSESCPacket) {
        TCacheMessage packet;
        packet.Message = WM_CACHEPACKET;
        packet.Packet = std::move(FSESCPacket);
        packet.Thread = serial_;
        FWndProcHandle(std::move(packet));
    }
    FSESCPacket.reset();
    // Set before the done message is posted, so its receiver already sees Finished() as true. The
    // thread is still inside Execute then, so a join is still needed.
    finished_.store(true);
    TCacheMessage done;
    done.Message = WM_CACHETHREADDONE;
    done.Thread = serial_;
    FWndProcHandle(std::move(done));
}

void TSampleCacheThread::ComputeCache() {
    const uint64_t serial = serial_;
    auto progress = [this, serial](int percent) {
        TCacheMessage message;
        message.Message = WM_CACHEPROGRESS;
        message.Percent = percent;
        message.Thread = serial;
        FWndProcHandle(std::move(message));
    };
    audio::SampleCacheOptions options;
    options.releaseSuppliedDecoder = true;  // the thread releases a host's decoder too
    options.keepPartialOnCancel = false;
    const bool computed = quavex::toolkit::Guard([&] {
        audio::SampleCacheResult result =
            audio::ComputeSampleCache(FFileName, FChannel, progress, &terminated_, options);
        if (terminated_.load() || result.cancelled) {
            // Leaves the null pointer that Execute tests before posting.
            FSESCPacket.reset();  // a cancelled computation delivers nothing
            return;
        }
        FSESCPacket->SESC = std::move(result.cache);
    });
    // Out of memory while decoding: deliver what the packet holds (nothing).
    if (!computed && FSESCPacket) FSESCPacket->SESC.clear();
}

}  // namespace quavex
