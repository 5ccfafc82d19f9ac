#include "platform/ui/Menu.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>

#include "platform/ui/Wnd.h"
#include "platform/ui/qt/QtText.h"

namespace {

PopupMenuHook& Hook() {
    static PopupMenuHook hook;
    return hook;
}

constexpr const char* kCommandProperty = "kelmarCommand";

UINT_PTR CommandOf(const QAction* action) {
    if (action == nullptr) return 0;
    const QVariant v = action->property(kCommandProperty);
    return v.isValid() ? v.value<UINT_PTR>() : 0;
}

QPoint TrackPoint(int x, int y) {
    if (x != -1 || y != -1) return {x, y};
    const QWidget* focus = QApplication::focusWidget();
    return focus ? focus->mapToGlobal(QPoint(0, focus->height())) : QPoint(0, 0);
}

// The chosen action: the test hook's choice, else the operator's.
QAction* Choose(QMenu* menu, const QPoint& at) {
    if (!Hook()) return menu->exec(at);
    PopupMenuRequest request{{}, {at.x(), at.y()}};
    const QList<QAction*> actions = menu->actions();
    for (const QAction* action : actions)
        request.items.push_back(action->isSeparator() ? std::string() : ToUtf8(action->text()));
    const int index = Hook()(request);
    if (index < 0 || index >= actions.size()) return nullptr;
    QAction* chosen = actions[index];
    // A built-in item acts by itself, as it would when clicked.
    if (CommandOf(chosen) == 0 && chosen->isEnabled()) chosen->trigger();
    return chosen;
}

}  // namespace

void SetPopupMenuHookForTesting(PopupMenuHook hook) {
    Hook() = std::move(hook);
}

CMenu::~CMenu() {
    DestroyMenu();
}

BOOL CMenu::CreatePopupMenu() {
    DestroyMenu();
    m_menu = new QMenu;
    return TRUE;
}

BOOL CMenu::CreateEditMenu(CWnd& edit) {
    auto* field = qobject_cast<QLineEdit*>(edit.GetWidget());
    if (field == nullptr) return FALSE;
    DestroyMenu();
    m_menu = field->createStandardContextMenu();
    return TRUE;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const std::string& text) {
    return InsertMenu(static_cast<UINT>(GetMenuItemCount()), flags | MF_BYPOSITION, id, text);
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR id, const std::string& text) {
    // Only positions address items here; command identifiers never do.
    if (m_menu == nullptr || !(flags & MF_BYPOSITION)) return FALSE;
    const QList<QAction*> actions = m_menu->actions();
    QAction* before = position < static_cast<UINT>(actions.size()) ? actions[position] : nullptr;
    auto* action = new QAction(m_menu);
    if (flags & MF_SEPARATOR) {
        action->setSeparator(true);
    } else {
        action->setText(ToQString(text));
        action->setProperty(kCommandProperty, QVariant::fromValue(id));
    }
    m_menu->insertAction(before, action);
    return TRUE;
}

int CMenu::GetMenuItemCount() const {
    return m_menu ? static_cast<int>(m_menu->actions().size()) : -1;
}

void CMenu::DestroyMenu() {
    delete m_menu;
    m_menu = nullptr;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner) {
    if (m_menu == nullptr) return FALSE;
    const UINT_PTR command = CommandOf(Choose(m_menu, TrackPoint(x, y)));
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(command);
    if (command == 0) return FALSE;
    if (owner) owner->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0);
    return TRUE;
}
