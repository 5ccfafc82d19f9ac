// Internal: the platform's check box takes a click anywhere in its
// rectangle, not only on its box and label.
#pragma once

#include <QCheckBox>

class CheckBoxWidget : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint& pos) const override;
};
