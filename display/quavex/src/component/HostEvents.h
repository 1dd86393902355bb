// SPDX-License-Identifier: LGPL-2.1-or-later
// Raising a host's event. Handlers run synchronously on the component's thread, and a host may
// free the component from inside one (Quavex_Free from a handler): the handler then runs from a
// copy of itself (its own object goes with the component), and the caller learns whether the
// component is still there, so that it touches nothing of it, its slots included, once it is gone.
#pragma once

#include <QObject>
#include <QPointer>

#include <utility>

namespace quavex {

// Calls Handler, when one is assigned, with Args; false when Component was deleted meanwhile.
template <typename Handler, typename... Args>
[[nodiscard]] bool RaiseEvent(QObject* Component, const Handler& handler, Args&&... args) {
    if (!handler) return true;
    const QPointer<QObject> alive(Component);
    const Handler own = handler;
    own(std::forward<Args>(args)...);
    return !alive.isNull();
}

}  // namespace quavex
