/*
 * Draws a list box on a scroll area whose vertical scroll bar value is the index of the top item,
 * with every row m_itemHeight pixels high. Items live in m_items, with an optional tip per item in
 * m_tips. When button text is set, m_buttons holds one push button per item at the same index.
 * Mouse, keyboard and item-button selections all pass through SelectByOperator, which reports them
 * through onSelChange; SetCurSel changes the selection silently. Owner-drawn lists hand each
 * visible item to onDrawItem instead of DrawDefault.
 */
#include "platform/ui/qt/ListBoxWidget.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

ListBoxWidget::ListBoxWidget(bool sorted, bool ownerDraw, QWidget* parent)
    : QAbstractScrollArea(parent), m_sorted(sorted), m_ownerDraw(ownerDraw) {
    // An owner-drawn list that answers no measuring request keeps the
    // default item height: the font's line height plus a little room.
    m_itemHeight = fontMetrics().height() + 4;
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One scroll step moves by one item, because the scroll value is an item index.
    verticalScrollBar()->setSingleStep(1);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // The item buttons follow every scroll.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceItemButtons(); });
}

// Unsorted lists append. Sorted ones compare without case, so adding "banana" to "apple", "Banana"
// lands at index 2.
int ListBoxWidget::AddString(const QString& text) {
    int index = static_cast<int>(m_items.size());
    if (m_sorted) {
        // Text order; an equal item goes after those already there.
        const auto it = std::upper_bound(m_items.begin(), m_items.end(), text,
                                         [](const QString& a, const QString& b) {
                                             return QString::compare(a, b, Qt::CaseInsensitive) < 0;
                                         });
        index = static_cast<int>(it - m_items.begin());
    }
    return InsertString(index, text);
}

// An out-of-range index appends.
int ListBoxWidget::InsertString(int index, const QString& text) {
    if (index < 0 || index > Count()) index = Count();
    m_items.insert(index, text);
    // The selection stays on the same text: with selection 2, inserting at 1 makes it 3.
    if (m_curSel >= index) ++m_curSel;
    // A sorted insert moves the tips of the items after it along.
    std::map<int, ItemTip> tips;
    for (auto& [item, tip] : m_tips) tips.emplace(item >= index ? item + 1 : item, std::move(tip));
    m_tips = std::move(tips);
    // The new button goes in at the same index, keeping m_buttons parallel to m_items.
    if (!m_buttonText.isEmpty()) m_buttons.insert(m_buttons.begin() + index, MakeItemButton());
    UpdateScrollRange();
    PlaceItemButtons();
    RepaintNow();
    return index;
}

// Clears items, tips, buttons and selection without sending onSelChange.
void ListBoxWidget::ResetContent() {
    m_items.clear();
    m_tips.clear();
    DropItemButtons();
    m_curSel = -1;
    UpdateScrollRange();
    RepaintNow();
}

QString ListBoxWidget::Text(int index) const {
    return index >= 0 && index < Count() ? m_items.at(index) : QString();
}

// -1 clears the selection. Any other out-of-range index also clears it and returns -1, so
// SetCurSel(5) on 3 items deselects. No notification is sent either way.
int ListBoxWidget::SetCurSel(int index) {
    if (index < -1 || index >= Count()) {
        m_curSel = -1;
        viewport()->update();
        return -1;
    }
    m_curSel = index;
    if (index >= 0) EnsureVisible(index);
    viewport()->update();
    return index;
}

int ListBoxWidget::TopIndex() const {
    return verticalScrollBar()->value();
}

// Rows above the top item get a negative y. With top 4 and height 20, item 6 starts at y 40.
QRect ListBoxWidget::ItemRect(int index) const {
    return QRect(0, (index - TopIndex()) * m_itemHeight, viewport()->width(), m_itemHeight);
}

// Repaints at once rather than queuing an update, but only when redraw is on and the list is
// shown.
void ListBoxWidget::RepaintNow() {
    if (m_redraw && isVisible()) viewport()->repaint();
}

// While redraw is off, the repaints after inserts and resets are skipped; turning it back on
// repaints once.
void ListBoxWidget::SetRedraw(bool redraw) {
    m_redraw = redraw;
    if (redraw) RepaintNow();
}

// Replaces every button. Empty text removes them, and ItemButtonWidth then gives the text the full
// width again.
void ListBoxWidget::SetItemButtons(const QString& text) {
    DropItemButtons();
    m_buttonText = text;
    if (!text.isEmpty()) {
        for (int i = 0; i < Count(); ++i) m_buttons.push_back(MakeItemButton());
    }
    PlaceItemButtons();
    viewport()->update();
}

