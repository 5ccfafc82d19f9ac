// Internal: the header control, a strip of button-like items whose
// dividers the operator drags; owner-drawn items are drawn by the owner.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class HeaderWidget : public QWidget {
public:
    struct Item {
        QString text;
        int width = 0;
        bool ownerDraw = false;
    };
    struct DrawRequest {
        QPainter* painter = nullptr;
        int item = -1;
        QRect rect;
    };

    explicit HeaderWidget(QWidget* parent);

    int InsertItem(int index, const Item& item);  // index past the end appends
    int Count() const { return static_cast<int>(m_items.size()); }
    const Item* At(int index) const;
    bool SetWidth(int index, int width);
    QRect ItemRect(int index) const;

    std::function<void(const DrawRequest&)> onDrawItem;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int DividerAt(int x) const;  // the item whose right edge is under x, or -1

    std::vector<Item> m_items;
    int m_dragItem = -1;
    int m_dragOffset = 0;
};
