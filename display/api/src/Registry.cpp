// SPDX-License-Identifier: LGPL-2.1-or-later
#include "Registry.h"

#include <cstdint>
#include <map>
#include <mutex>

#include <QCoreApplication>
#include <QThread>

namespace quavexlib {

namespace {

// A handle is a serial number with a tag in its high bits: not the address of anything (a host
// that dereferenced one would fault at once on a 64-bit system, where such addresses are not
// canonical), and never handed out twice, as the counter does not wrap within a process's life.
constexpr uintptr_t kHandleTag = sizeof(uintptr_t) >= 8 ? uintptr_t{0x5156} << 48 : 0;

struct Entry {
    std::unique_ptr<THostedComponent> Hosted;
    QThread* Thread = nullptr;  // where it was created; every call must come from there
};

// Components a host never freed, kept to the process's end (see ~Handles). Never destroyed, so
// that they stay reachable, not lost.
std::vector<std::unique_ptr<THostedComponent>>& LeftAtExit() {
    static auto* left = new std::vector<std::unique_ptr<THostedComponent>>;
    return *left;
}

// Touched only on the GUI thread (every export runs there), but a host could call from a wrong
// thread by mistake; the look-up itself must then not race.
struct Handles {
    std::mutex Mutex;
    std::map<uintptr_t, Entry> Live;
    uintptr_t LastSerial = 0;

    // Runs when the process ends (or the library is unloaded) with components the host never
    // freed. At the process's end (a host that returned from main or called exit) Qt's per-thread
    // state is gone before this runs, and freeing a component would touch Qt and GL: those in an
    // application object the library made, or in one that has ended, are dropped unfreed, as the
    // process ends anyway. Only where the host's own application still runs (the library unloaded
    // early) are they freed.
    ~Handles() {
        const bool hostApplicationRuns = QCoreApplication::instance() != nullptr;
        for (auto& [handle, entry] : Live)
            if (entry.Hosted && (!hostApplicationRuns || entry.Hosted->OwnsApplication))
                LeftAtExit().push_back(std::move(entry.Hosted));
    }
};

Handles& Registry() {
    static Handles handles;
    return handles;
}

// The entry of Handle when it is live and the caller is on its thread. Registry().Mutex is held.
std::map<uintptr_t, Entry>::iterator Find(void* Handle) {
    Handles& handles = Registry();
    const auto it = handles.Live.find(reinterpret_cast<uintptr_t>(Handle));
    if (it == handles.Live.end() || it->second.Thread != QThread::currentThread()) return handles.Live.end();
    return it;
}

}  // namespace

void* Register(std::unique_ptr<THostedComponent> Hosted) {
    if (!Hosted || !Hosted->Component) return nullptr;
    Handles& handles = Registry();
    std::lock_guard lock(handles.Mutex);
    const uintptr_t handle = kHandleTag | ++handles.LastSerial;
    handles.Live[handle] = Entry{std::move(Hosted), QThread::currentThread()};
    return reinterpret_cast<void*>(handle);
}

THostedComponent* LookupHosted(void* Handle) {
    if (!Handle) return nullptr;
    std::lock_guard lock(Registry().Mutex);
    const auto it = Find(Handle);
    if (it == Registry().Live.end()) return nullptr;
    THostedComponent* hosted = it->second.Hosted.get();
    return hosted->Component && !hosted->Component->Destroying() ? hosted : nullptr;
}

quavex::TQuavex* Lookup(void* Handle) {
    THostedComponent* hosted = LookupHosted(Handle);
    return hosted ? hosted->Component.data() : nullptr;
}

std::unique_ptr<THostedComponent> Unregister(void* Handle) {
    if (!Handle) return nullptr;
    std::lock_guard lock(Registry().Mutex);
    const auto it = Find(Handle);
    if (it == Registry().Live.end()) return nullptr;
    std::unique_ptr<THostedComponent> hosted = std::move(it->second.Hosted);
    Registry().Live.erase(it);
    return hosted;
}

std::vector<quavex::TQuavex*> LiveComponents() {
    std::vector<quavex::TQuavex*> live;
    std::lock_guard lock(Registry().Mutex);
    for (auto& [handle, entry] : Registry().Live)
        if (entry.Hosted->Component) live.push_back(entry.Hosted->Component.data());
    return live;
}

}  // namespace quavexlib