// Later, not now: the list may be emptied from the handler of one of them.
void ListBoxWidget::DropItemButtons() {
    for (QPushButton* button : m_buttons) {
        button->hide();
        button->deleteLater();
    }
    m_buttons.clear();
}

// Returns null for an index with no button.
QPushButton* ListBoxWidget::ItemButton(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_buttons.size()) return nullptr;
    return m_buttons[static_cast<std::size_t>(index)];
}

QPushButton* ListBoxWidget::MakeItemButton() {
    auto* button = new QPushButton(m_buttonText, viewport());
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    // Found by the button itself at the click: items before it may have come
    // or gone since it was made.
    connect(button, &QPushButton::clicked, this, [this, button] { ClickedItemButton(button); });
    return button;
}

// A button already dropped is not found and does nothing. Otherwise its item is selected, and
// onSelChange runs before onItemButton.
void ListBoxWidget::ClickedItemButton(const QPushButton* button) {
    const auto at = std::find(m_buttons.begin(), m_buttons.end(), button);
    if (at == m_buttons.end()) return;
    SelectByOperator(static_cast<int>(at - m_buttons.begin()));
    if (onItemButton) onItemButton();
}

int ListBoxWidget::ItemButtonWidth() const {
    if (m_buttonText.isEmpty()) return 0;
    // The button is as wide as its text plus 12 pixels of padding.
    return fontMetrics().horizontalAdvance(m_buttonText) + 12;
}

// Each button sits at the right end of its row, 1 pixel in from the top and bottom. Rows scrolled
// out of view hide their buttons: with rows 20 high, top 0 and a viewport 100 high, item 5 starts
// at 100 and is hidden.
void ListBoxWidget::PlaceItemButtons() {
    const int width = ItemButtonWidth();
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const QRect line = ItemRect(static_cast<int>(i));
        QPushButton* button = m_buttons[i];
        if (line.bottom() < 0 || line.top() >= viewport()->height()) {
            button->hide();
            continue;
        }
        button->setGeometry(line.right() - width, line.top() + 1, width, line.height() - 2);
        button->show();
    }
}

void ListBoxWidget::SetItemTip(int index, int left, int right, const QString& text) {
    if (text.isEmpty()) {
        m_tips.erase(index);
        return;
    }
    if (index < 0 || index >= Count()) return;
    m_tips[index] = ItemTip{left, right, text};
}

// A tip shows only inside [left, right) of the row under pos. ItemAt's -1 matches none, as
// SetItemTip stores no negative index.
QString ListBoxWidget::TipAt(const QPoint& pos) const {
    const auto tip = m_tips.find(ItemAt(pos));
    if (tip == m_tips.end() || pos.x() < tip->second.left || pos.x() >= tip->second.right) {
        return {};
    }
    return tip->second.text;
}

bool ListBoxWidget::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = TipAt(help->pos());
    // With no tip here, any tip still showing is hidden.
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const int item = ItemAt(help->pos());
    const ItemTip& tip = m_tips.at(item);
    const QRect area(tip.left, ItemRect(item).top(), tip.right - tip.left, m_itemHeight);
    // Passing the span as the tip's area hides the tip once the pointer leaves it.
    QToolTip::showText(help->globalPos(), text, viewport(), area);
    return true;
}

void ListBoxWidget::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const int top = TopIndex();
    // The extra row covers a part row at the bottom.
    const int visible = viewport()->height() / m_itemHeight + 1;
    // An empty owner-drawn list with the focus still asks the owner to draw its focus, with item
    // -1.
    if (m_ownerDraw && m_items.isEmpty() && hasFocus() && onDrawItem) {
        onDrawItem({&painter, -1, QRect(0, 0, viewport()->width(), m_itemHeight), false, true});
        return;
    }
    for (int i = top; i < Count() && i <= top + visible; ++i) {
        const QRect rect = ItemRect(i);
        const bool selected = i == m_curSel;
        if (m_ownerDraw && onDrawItem) {
            painter.save();
            // Only the selected item is drawn focused, and only while the list has the focus. Save
            // and restore keep the owner's pen and clip changes from reaching the next item.
            onDrawItem({&painter, i, rect, selected, hasFocus() && selected});
            painter.restore();
        } else {
            DrawDefault(painter, i, rect, selected);
        }
    }
}

