/*
 * Paints the group box itself: an etched rectangle whose top edge sits half a text line down, with
 * the title drawn over a patch of window colour that hides the frame behind it.
 */
#include "platform/ui/qt/GroupBoxWidget.h"

#include <QPainter>

void GroupBoxWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics fm(font());
    // The 2-pixel trim at right and bottom keeps the Light copy, offset by one pixel, inside the
    // widget.
    const QRect frame = rect().adjusted(0, fm.height() / 2, -2, -2);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(frame);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.translated(1, 1));
    if (title().isEmpty()) return;
    const QRect text(kTitleIndent, 0, fm.horizontalAdvance(title()) + 4, fm.height());
    painter.fillRect(text, palette().color(QPalette::Window));
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(text, Qt::AlignCenter, title());
}
