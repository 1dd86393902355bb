#include "Registry.h"

#include <map>
#include <mutex>

#include <QThread>

namespace quavexlib {

namespace {

// Touched only on the GUI thread (every export runs there), but a host could call from a wrong
// thread by mistake; the look-up itself must then not race.
std::map<void*, std::unique_ptr<THostedComponent>>& Handles() {
    static std::map<void*, std::unique_ptr<THostedComponent>> handles;
    return handles;
}

std::mutex& HandlesMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

void* Register(std::unique_ptr<THostedComponent> Hosted) {
    if (!Hosted || !Hosted->Component) return nullptr;
    void* handle = Hosted->Component.data();
    std::lock_guard lock(HandlesMutex());
    Handles()[handle] = std::move(Hosted);
    return handle;
}

THostedComponent* LookupHosted(void* Handle) {
    if (!Handle) return nullptr;
    std::lock_guard lock(HandlesMutex());
    auto it = Handles().find(Handle);
    if (it == Handles().end()) return nullptr;
    THostedComponent* hosted = it->second.get();
    if (!hosted->Component || hosted->Component->thread() != QThread::currentThread()) return nullptr;
    return hosted;
}

quavex::TQuavex* Lookup(void* Handle) {
    THostedComponent* hosted = LookupHosted(Handle);
    return hosted ? hosted->Component.data() : nullptr;
}

std::unique_ptr<THostedComponent> Unregister(void* Handle) {
    if (!Handle) return nullptr;
    std::lock_guard lock(HandlesMutex());
    auto it = Handles().find(Handle);
    if (it == Handles().end()) return nullptr;
    std::unique_ptr<THostedComponent> hosted = std::move(it->second);
    Handles().erase(it);
    return hosted;
}

std::vector<quavex::TQuavex*> LiveComponents() {
    std::vector<quavex::TQuavex*> live;
    std::lock_guard lock(HandlesMutex());
    for (auto& [handle, hosted] : Handles())
        if (hosted->Component) live.push_back(hosted->Component.data());
    return live;
}

}  // namespace quavexlib
