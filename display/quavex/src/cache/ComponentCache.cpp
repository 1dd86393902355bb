// SPDX-License-Identifier: LGPL-2.1-or-later
// The component's side of the waveform cache: taking it from the tag or the host, computing it
// in the worker thread or in line, receiving the thread's messages, and writing it to the tag.
#include <atomic>
#include <exception>
#include <filesystem>
#include <optional>

#include <QCoreApplication>
#include <QPointer>

#include "TagPlacement.h"
#include "AudioBackend.h"
#include "cache/CacheThread.h"
#include "cache/CacheWindow.h"
#include "cache/StoredCache.h"
#include "component/HostEvents.h"
#include "Quavex.h"
#include "TagStrings.h"
#include "ErrorBoundary.h"

namespace quavex {

namespace {
bool FileExists(const std::u16string& name) {
    if (name.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(quavex::toolkit::UnicodeToUtf8(name)), ec);
}
}  // namespace

void TQuavex::CacheSample(int64_t Index, bool Force) {
    if (!StreamItem(Index)) return;
    if (bCacheSampleInThread)
        StartCacheThread(Index, Force);
    else
        ComputeCacheDirect(Index, Force);
}

bool TQuavex::ID3v2_GetSESC(int64_t Index) {
    TBassStreamItem* item = StreamItem(Index);
    if (!item || !item->ID3v2Tag || !item->ID3v2Tag->Loaded) return false;
    item->SampleCache.clear();
    const int32_t frame = item->ID3v2Tag->FrameExists("SESC");
    if (frame < 0) return false;
    // Only a cache the stream can need is taken: one larger than that (of another stream, or
    // crafted to inflate to hundreds of megabytes) is refused before it is inflated, and the
    // cache is computed instead.
    const size_t limit = audio::SampleCacheLimit(item->Name);
    if (!StoredCacheFits(*item->ID3v2Tag->Frames[static_cast<size_t>(frame)], limit + STORED_CACHE_HEADER_ROOM))
        return false;
    uint8_t version = 0;
    int32_t channels = 0;
    quavex::toolkit::TID3v2SampleCache cache = item->ID3v2Tag->GetSampleCache(frame, true, version, channels);
    if (cache.size() <= limit) item->SampleCache = std::move(cache);
    return !item->SampleCache.empty();
}

void TQuavex::StartCacheThread(int64_t Index, bool Force) {
    // One thread at a time.
    CancelThreadSampleCaching();
    // The cache stored in the tag needs no decoding.
    if (!Force && ID3v2_GetSESC(Index)) return;
    // Else the host may have one.
    TBassStreamItem* item = StreamItem(Index);
    if (!item) return;
    item->SampleCache.clear();
    if (!RaiseEvent(this, FOnNeedSESC, this, static_cast<uint32_t>(Index))) return;
    // Handlers may close slots or shrink the list: the slot is looked up again after each.
    item = StreamItem(Index);
    if (!item || !item->SampleCache.empty()) return;
    // Else decode, through the host's decoding channel when it gives one.
    uint32_t channel = 0;
    if (!RaiseEvent(this, FOnNeedBASSDecodeChannelHandle, this, static_cast<uint32_t>(Index), channel)) return;
    // A handler above may have started another computation: cancel it too.
    CancelThreadSampleCaching();
    item = StreamItem(Index);
    if (!item) return;
    FSampleCacheThread = std::make_unique<TSampleCacheThread>(static_cast<int32_t>(Index), channel, item->Name,
                                                              TCacheWindow::Poster(HWnd.get()), ++cacheThreadSerial_);
    FSampleCacheThread->Start();
}

void TQuavex::CancelThreadSampleCaching() {
    if (!FSampleCacheThread) return;
    // Ask it to stop after its current block and wait for its end; it posts no packet then.
    FSampleCacheThread->Terminate();
    FSampleCacheThread->WaitFor();
    FSampleCacheThread.reset();
}

void TQuavex::ComputeCacheDirect(int64_t Index, bool Force) {
    TBassStreamItem* item = StreamItem(Index);
    if (!item) return;
    const auto index32 = static_cast<uint32_t>(Index);
    // Host handlers run below and may close the slot or open another stream into it: the cache
    // goes only into the opening it was computed for.
    const uint64_t opening = SlotOpening(Index);
    // Every way out clears Cancel, so that a request meant for this computation cannot stop the
    // next one.
    if (!item->SampleCache.empty() && !Force) {
        bCancel = false;
        return;
    }
    if (!Force && ID3v2_GetSESC(Index)) {
        bCancel = false;
        return;
    }
    item = StreamItem(Index);
    if (!item) return;
    item->SampleCache.clear();
    if (!RaiseEvent(this, FOnNeedSESC, this, index32)) return;
    // Handlers may close slots or shrink the list: the slot is looked up again after each.
    item = StreamItem(Index);
    if (!item) return;
    // A cache from the host is taken as it is (and written to the tag below).
    if (item->SampleCache.empty()) {
        uint32_t channel = 0;
        if (!RaiseEvent(this, FOnNeedBASSDecodeChannelHandle, this, index32, channel)) return;
        item = StreamItem(Index);
        if (!item) return;
        const std::u16string name = item->Name;
        audio::SampleCacheOptions options;
        options.releaseSuppliedDecoder = false;  // the host's decoder stays the host's
        options.keepPartialOnCancel = true;      // the cache is filled in place
        options.keepPartialOnError = true;       // and keeps what was computed when it fails
        // The host's events run between the blocks (a cancel button, a progress timer), and one
        // of them may free the component (Quavex_Free from a cancel button). The backend polls a
        // flag of the call's own, set from Cancel while the component lives and at once when it
        // is gone; nothing of the component is touched after that.
        const QPointer<TQuavex> self(this);
        std::atomic<bool> stop{bCancel.load()};
        audio::SampleCacheResult result;
        std::optional<std::u16string> failure;  // the exception's own words, when there are some
        try {
            result = audio::ComputeSampleCache(
                name, channel,
                [this, &self, &stop](int percent) {
                    if (!self) return;
                    bProgress = percent;
                    QCoreApplication::processEvents();
                    stop = !self || bCancel.load();
                },
                &stop, options);
        } catch (const std::exception& e) {
            failure = u": " + quavex::toolkit::Utf8ToUnicode(e.what());
        } catch (...) {
            failure = u"";
        }
        if (!self) return;
        if (result.error && !failure) {
            try {
                std::rethrow_exception(result.error);
            } catch (const std::exception& e) {
                failure = u": " + quavex::toolkit::Utf8ToUnicode(e.what());
            } catch (...) {
                failure = u"";
            }
        }
        const bool sameOpening = SlotOpening(Index) == opening;
        // Events handled meanwhile may have closed or reopened the slot: install the cache only
        // into the stream it was computed for. A failed computation keeps what it computed.
        item = StreamItem(Index);
        if (item && sameOpening && result.hadDecoder) item->SampleCache = std::move(result.cache);
        if (failure) {
            bProgress = 0;
            MessageDlg(u"Error: Exception Sampling Stream: " + name + *failure, TDialogKind::Error, dbOK);
            return;
        }
        if (!result.hadDecoder) return;  // no decoder: back at once
    }
    // Done: a cancelled computation's partial cache is shown but never stored in the tag, nor is
    // a cache whose slot was closed or reopened meanwhile.
    bProgress = 0;
    if (bWriteSESC && !bCancel && SlotOpening(Index) == opening) {
        const QPointer<TQuavex> self(this);
        ID3v2_SetSESC(Index, bAlwaysWriteSESC);
        if (!self) return;  // freed by a handler of the tag's save
    }
    bCancel = false;
}

bool TQuavex::CacheWndProc(QEvent* Message) {
    const int type = static_cast<int>(Message->type());
    if (type != WM_CACHEPROGRESS && type != WM_CACHEPACKET && type != WM_CACHETHREADDONE) return false;
    auto* event = dynamic_cast<TCacheEvent*>(Message);
    if (!event) return false;
    TCacheMessage& message = event->message;
    // Messages of a thread that is no longer tracked (cancelled, or replaced by a newer one) are
    // dropped, so only the current computation reports and delivers.
    const bool current = FSampleCacheThread && FSampleCacheThread->Serial() == message.Thread;
    // Errors in here (a host's event handler failing) are swallowed: they must not leave Qt's
    // event delivery.
    quavex::toolkit::Guard([&] {
        switch (type) {
        case WM_CACHEPROGRESS:
            if (current) bProgress = message.Percent;
            break;
        case WM_CACHEPACKET:
            if (current && message.Packet) TakeSESCPacket(std::move(message.Packet));
            break;
        case WM_CACHETHREADDONE:
            if (current) {
                FSampleCacheThread->WaitFor();  // it has ended or is about to: join, then forget it
                FSampleCacheThread.reset();
            }
            break;
        }
    });
    return true;
}

void TQuavex::TakeSESCPacket(std::unique_ptr<TSESCPacket> Packet) {
    if (!Packet) return;
    const int32_t i = Packet->Index;
    TBassStreamItem* item = StreamItem(i);
    // A packet for a slot that was closed or opened with another file meanwhile is stale.
    if (!item || item->Name != Packet->FileName) return;
    // The threaded route opens the playback channel here, once the cache has come.
    // Handlers may free the component, close slots or shrink the list: the component is checked
    // and the slot looked up again after each.
    const QPointer<TQuavex> self(this);
    if (!Packet->SESC.empty()) {
        item->SampleCache = std::move(Packet->SESC);
        if (bWriteSESC) ID3v2_SetSESC(i, bAlwaysWriteSESC);
        if (!self) return;
        bProgress = 100;
        item = StreamItem(i);
        if (!item) return;
        OpenPlaybackChannel(i, item->BASSFlags);
        if (!self) return;
        item = StreamItem(i);
        if (!item) return;
        item->SelectionEnd = item->Length;
    }
    // The device, also with an empty waveform (its first frame runs the render events).
    InitD3D(i);
    if (!self) return;
    // Freed before the host's handler runs.
    Packet.reset();
    (void)RaiseEvent(this, EOnSampleCachingThreadFinished, this, static_cast<uint32_t>(i));
}

bool TQuavex::ID3v2_SetSESC(int64_t Index, bool Force) {
    bool result = false;
    TBassStreamItem* item = StreamItem(Index);
    if (!item || !item->ID3v2Tag || !FileExists(item->Name)) return false;
    // A file without a tag gets one only when forced (AlwaysWriteSESC).
    if (!item->ID3v2Tag->Loaded && !Force) return false;
    // Only MPEG audio takes a new tag in front: other formats keep their own header first.
    if (!item->ID3v2Tag->Loaded && !quavex::toolkit::ID3v2Placement(quavex::toolkit::FileSystemName(item->Name)).Allowed) return false;
    const auto index32 = static_cast<uint32_t>(Index);
    // One cache frame per tag: the first is overwritten.
    int32_t frame = item->ID3v2Tag->FrameExists("SESC");
    if (frame < 0) frame = item->ID3v2Tag->AddFrame("SESC");
    // Always stored with two channels.
    item->ID3v2Tag->SetSampleCache(frame, item->SampleCache, 2);
    // The host may edit the tag; its changes are written too.
    if (!RaiseEvent(this, FBeforeTagSave, this, index32)) return false;
    item = StreamItem(Index);
    if (!item || !item->ID3v2Tag) return false;
    // Frames already unsynchronised stay as they are, so repeated saves are safe.
    if (item->ID3v2TagNeedsUnsynchronisation) item->ID3v2Tag->ApplyUnsynchronisationOnAllFrames();
    result = item->ID3v2Tag->SaveToFile(item->Name) == tagwell::TAGWELL_SUCCESS;
    (void)RaiseEvent(this, FAfterTagSave, this, index32, result);
    return result;
}

}  // namespace quavex
