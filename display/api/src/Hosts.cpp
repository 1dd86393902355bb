// SPDX-License-Identifier: LGPL-2.1-or-later
#include "Hosts.h"

#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

namespace quavexlib {

namespace {

// The QApplication the library made for a host that had none, and how many hosted components
// still run in it.
struct ApplicationHolder {
    std::unique_ptr<QApplication> app;
    // Still there when the process ends: a host left components in it (see the registry). Qt's
    // per-thread state is gone by then, so it is dropped unfreed, kept reachable to the end.
    ~ApplicationHolder() {
        if (!app) return;
        static auto* left = new std::vector<std::unique_ptr<QApplication>>;
        left->push_back(std::move(app));
    }
};
std::unique_ptr<QApplication>& OwnedApplication() {
    static ApplicationHolder holder;
    return holder.app;
}
int& OwnedApplicationUsers() {
    static int users = 0;
    return users;
}

// Without any of these Qt cannot reach a window system and would end the process.
bool WindowSystemReachable() {
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
}

QSize ForeignClientSize(WindowId window) {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || window == 0 || window > UINT32_MAX) return {};
    xcb_generic_error_t* error = nullptr;
    xcb_get_geometry_reply_t* reply =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, static_cast<xcb_drawable_t>(window)), &error);
    QSize size;
    if (reply && !error) size = QSize(reply->width, reply->height);
    std::free(reply);
    std::free(error);
    return size;
}

}  // namespace

THostedComponent::THostedComponent() = default;

THostedComponent::~THostedComponent() {
    // The component first (it frees its drawing contexts and child windows), then the wrapper of
    // the foreign window it was embedded in, then the application object if this was its last
    // user. A component already going (the host deleted its window, and a handler raised on the
    // way freed the handle) is left to its destructor.
    if (Component && !Component->Destroying()) delete Component.data();
    ForeignHost.reset();
    if (OwnsApplication && --OwnedApplicationUsers() == 0) OwnedApplication().reset();
}

bool EnsureApplication(bool& Made) {
    Made = false;
    if (QCoreApplication* app = QCoreApplication::instance()) return qobject_cast<QApplication*>(app) != nullptr;
    if (!WindowSystemReachable()) return false;
    // QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "QuavexLibrary";
    static char* argv[] = {name, nullptr};
    OwnedApplication() = std::make_unique<QApplication>(argc, argv);
    Made = true;
    return true;
}

void PumpEvents() {
    if (OwnedApplication()) QCoreApplication::processEvents();
}

QSize HostClientSize(WindowId Window) {
    if (Window == 0) return {};
    if (QWidget* widget = QWidget::find(static_cast<WId>(Window))) return widget->size();
    return ForeignClientSize(Window);
}

std::unique_ptr<THostedComponent> CreateHosted(WindowId Window) {
    if (Window == 0) return nullptr;
    bool made = false;
    if (!EnsureApplication(made)) return nullptr;
    auto hosted = std::make_unique<THostedComponent>();
    if (made || OwnedApplication()) {
        hosted->OwnsApplication = true;
        ++OwnedApplicationUsers();
    }
    if (QWidget* host = QWidget::find(static_cast<WId>(Window))) {
        hosted->HostWidget = host;
        hosted->Component = new quavex::TQuavex(host);
    } else {
        if (!HostClientSize(Window).isValid()) return nullptr;
        hosted->ForeignHost.reset(QWindow::fromWinId(static_cast<WId>(Window)));
        if (!hosted->ForeignHost) return nullptr;
        hosted->Component = new quavex::TQuavex(nullptr);
        hosted->Component->setWindowFlag(Qt::FramelessWindowHint);
        hosted->Component->winId();
        hosted->Component->windowHandle()->setParent(hosted->ForeignHost.get());
    }
    AlignToHost(*hosted, Window);
    return hosted;
}

bool AlignToHost(THostedComponent& Hosted, WindowId Window) {
    quavex::TQuavex* component = Hosted.Component.data();
    const QSize size = HostClientSize(Window);
    if (!component || !size.isValid()) return false;
    component->setGeometry(0, 0, size.width(), size.height());
    component->update();
    component->show();
    return true;
}

}  // namespace quavexlib
