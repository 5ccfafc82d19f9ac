/*
 * Makes a click anywhere in the check box's rectangle toggle it.
 */
#include "platform/ui/qt/CheckBoxWidget.h"

bool CheckBoxWidget::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}
