#include "platform/ui/qt/WindowLayer.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>
#include <algorithm>
#include <memory>

#include "platform/base/BlockingWait.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/DialogKeysScope.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/qt/QtText.h"

namespace {

QString FontFamily() {
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const char* name : {"IPAPGothic", "IPAPゴシック", "IPAGothic"})
            if (families.contains(ToQString(name))) return ToQString(name);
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
    QString text = ToQString(request.text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(IconFor(request.type), ToQString(request.caption), text, QMessageBox::NoButton,
                    owner);
    box.setTextFormat(Qt::PlainText);
    // The platform's own button texts, in the user interface's language.
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QPushButton* cancel = nullptr;
    if ((request.type & 0x0F) == MB_OKCANCEL)
        cancel = box.addButton(ToQString("キャンセル"), QMessageBox::RejectRole);
    box.setDefaultButton((request.type & 0x0F00) == 0x0100 && cancel ? cancel : ok);
    box.setEscapeButton(cancel ? cancel : ok);
    // Its own dialog keys work even while a pump has switched a dialog's off.
    const DialogKeysScope keysOn(true);
    box.exec();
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
        if (DialogKeysScope::Enabled() || event->type() != QEvent::KeyPress)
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

// Qt's own texts (an edit field's menu, the file chooser) in the user
// interface's language whatever the locale, from Debian's Qt catalogue; where
// it is missing they stay in English.
void InstallQtJapanese() {
    static QTranslator* translator = nullptr;
    if (translator != nullptr) return;
    auto loaded = std::make_unique<QTranslator>(qApp);
    if (!loaded->load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    translator = loaded.release();
    QCoreApplication::installTranslator(translator);
}

// The light palette the windows were drawn for, whatever the desktop's colour
// scheme: the owner-drawn results list and header draw black on white and on
// the button face, which a dark scheme would leave unreadable beside dark
// controls. Every role is set, so a later change of the desktop's theme
// leaves it as it is.
QPalette DesignPalette() {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    const QPalette standard = fusion ? fusion->standardPalette() : QPalette(Qt::lightGray);
    QPalette palette;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = static_cast<QPalette::ColorGroup>(group);
            const auto r = static_cast<QPalette::ColorRole>(role);
            palette.setBrush(g, r, standard.brush(g, r));
        }
    }
    return palette;
}

}  // namespace

// The templates' P-Gothic fills its cell exactly: at n points its character
// height, ascent and descent together, is n points, and the dialog units
// follow from that height and its letters. IPAPGothic at the same point size
// reaches a pixel further down and runs wider in kana and kanji, so that the
// templates' labels would not fit their rectangles. Sized to the same cell
// it takes the templates' dialog units, and every label fits.
QFont DialogFont(int pointSize) {
    QFont font(FontFamily());
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(pointSize > 0 ? pointSize : 9);
    const int cell = QFontInfo(font).pixelSize();
    for (int pixels = cell; pixels > 1; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() <= cell) break;
    }
    return font;
}

// The platform's system font is a fixed-pitch gothic whose half-width cell is
// wider than a digit of the dialog font (8 pixels beside 6), so that n of its
// cells hold n digits of a line drawn in the dialog font, with room to spare.
// IPAGothic, the fixed-pitch sibling of the dialog font, sized so that its
// cell stands to the dialog font's widest digit as 8 to 6, keeps that.
QFont DefaultDcFont() {
    // Never destroyed: fonts must not outlive the application object.
    static const QFont* font = [] {
        const QFontMetrics dialog(DialogFont(9));
        int digit = 0;
        for (char c = '0'; c <= '9'; ++c)
            digit = std::max(digit, dialog.horizontalAdvance(QChar(c)));
        const int cell = (digit * 8 + 3) / 6;
        QFont fixed(QStringLiteral("IPAGothic"));
        fixed.setStyleHint(QFont::Monospace);
        fixed.setFixedPitch(true);
        for (int pixels = dialog.height(); pixels <= 64; ++pixels) {
            fixed.setPixelSize(pixels);
            if (QFontMetrics(fixed).averageCharWidth() >= cell) break;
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
    QApplication::setPalette(DesignPalette());
    InstallQtJapanese();
    SetMessageBoxPresenter(&PresentWithQt);
    SetBlockingWaitHook(&RepaintWhileBlocked);
    static PumpKeyFilter filter;
    qApp->installEventFilter(&filter);
}
