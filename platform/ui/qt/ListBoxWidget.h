// Internal: the list box control, drawn by itself or by its owner. Its
// selection changes report to the owner only when the operator makes them.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

class QPainter;
class QPushButton;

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
    // The item under a point of the screen; -1 when none is.
    int ItemAtScreenPoint(const QPoint& global) const;

    // The owner's drawing, for an owner-drawn list; the selection and
    // double-click notifications (operator only).
    std::function<void(const DrawRequest&)> onDrawItem;
    std::function<void()> onSelChange;
    std::function<void()> onDoubleClick;
    std::function<void()> onItemButton;

    // Every item gets a push button with this text at the right of its line;
    // an empty text removes them. ItemButton: item index's, or nullptr.
    void SetItemButtons(const QString& text);
    QPushButton* ItemButton(int index) const;

    // Paints now, so that lines appended while the thread is busy show;
    // nothing while redrawing is off.
    void RepaintNow();
    // Off: changes are not painted until it is turned on again, which paints.
    void SetRedraw(bool redraw);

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
    QPushButton* MakeItemButton();
    void DropItemButtons();
    void ClickedItemButton(const QPushButton* button);
    // Puts the buttons of the items in view at their lines, hides the rest.
    void PlaceItemButtons();
    int ItemButtonWidth() const;

    struct ItemTip {
        int left = 0;
        int right = 0;
        QString text;
    };

    QStringList m_items;
    std::map<int, ItemTip> m_tips;  // by item
    QString m_buttonText;
    std::vector<QPushButton*> m_buttons;  // by item, when m_buttonText is set; children
    int m_curSel = -1;
    bool m_sorted;
    bool m_ownerDraw;
    int m_itemHeight;
    bool m_redraw = true;
};
