/*
 * Draws the tray icon's three looks from the window icon and shows them through QSystemTrayIcon,
 * with a context menu that calls the TrayMenu handlers. Look, tooltip and handlers can be stored
 * at any time. The Qt tray and menu are made only when the icon is first made visible, and they
 * then take the stored look and tooltip. Later SetLook or SetToolTip calls update a tray that
 * already exists.
 */
#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <utility>

#include "platform/desktop/TrayIcon.h"

namespace {

// The sizes drawn; the tray picks among them.
constexpr int kSizes[] = {16, 22, 32, 48, 64};

// Each pixel becomes grey by qGray but keeps its alpha, so the icon's shape stays. Converting to
// ARGB32 first lets each scan line be read as QRgb values.
QImage Greyed(const QImage& image) {
    QImage grey = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int g = qGray(line[x]);
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    return grey;
}

// The window icon at the size, with a coloured mark in its lower right
// corner for the checked looks.
QPixmap Drawn(const QIcon& base, TrayLook look, int size) {
    // QIcon may return a pixmap smaller than asked for; scaling forces it to exactly size by size,
    // so the mark lands in the corner.
    QPixmap pixmap =
        base.pixmap(size, size).scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (look == TrayLook::kUnchecked) return QPixmap::fromImage(Greyed(pixmap.toImage()));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The mark covers the lower right quarter: at size 32 it is a 16 by 16 disc from (16,16),
    // outlined in white 2 pixels wide, green for kAllUp and red otherwise.
    const int mark = size / 2;
    const QRectF disc(size - mark, size - mark, mark, mark);
    painter.setPen(QPen(Qt::white, qMax(1, size / 16)));
    painter.setBrush(look == TrayLook::kAllUp ? QColor(0, 160, 0) : QColor(220, 0, 0));
    painter.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
    return pixmap;
}

QIcon LookIcon(const QIcon& base, TrayLook look) {
    QIcon icon;
    for (int size : kSizes) icon.addPixmap(Drawn(base, look, size));
    return icon;
}

class SystemTrayIcon : public ITrayIcon {
public:
    // The HICON handle carries a pointer to a QIcon; a null handle gives an empty base icon.
    explicit SystemTrayIcon(HICON windowIcon)
        : m_base(windowIcon ? *static_cast<const QIcon*>(windowIcon) : QIcon()) {}

    void SetVisible(bool visible) override {
        // Hiding before the icon was ever shown creates nothing.
        if (visible && !m_tray) Create();
        if (m_tray) m_tray->setVisible(visible);
    }
    void SetLook(TrayLook look) override {
        m_look = look;
        if (m_tray) m_tray->setIcon(LookIcon(m_base, look));
    }
    void SetToolTip(const std::string& text) override {
        m_toolTip = QString::fromStdString(text);
        if (m_tray) m_tray->setToolTip(m_toolTip);
    }
    // The menu's lambdas read m_handlers when an item fires, so new handlers also apply to a menu
    // already built.
    void SetMenu(TrayMenu menu) override { m_handlers = std::move(menu); }

private:
    // Only where a tray is there: elsewhere Qt would warn and show nothing.
    void Create() {
        if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
        m_menu = std::make_unique<QMenu>();
        m_menu->addAction(QString::fromUtf8("ウィンドウを表示(&S)"),
                          [this] { Run(m_handlers.showWindow); });
        m_menu->addAction(QString::fromUtf8("ＰＩＮＧｉｎｇ(&P)"),
                          [this] { Run(m_handlers.pingNow); });
        QAction* schedule = m_menu->addAction(QString::fromUtf8("一定時間毎にチェックする(&C)"),
                                              [this] { Run(m_handlers.toggleSchedule); });
        schedule->setCheckable(true);
        m_menu->addSeparator();
        m_menu->addAction(QString::fromUtf8("終了(&X)"), [this] { Run(m_handlers.quit); });
        // The check mark is refreshed from scheduleOn each time the menu opens; without that
        // handler it shows unchecked.
        QObject::connect(m_menu.get(), &QMenu::aboutToShow, [this, schedule] {
            schedule->setChecked(m_handlers.scheduleOn && m_handlers.scheduleOn());
        });
        m_tray = std::make_unique<QSystemTrayIcon>(LookIcon(m_base, m_look));
        m_tray->setToolTip(m_toolTip);
        m_tray->setContextMenu(m_menu.get());
        QObject::connect(m_tray.get(), &QSystemTrayIcon::activated,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             // Only Trigger, a plain click, runs showWindow; other activation
                             // reasons do nothing here.
                             if (reason == QSystemTrayIcon::Trigger) Run(m_handlers.showWindow);
                         });
    }
    // An item whose handler is empty does nothing.
    static void Run(const std::function<void()>& handler) {
        if (handler) handler();
    }

    QIcon m_base;
    TrayLook m_look = TrayLook::kUnchecked;
    QString m_toolTip;
    TrayMenu m_handlers;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
};

}  // namespace

std::unique_ptr<ITrayIcon> CreateTrayIcon(HICON windowIcon) {
    return std::make_unique<SystemTrayIcon>(windowIcon);
}
