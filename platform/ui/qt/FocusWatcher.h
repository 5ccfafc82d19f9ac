// Internal: edit fields report the loss of focus as EN_KILLFOCUS.
#pragma once

#include <QObject>

class FocusWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
