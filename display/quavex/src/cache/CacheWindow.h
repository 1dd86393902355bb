// SPDX-License-Identifier: LGPL-2.1-or-later
// The component's message object: the cache thread's messages arrive at it as posted events
// of types 1025 to 1027 and are handed to the component's CacheWndProc on the GUI thread.
#pragma once

#include <functional>
#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include "cache/CacheThread.h"

namespace quavex {

class TCacheEvent : public QEvent {
public:
    explicit TCacheEvent(TCacheMessage Message)
        : QEvent(static_cast<QEvent::Type>(Message.Message)), message(std::move(Message)) {}
    TCacheMessage message;
};

class TCacheWindow : public QObject {
public:
    using TWndProc = std::function<bool(QEvent*)>;
    explicit TCacheWindow(TWndProc WndProc) : wndProc_(std::move(WndProc)) {}

    // A poster for the cache thread: posts each message as a TCacheEvent to Window. Safe from any
    // thread as long as Window lives (the component joins its thread before destroying it).
    static TSampleCacheThread::TPoster Poster(QObject* Window) {
        return [Window](TCacheMessage message) {
            QCoreApplication::postEvent(Window, new TCacheEvent(std::move(message)));
        };
    }

protected:
    bool event(QEvent* e) override {
        if (wndProc_ && wndProc_(e)) return true;
        return QObject::event(e);
    }

private:
    TWndProc wndProc_;
};

}  // namespace quavex