void ListBoxWidget::DrawDefault(QPainter& painter, int item, const QRect& rect, bool selected) {
    const QPalette& pal = palette();
    if (selected) painter.fillRect(rect, pal.color(QPalette::Highlight));
    painter.setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // The text stops short of the item's button, and says it was cut there;
    // a list without buttons clips its lines as it always has.
    const QRect textRect = rect.adjusted(2, 0, -2 - ItemButtonWidth(), 0);
    const QString& text = m_items.at(item);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     m_buttonText.isEmpty() ? text
                                            : painter.fontMetrics().elidedText(text, Qt::ElideRight,
                                                                               textRect.width()));
    // The focused selection gets a dotted frame.
    if (selected && hasFocus()) {
        painter.setPen(QPen(pal.color(QPalette::HighlightedText), 1, Qt::DotLine));
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

int ListBoxWidget::ItemAt(const QPoint& pos) const {
    if (pos.y() < 0) return -1;
    // With top 3 and height 20, y 45 gives item 5, or -1 if the list is shorter.
    const int index = TopIndex() + pos.y() / m_itemHeight;
    return index < Count() ? index : -1;
}

int ListBoxWidget::ItemAtScreenPoint(const QPoint& global) const {
    const QPoint pos = viewport()->mapFromGlobal(global);
    // Points outside the viewport hit no item.
    if (!viewport()->rect().contains(pos)) return -1;
    return ItemAt(pos);
}

void ListBoxWidget::SelectByOperator(int index) {
    // An out-of-range index, such as a click below the last item, changes nothing.
    if (index < 0 || index >= Count()) return;
    m_curSel = index;
    EnsureVisible(index);
    // The list is repainted at once, before onSelChange runs.
    viewport()->repaint();
    // The platform reports every operator selection, also of the same item.
    if (onSelChange) onSelChange();
}

void ListBoxWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The list takes the focus on a click unless its policy forbids it.
    if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
    SelectByOperator(ItemAt(event->position().toPoint()));
}

void ListBoxWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A double click reports only when it lands on an item.
    if (ItemAt(event->position().toPoint()) >= 0 && onDoubleClick) onDoubleClick();
}

void ListBoxWidget::keyPressEvent(QKeyEvent* event) {
    // An empty list ignores every key so that it reaches the parent.
    if (Count() == 0) {
        event->ignore();
        return;
    }
    // A page is one row less than fits, at least 1: a viewport 100 high with 20-pixel rows gives
    // 4. With no selection, Up and Down go to item 0, and the paging keys count from item 0.
    const int page = std::max(1, viewport()->height() / m_itemHeight - 1);
    const int from = m_curSel < 0 ? 0 : m_curSel;
    int to = -1;
    switch (event->key()) {
        case Qt::Key_Up:
            to = m_curSel < 0 ? 0 : std::max(0, from - 1);
            break;
        case Qt::Key_Down:
            to = m_curSel < 0 ? 0 : std::min(Count() - 1, from + 1);
            break;
        case Qt::Key_Home:
            to = 0;
            break;
        case Qt::Key_End:
            to = Count() - 1;
            break;
        case Qt::Key_PageUp:
            to = std::max(0, from - page);
            break;
        case Qt::Key_PageDown:
            to = std::min(Count() - 1, from + page);
            break;
        default:
            event->ignore();
            return;
    }
    // A key that does not move the selection reports nothing.
    if (to != m_curSel) SelectByOperator(to);
}

// A new height changes how many rows fit, and so the scroll range and the button placement.
void ListBoxWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
    PlaceItemButtons();
}

// The focus rectangle and the owner's focus drawing depend on focus, hence the repaint.
void ListBoxWidget::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void ListBoxWidget::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// Scrolls just far enough to show the item. With 5 rows, top 2 and index 9, the top becomes 5.
void ListBoxWidget::EnsureVisible(int index) {
    const int rows = std::max(1, viewport()->height() / m_itemHeight);
    QScrollBar* bar = verticalScrollBar();
    if (index < bar->value())
        bar->setValue(index);
    else if (index >= bar->value() + rows)
        bar->setValue(index - rows + 1);
}

void ListBoxWidget::UpdateScrollRange() {
    const int rows = std::max(1, viewport()->height() / m_itemHeight);
    // The range stops where the last page is full: 12 items and 5 rows give 0..7.
    verticalScrollBar()->setRange(0, std::max(0, Count() - rows));
    verticalScrollBar()->setPageStep(rows);
}
