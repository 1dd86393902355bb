// SPDX-License-Identifier: LGPL-2.1-or-later
// The drawing surface of the display: a QWindow of OpenGL type embedded in a widget with
// QWidget::createWindowContainer, filling that widget. Every device of the display draws into it
// with its own context; a closed device's context stays with the surface for the next device.
// Pointer, wheel and key events reach only this window: it hands each to the widget it fills (the
// same event; the coordinates agree since the surface covers the widget).
#pragma once

#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>

namespace quavex::render {

struct GLState;

class SurfaceWindow : public QWindow {
public:
    SurfaceWindow();
    ~SurfaceWindow() override;

    // The widget that receives the pointer, wheel, key, enter and leave events.
    void SetEventTarget(QWidget* target) { target_ = target; }
    QWidget* EventTarget() const { return target_; }
    // Called when the window is shown on screen or uncovered.
    void SetExposeHandler(std::function<void()> handler) { onExpose_ = std::move(handler); }

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;

private:
    friend void KeepSpareState(std::shared_ptr<GLState> state);
    friend std::shared_ptr<GLState> TakeSpareState(QWindow* surface);
    friend bool KeepsSpareContext(const QWindow* surface);

    QPointer<QWidget> target_;
    std::function<void()> onExpose_;
    // The context a closed device left for the next device on this surface.
    std::shared_ptr<GLState> spare_;
};

// Creates the surface inside panel: a window container child of panel that always covers the
// panel's whole area, hidden until ShowSurface. Events of the surface go to panel. The
// container is owned by panel; the surface by the container.
struct EmbeddedSurface {
    SurfaceWindow* window = nullptr;
    QWidget* container = nullptr;
};
EmbeddedSurface EmbedSurface(QWidget* panel);

}  // namespace quavex::render
