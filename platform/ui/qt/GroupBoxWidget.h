// Internal: the platform's group box: an etched frame whose top edge runs
// through the middle of the title, the title written on the dialog's face
// near the left.
#pragma once

#include <QGroupBox>

class GroupBoxWidget : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kTitleIndent = 6;
};
