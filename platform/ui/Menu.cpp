#include "platform/ui/Menu.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>
#include <set>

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

// The key an item's "&" marks, upper-cased; 0 for none.
int KeyOf(const QAction* action) {
    const QKeySequence key = QKeySequence::mnemonic(action->text());
    return key.isEmpty() ? 0 : key[0].key();
}

// Drops an item's key: "削除(&D)" becomes "削除", "&Delete" "Delete"; "&&"
// stands for "&" and stays.
void DropKey(QAction* action) {
    QString text = action->text();
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        const bool bracketed =
            i > 0 && text[i - 1] == u'(' && i + 2 < text.size() && text[i + 2] == u')';
        if (bracketed) {
            text.remove(i - 1, 4);
        } else {
            text.remove(i, 1);
        }
        action->setText(text);
        return;
    }
}

// Every item keeps a key of its own: where a translation gives one of Qt's
// own items (an edit field's undo, copy, ...) the key of one of ours, ours
// keeps it and Qt's item goes without.
void KeepOurKeys(QMenu* menu) {
    const QList<QAction*> actions = menu->actions();
    std::set<int> ours;
    for (const QAction* action : actions)
        if (CommandOf(action) != 0 && KeyOf(action) != 0) ours.insert(KeyOf(action));
    for (QAction* action : actions)
        if (CommandOf(action) == 0 && !action->isSeparator() && ours.contains(KeyOf(action)))
            DropKey(action);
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
    KeepOurKeys(m_menu);
    const UINT_PTR command = CommandOf(Choose(m_menu, TrackPoint(x, y)));
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(command);
    if (command == 0) return FALSE;
    if (owner) owner->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0);
    return TRUE;
}
