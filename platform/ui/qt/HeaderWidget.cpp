/*
 * Keeps the header's items in a vector and lays them out left to right by their widths. Each item
 * is painted as a style header section with its text, or through onDrawItem. Mouse tracking lets
 * moves without a button switch the cursor over dividers. A left press on a divider starts a drag
 * that resizes that item until the release. Widths never go below zero.
 */
#include "platform/ui/qt/HeaderWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <algorithm>

namespace {
constexpr int kGrip = 4;  // pixels either side of a divider that grab it
}

HeaderWidget::HeaderWidget(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
}

// A negative index is refused with -1. A larger index is clamped, so inserting at 10 into 3 items
// appends and returns 3.
int HeaderWidget::InsertItem(int index, const Item& item) {
    if (index < 0) return -1;
    if (index > Count()) index = Count();
    m_items.insert(m_items.begin() + index, item);
    update();
    return index;
}

const HeaderWidget::Item* HeaderWidget::At(int index) const {
    return index >= 0 && index < Count() ? &m_items[static_cast<size_t>(index)] : nullptr;
}

bool HeaderWidget::SetWidth(int index, int width) {
    if (index < 0 || index >= Count()) return false;
    m_items[static_cast<size_t>(index)].width = std::max(0, width);
    update();
    return true;
}

// Sums the widths before index; an index at or past Count gives a zero-width rect at the right
// end.
QRect HeaderWidget::ItemRect(int index) const {
    int x = 0;
    for (int i = 0; i < index && i < Count(); ++i) x += m_items[static_cast<size_t>(i)].width;
    const int w = index < Count() ? m_items[static_cast<size_t>(index)].width : 0;
    return QRect(x, 0, w, height());
}

void HeaderWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int i = 0; i < Count(); ++i) {
        const QRect rect = ItemRect(i);
        QStyleOptionHeader opt;
        opt.initFrom(this);
        opt.rect = rect;
        opt.section = i;
        opt.orientation = Qt::Horizontal;
        opt.state |= QStyle::State_Raised;
        style()->drawControl(QStyle::CE_HeaderSection, &opt, &painter, this);
        const Item& item = m_items[static_cast<size_t>(i)];
        // An owner-drawn item is drawn by the owner, clipped to its section, with the painter
        // state restored afterwards.
        if (item.ownerDraw && onDrawItem) {
            painter.save();
            painter.setClipRect(rect);
            onDrawItem({&painter, i, rect});
            painter.restore();
        } else {
            painter.drawText(rect.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             item.text);
        }
    }
}

// Divider i is item i's right edge, and the first edge within kGrip wins. With widths 50 and 60,
// x=108 grabs item 1 at edge 110.
int HeaderWidget::DividerAt(int x) const {
    int edge = 0;
    for (int i = 0; i < Count(); ++i) {
        edge += m_items[static_cast<size_t>(i)].width;
        if (std::abs(x - edge) <= kGrip) return i;
    }
    return -1;
}

void HeaderWidget::mousePressEvent(QMouseEvent* event) {
    const int x = static_cast<int>(event->position().x());
    m_dragItem = event->button() == Qt::LeftButton ? DividerAt(x) : -1;
    // The offset keeps the grab point's distance from the edge. A press at x=52 on an edge at 50
    // gives -2, so a move to 72 sets the width to 70.
    if (m_dragItem >= 0) m_dragOffset = ItemRect(m_dragItem).right() + 1 - x;
}

void HeaderWidget::mouseMoveEvent(QMouseEvent* event) {
    const int x = static_cast<int>(event->position().x());
    if (m_dragItem >= 0) {
        SetWidth(m_dragItem, x + m_dragOffset - ItemRect(m_dragItem).left());
        return;
    }
    // With no drag in progress, the cursor shows whether a press here would grab a divider.
    setCursor(DividerAt(x) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void HeaderWidget::mouseReleaseEvent(QMouseEvent*) {
    m_dragItem = -1;
}
