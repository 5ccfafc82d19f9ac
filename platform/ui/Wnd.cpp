/*
 * Binds a CWnd to a Qt widget and routes its messages. SendMessage goes to WindowProc, which
 * searches the class's own table and then each base table in turn, runs the first matching entry's
 * thunk, and otherwise falls back to DefWindowProc, which returns 0. Attach records a connection
 * that clears the widget pointer when Qt destroys the widget; Detach removes it, and the
 * destructor does both that and ends the window's timers. The text, enabling, focus and geometry
 * calls act on the widget according to its Qt type and do nothing when no widget is attached.
 */
#include "platform/ui/Wnd.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <map>

#include "platform/base/MessageBox.h"
#include "platform/ui/Timers.h"
#include "platform/ui/qt/QtRect.h"
#include "platform/ui/qt/QtText.h"
#include "platform/ui/qt/WidgetLink.h"

namespace {
// Connections that clear a window's widget pointer when Qt deletes the
// widget (children go with their dialog).
// Never destroyed: global windows (the column header) outlive function statics.
std::map<const CWnd*, QMetaObject::Connection>& DestroyedConnections() {
    static auto* connections = new std::map<const CWnd*, QMetaObject::Connection>;
    return *connections;
}
}  // namespace

// Once the timers keyed by this window are gone, a tick that is still posted finds no record and
// is dropped. Detach then removes the connection whose handler writes into this object.
CWnd::~CWnd() {
    KillAllTimers(this);
    Detach();
}

const MessageMap* CWnd::GetThisMessageMap() {
    // The root table has no entries and no base, so the walk in WindowProc ends here.
    static const MessageMap map{nullptr, nullptr, 0};
    return &map;
}

const MessageMap* CWnd::GetMessageMap() const {
    return GetThisMessageMap();
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Tables are searched from the most-derived class down, so a derived class's entry hides a
    // base class's entry for the same message; within one table the first match wins.
    for (const MessageMap* map = GetMessageMap(); map != nullptr;
         map = map->base ? map->base() : nullptr) {
        for (std::size_t i = 0; i < map->count; ++i) {
            const MessageMapEntry& e = map->entries[i];
            if (e.message != message) continue;
            // WM_COMMAND entries must match both halves of wParam: the high word is the
            // notification code and the low word is the control id. For example, MAKEWPARAM(1001,
            // BN_CLICKED) runs only an entry that has id 1001 and that code.
            if (message == WM_COMMAND &&
                (e.code != HIWORD(static_cast<DWORD>(wParam)) ||
                 static_cast<WORD>(e.id) != LOWORD(static_cast<DWORD>(wParam))))
                continue;
            return e.thunk(this, wParam, lParam);
        }
    }
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT, WPARAM, LPARAM) {
    return 0;
}

void CWnd::Attach(QWidget* widget, int id) {
    // Detaching first means that rebinding leaves no earlier connection behind that would clear
    // m_widget when the old widget dies.
    Detach();
    m_widget = widget;
    m_id = id;
    if (widget == nullptr) return;
    // There is one connection per window, keyed by this; it clears m_widget once Qt deletes the
    // widget, for example when the widget is the child of a dialog that has been deleted.
    DestroyedConnections()[this] =
        QObject::connect(widget, &QObject::destroyed, [this] { m_widget = nullptr; });
}

void CWnd::Detach() {
    auto& connections = DestroyedConnections();
    const auto it = connections.find(this);
    if (it != connections.end()) {
        QObject::disconnect(it->second);
        connections.erase(it);
    }
    m_widget = nullptr;
}

void CWnd::SetWindowText(const std::string& text) {
    if (m_widget == nullptr) return;
    const QString qtext = ToQString(text);
    if (auto* edit = qobject_cast<QLineEdit*>(m_widget)) {
        edit->setText(qtext);
        // The platform notifies a change also when the text is the same.
        NotifyParent(edit, EN_CHANGE);
    } else if (auto* label = qobject_cast<QLabel*>(m_widget)) {
        label->setText(qtext);
        // The label is painted at once, so the new text shows even while a long handler keeps the
        // message loop from running.
        if (label->isVisible()) label->repaint();
    } else if (auto* button = qobject_cast<QAbstractButton*>(m_widget)) {
        button->setText(qtext);
    } else if (m_widget->isWindow()) {
        m_widget->setWindowTitle(qtext);
    }
}

std::string CWnd::GetWindowText() const {
    QString text;
    if (m_widget == nullptr) return {};
    if (auto* edit = qobject_cast<QLineEdit*>(m_widget))
        text = edit->text();
    else if (auto* label = qobject_cast<QLabel*>(m_widget))
        text = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(m_widget))
        text = button->text();
    else if (m_widget->isWindow())
        text = m_widget->windowTitle();
    return ToUtf8(text);
}

int CWnd::GetWindowTextLength() const {
    // This is a length in bytes of the converted string, so a character that takes several bytes
    // counts several times.
    return static_cast<int>(GetWindowText().size());
}

BOOL CWnd::EnableWindow(BOOL enable) {
    if (m_widget == nullptr) return FALSE;
    // The return value is the state before the change: TRUE if the widget was disabled.
    const BOOL wasDisabled = m_widget->isEnabled() ? FALSE : TRUE;
    m_widget->setEnabled(enable != FALSE);
    return wasDisabled;
}

void CWnd::SetFocus() {
    if (m_widget) m_widget->setFocus(Qt::OtherFocusReason);
}

void CWnd::Invalidate(BOOL) {
    if (m_widget == nullptr) return;
    m_widget->update();
    // A scroll area draws its content on its viewport, so the viewport is updated as well.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(m_widget)) area->viewport()->update();
}

void CWnd::GetClientRect(CRect* rect) const {
    if (m_widget == nullptr) return;
    // The client rectangle starts at (0,0) and has the widget's size; GetRectInParent uses the
    // geometry relative to the parent instead.
    static_cast<RECT&>(*rect) = ToRect(m_widget->rect());
}

void CWnd::GetRectInParent(CRect* rect) const {
    if (m_widget == nullptr) return;
    static_cast<RECT&>(*rect) = ToRect(m_widget->geometry());
}

int CWnd::MessageBox(const std::string& text, const std::string& caption, UINT type) {
    return PresentMessageBox({text, caption, type, m_widget});
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null handle sends nothing and yields 0.
    return hwnd ? hwnd->SendMessage(message, wParam, lParam) : 0;
}
