// SPDX-License-Identifier: LGPL-2.1-or-later
#include "render/Surface.h"
#include "render/Render.h"
#include "GLState.h"

#include <QCoreApplication>
#include <QEvent>

namespace quavex::render {

// Provides the OpenGL window and embeds it in a widget panel. Input that reaches the native window
// is sent on to the panel set as its target, exposure is reported through a callback, and a filter
// on the panel keeps the container at the panel's size.
SurfaceWindow::SurfaceWindow()
{
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(RenderSystem::SurfaceFormat());
}

SurfaceWindow::~SurfaceWindow()
{
    // Freed while the native window still exists, so that the context can free its objects.
    spare_.reset();
}

bool SurfaceWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Enter:
    case QEvent::Leave:
        // Without a target the event falls through to QWindow's own handling.
        if (target_) {
            QCoreApplication::sendEvent(target_, event);
            return true;
        }
        break;
    default:
        break;
    }
    return QWindow::event(event);
}

void SurfaceWindow::exposeEvent(QExposeEvent*)
{
    // Expose events also arrive when the window becomes hidden, so the state is checked before
    // drawing.
    if (isExposed() && onExpose_)
        onExpose_();
}

namespace {

// Keeps the container over the whole panel.
class FillParent : public QObject {
public:
    // Being a child of the container, the filter is deleted with it, and Qt then drops it from the
    // panel.
    FillParent(QWidget* panel, QWidget* child) : QObject(child), child_(child)
    {
        panel->installEventFilter(this);
        child->setGeometry(panel->rect());
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            child_->setGeometry(static_cast<QWidget*>(watched)->rect());
        // The event is only observed; returning true would keep the resize from the panel itself.
        return false;
    }

private:
    QWidget* child_;
};

}  // namespace

EmbeddedSurface EmbedSurface(QWidget* panel)
{
    EmbeddedSurface s;
    s.window = new SurfaceWindow();
    s.window->SetEventTarget(panel);
    s.container = QWidget::createWindowContainer(s.window, panel);
    s.container->setObjectName(QStringLiteral("SceneSurface"));
    new FillParent(panel, s.container);
    // The container starts hidden, so the caller has to show it.
    s.container->hide();
    return s;
}

}  // namespace quavex::render
