// SPDX-License-Identifier: LGPL-2.1-or-later
// The registry of live handles. A handle is an opaque pointer-sized value that names one
// component for the life of the process: values are handed out in sequence and never again, so a
// handle the host freed stays dead even when a new component takes the freed one's memory. Only
// values that Register returned and Unregister has not taken yet are accepted; a host's nil,
// made-up or stale handle reaches nothing.
#pragma once

#include <memory>
#include <vector>

#include "Hosts.h"

namespace quavexlib {

// The handle of Hosted from now on; null when there is no component.
void* Register(std::unique_ptr<THostedComponent> Hosted);
// The hosted component of Handle, or null when Handle is not live, its component is gone or
// going, or the caller is not on the thread that created it.
THostedComponent* LookupHosted(void* Handle);
quavex::TQuavex* Lookup(void* Handle);
// Takes Handle out of the registry, also when its component is gone already (the host deleted
// the window it sat in); null when Handle was not live or the caller is not on its thread.
std::unique_ptr<THostedComponent> Unregister(void* Handle);
// Every live component.
std::vector<quavex::TQuavex*> LiveComponents();

}  // namespace quavexlib
