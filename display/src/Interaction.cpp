// Placeholder of pointer, wheel and key handling; replaced by the interaction's own files.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "Quavex.h"

namespace quavex {

// Gives the pointer, wheel and key entry points their neutral behaviour. The component's own
// operations leave the view and selection as they are, except that ShowLogo can reveal the
// picture. The widget event handlers pass each event to their Qt base class, so standard behaviour
// and propagation to parents stay intact.
void TQuavex::Zoom() {}
void TQuavex::ShowAll() {}
void TQuavex::SelectAll() {}
// Every position maps to byte 0, so a caller cannot tell this result from the real start of the
// stream.
int64_t TQuavex::PanelMousePos2Bytes(uint32_t) { return 0; }
void TQuavex::ShowLogo() {
    // Both the panel and its picture may be absent, in which case nothing happens.
    if (PanelSample && PanelSample->FPicture) PanelSample->FPicture->setVisible(true);
}
void TQuavex::PanelMouseDown(uint8_t, int32_t, int32_t) {}
void TQuavex::PanelMouseMove(int32_t, int32_t) {}
void TQuavex::UpdateSelection(bool) {}
void TQuavex::UpdateScrollBarZoom() {}
void TQuavex::ScrollBarChange(QObject*) {}
void TQuavex::wheelEvent(QWheelEvent* event) { QFrame::wheelEvent(event); }

// QWidget's mouse and wheel handlers ignore the event, which lets Qt offer it to the parent
// widget.
void TPanelSample::mouseMoveEvent(QMouseEvent* event) { QWidget::mouseMoveEvent(event); }
void TPanelSample::mousePressEvent(QMouseEvent* event) { QWidget::mousePressEvent(event); }
void TPanelSample::mouseReleaseEvent(QMouseEvent* event) { QWidget::mouseReleaseEvent(event); }
// QWidget's version calls the virtual mousePressEvent, so a double click also arrives there as a
// press.
void TPanelSample::mouseDoubleClickEvent(QMouseEvent* event) { QWidget::mouseDoubleClickEvent(event); }
void TPanelSample::wheelEvent(QWheelEvent* event) { QWidget::wheelEvent(event); }
void TPanelSample::leaveEvent(QEvent* event) { QWidget::leaveEvent(event); }

void TSampleScrollBar::keyPressEvent(QKeyEvent* event) { QScrollBar::keyPressEvent(event); }
void TSampleScrollBar::wheelEvent(QWheelEvent* event) { QScrollBar::wheelEvent(event); }

void TSamplePicture::keyPressEvent(QKeyEvent* event) { QLabel::keyPressEvent(event); }
void TSamplePicture::mouseMoveEvent(QMouseEvent* event) { QLabel::mouseMoveEvent(event); }
void TSamplePicture::mousePressEvent(QMouseEvent* event) { QLabel::mousePressEvent(event); }
void TSamplePicture::mouseReleaseEvent(QMouseEvent* event) { QLabel::mouseReleaseEvent(event); }
void TSamplePicture::mouseDoubleClickEvent(QMouseEvent* event) { QLabel::mouseDoubleClickEvent(event); }
void TSamplePicture::wheelEvent(QWheelEvent* event) { QLabel::wheelEvent(event); }

}  // namespace quavex
