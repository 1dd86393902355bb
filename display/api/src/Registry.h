// The registry of live handles. A handle is the component's address; only values that Register
// returned and Unregister has not taken yet are accepted, so a host's nil, made-up or stale
// handle reaches nothing.
#pragma once

#include <memory>
#include <vector>

#include "Hosts.h"

namespace quavexlib {

void* Register(std::unique_ptr<THostedComponent> Hosted);
// The hosted component of Handle, or null when Handle is not live, its component is gone, or the
// caller is not on the component's thread.
THostedComponent* LookupHosted(void* Handle);
quavex::TQuavex* Lookup(void* Handle);
// Takes Handle out of the registry; null when it was not live.
std::unique_ptr<THostedComponent> Unregister(void* Handle);
// Every live component.
std::vector<quavex::TQuavex*> LiveComponents();

}  // namespace quavexlib
