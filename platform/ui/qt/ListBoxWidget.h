// Internal: the list box control, drawn by itself or by its owner. Its
// selection changes report to the owner only when the operator makes them.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

class QPainter;

class ListBoxWidget : public QAbstractScrollArea {
public:
    struct DrawRequest {
        QPainter* painter = nullptr;
        int item = -1;  // -1: no item (an empty list that has the focus)
        QRect rect;
        bool selected = false;
        bool focused = false;
    };

    ListBoxWidget(bool sorted, bool ownerDraw, QWidget* parent);

    int AddString(const QString& text);
    int InsertString(int index, const QString& text);
    void ResetContent();
    int Count() const { return static_cast<int>(m_items.size()); }
    QString Text(int index) const;
    int CurSel() const { return m_curSel; }
    int SetCurSel(int index);  // from the program: no notification
    int ItemHeight() const { return m_itemHeight; }
    QRect ItemRect(int index) const;
    int TopIndex() const;

    // The owner's drawing, for an owner-drawn list; the selection and
    // double-click notifications (operator only).
    std::function<void(const DrawRequest&)> onDrawItem;
    std::function<void()> onSelChange;
    std::function<void()> onDoubleClick;

    // Paints now, so that lines appended while the thread is busy show.
    void RepaintNow();

    // A tip for part of an item, between x = left and right; an empty text
    // removes it. TipAt: the tip for a point of the viewport, empty for none.
    void SetItemTip(int index, int left, int right, const QString& text);
    QString TipAt(const QPoint& pos) const;

protected:
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int ItemAt(const QPoint& pos) const;
    void SelectByOperator(int index);
    void EnsureVisible(int index);
    void UpdateScrollRange();
    void DrawDefault(QPainter& painter, int item, const QRect& rect, bool selected);

    struct ItemTip {
        int left = 0;
        int right = 0;
        QString text;
    };

    QStringList m_items;
    std::map<int, ItemTip> m_tips;  // by item
    int m_curSel = -1;
    bool m_sorted;
    bool m_ownerDraw;
    int m_itemHeight;
};
