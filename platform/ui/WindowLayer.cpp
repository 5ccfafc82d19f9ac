#include "platform/ui/qt/WindowLayer.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

#include "platform/base/BlockingWait.h"
#include "platform/ui/Dialog.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/WinApp.h"

namespace {

QString FontFamily() {
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const char* name : {"IPAPGothic", "IPAPゴシック", "IPAGothic"})
            if (families.contains(QString::fromUtf8(name))) return QString::fromUtf8(name);
        const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
        return japanese.isEmpty() ? QString() : japanese.first();
    }();
    return family;
}

QMessageBox::Icon IconFor(UINT type) {
    switch (type & MB_ICONMASK) {
        case 0x10:
            return QMessageBox::Critical;
        case 0x20:
            return QMessageBox::Question;
        case 0x30:
            return QMessageBox::Warning;
        case 0x40:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// A box of the platform's kind: its text as it stands (a CR LF pair or a
// line feed breaks the line), OK or OK and Cancel.
int PresentWithQt(const MessageBoxRequest& request) {
    QWidget* owner = static_cast<QWidget*>(request.owner);
    if (owner == nullptr) owner = QApplication::activeModalWidget();
    if (owner == nullptr) owner = QApplication::activeWindow();
    QString text =
        QString::fromUtf8(request.text.data(), static_cast<qsizetype>(request.text.size()));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(IconFor(request.type), QString::fromUtf8(request.caption.c_str()), text,
                    QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);
    // The platform's own button texts, in the user interface's language.
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QPushButton* cancel = nullptr;
    if ((request.type & 0x0F) == MB_OKCANCEL)
        cancel = box.addButton(QString::fromUtf8("キャンセル"), QMessageBox::RejectRole);
    box.setDefaultButton((request.type & 0x0F00) == 0x0100 && cancel ? cancel : ok);
    box.setEscapeButton(cancel ? cancel : ok);
    // Its own dialog keys work even while a pump has switched a dialog's off.
    const bool keys = CDialog::DialogKeysEnabled();
    CDialog::SetDialogKeysEnabled(true);
    box.exec();
    CDialog::SetDialogKeysEnabled(keys);
    return box.clickedButton() == cancel && cancel ? IDCANCEL : IDOK;
}

// While a blocking socket call waits, the windows repaint; user input,
// timers and sockets wait for the call to end.
void RepaintWhileBlocked() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
    // Input read meanwhile is held back in Qt's queue, no longer on the X
    // socket; wake the dispatcher so the loop after the wait takes it at once
    // instead of sleeping until the next event.
    if (QAbstractEventDispatcher* dispatcher = QCoreApplication::eventDispatcher())
        dispatcher->wakeUp();
}

// While a pump delivers messages straight to their windows, keystrokes get
// no dialog handling (Tab, Enter, Escape) and are not turned into characters.
class PumpKeyFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (CDialog::DialogKeysEnabled() || event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Escape:
                return true;
            default:
                break;
        }
        return qobject_cast<QLineEdit*>(watched) != nullptr && !key->text().isEmpty();
    }
};

}  // namespace

QFont DialogFont(int pointSize) {
    QFont font(FontFamily());
    font.setPointSize(pointSize > 0 ? pointSize : 9);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// The platform's system font is a fixed-pitch gothic whose half-width cell is
// wider than a digit of the dialog font (8 pixels beside 6), so that n of its
// cells hold n digits of a line drawn in the dialog font, with room to spare.
// IPAGothic, the fixed-pitch sibling of the dialog font, sized so that its
// cell is one pixel wider than the dialog font's widest digit, keeps that.
QFont DefaultDcFont() {
    // Never destroyed: fonts must not outlive the application object.
    static const QFont* font = [] {
        const QFontMetrics dialog(DialogFont(9));
        int digit = 0;
        for (char c = '0'; c <= '9'; ++c)
            digit = std::max(digit, dialog.horizontalAdvance(QChar(c)));
        QFont fixed(QStringLiteral("IPAGothic"));
        fixed.setStyleHint(QFont::Monospace);
        fixed.setFixedPitch(true);
        for (int pixels = dialog.height(); pixels <= 64; ++pixels) {
            fixed.setPixelSize(pixels);
            if (QFontMetrics(fixed).averageCharWidth() > digit) break;
        }
        return new QFont(fixed);
    }();
    return *font;
}

QRect DialogUnitsToPixels(const QFont& font, int x, int y, int cx, int cy) {
    // The platform's base units: average width of the 52 Latin letters, and
    // the character height.
    const QFontMetrics fm(font);
    const int letters = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int baseX = (letters / 26 + 1) / 2;
    const int baseY = fm.height();
    auto mulDiv = [](int v, int num, int den) { return (v * num + den / 2) / den; };
    return QRect(mulDiv(x, baseX, 4), mulDiv(y, baseY, 8), mulDiv(cx, baseX, 4),
                 mulDiv(cy, baseY, 8));
}

void InitWindowLayer() {
    QApplication::setFont(DialogFont(9));
    SetMessageBoxPresenter(&PresentWithQt);
    SetBlockingWaitHook(&RepaintWhileBlocked);
    static PumpKeyFilter filter;
    qApp->installEventFilter(&filter);
}
