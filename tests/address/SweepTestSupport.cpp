/*
 * Test helpers for the address dialog. SweepNet::SendTo logs each probe's destination and runs the
 * test's hooks before passing the request on to the fake socket layer. The Post functions only
 * queue Qt events, which arrive when an event loop or the dialog's pump next runs, while
 * TypeIntoRange sends its keys at once through QTest. WhenAddressDialogRuns acts from a zero timer
 * inside the modal loop.
 */
#include "tests/address/SweepTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <QLineEdit>
#include <QTest>

#include "platform/ui/qt/IPAddressWidget.h"
#include "platform/ui/qt/ListBoxWidget.h"
#include "platform/ui/qt/WidgetLink.h"
#include "tests/uisupport/UiTestSupport.h"

// Items come in the list's own order, index 0 to GetCount() - 1; an empty list gives an empty
// vector.
std::vector<std::string> TestAddressDlg::Found() const {
    std::vector<std::string> items;
    for (int i = 0; i < m_listFound.GetCount(); ++i) items.push_back(m_listFound.GetText(i));
    return items;
}

bool TestAddressDlg::IsIdle() const {
    return IsEnabled(m_btnOk) && IsEnabled(m_btnCancel) && IsEnabled(m_btnSearch) &&
           !IsEnabled(m_btnStop);
}

// Logging first means Probed already ends with this address while the hooks run; both hooks run
// before the fake layer sends, so a click they post is still queued as this request goes out.
int SweepNet::SendTo(SOCKET s, std::span<const BYTE> data, const SocketAddress& to) {
    const std::string dotted = DottedFromNetworkOrder(to.address);
    m_probed.push_back(dotted);
    if (onEveryProbe) onEveryProbe(dotted);
    // The action stays in the map, so it also runs on every later probe of that address.
    const auto it = m_actions.find(dotted);
    if (it != m_actions.end()) it->second();
    return FakeSocketLayer::SendTo(s, data, to);
}

// Network order puts the first octet first in memory on any host, so b[0] to b[3] read out
// directly: bytes C0 A8 01 05 give 192.168.1.5.
std::string DottedFromNetworkOrder(std::uint32_t address) {
    const auto* b = reinterpret_cast<const unsigned char*>(&address);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
           std::to_string(b[3]);
}

namespace {

// postEvent takes ownership of the event and delivers it only when an event loop runs; buttons is
// the state after the event, left for a press and none for a release.
void PostMouse(QWidget* target, QEvent::Type type, const QPointF& pos, Qt::MouseButtons buttons) {
    QCoreApplication::postEvent(target, new QMouseEvent(type, pos, target->mapToGlobal(pos),
                                                        Qt::LeftButton, buttons, Qt::NoModifier));
}

QPointF ItemCentre(CListBox& list, int index) {
    auto* widget = dynamic_cast<ListBoxWidget*>(list.GetWidget());
    return QRectF(widget->ItemRect(index)).center();
}

QWidget* Viewport(CListBox& list) {
    return dynamic_cast<ListBoxWidget*>(list.GetWidget())->viewport();
}

}  // namespace

void PostClick(CWnd& control) {
    QWidget* w = control.GetWidget();
    const QPointF centre = QRectF(w->rect()).center();
    PostMouse(w, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    PostMouse(w, QEvent::MouseButtonRelease, centre, Qt::NoButton);
}

void PostListClick(CListBox& list, int index) {
    const QPointF centre = ItemCentre(list, index);
    PostMouse(Viewport(list), QEvent::MouseButtonPress, centre, Qt::LeftButton);
    PostMouse(Viewport(list), QEvent::MouseButtonRelease, centre, Qt::NoButton);
}

void PostListDoubleClick(CListBox& list, int index) {
    // The platform's order: a click, then the double click and its release.
    PostListClick(list, index);
    const QPointF centre = ItemCentre(list, index);
    PostMouse(Viewport(list), QEvent::MouseButtonDblClick, centre, Qt::LeftButton);
    PostMouse(Viewport(list), QEvent::MouseButtonRelease, centre, Qt::NoButton);
}

void PostKey(QWidget* widget, int qtKey, const std::string& text) {
    const QString qtext = QString::fromUtf8(text.c_str());
    QCoreApplication::postEvent(widget,
                                new QKeyEvent(QEvent::KeyPress, qtKey, Qt::NoModifier, qtext));
    QCoreApplication::postEvent(widget,
                                new QKeyEvent(QEvent::KeyRelease, qtKey, Qt::NoModifier, qtext));
}

void PostCloseBox(CDialog& dialog) {
    QCoreApplication::postEvent(dialog.GetWidget(), new QCloseEvent);
}

// Focus can move after any character, so each character goes to the field focused at that moment,
// or to the starting field if none is.
void TypeIntoRange(CIPAddressCtrl& range, const std::string& text, int field) {
    auto* fields = dynamic_cast<IPAddressWidget*>(range.GetWidget());
    fields->Field(field)->setFocus();
    for (const QChar c : QString::fromUtf8(text.c_str())) {
        QWidget* target = fields->focusWidget() ? fields->focusWidget() : fields->Field(field);
        QTest::keyClicks(target, QString(c));
    }
}

std::vector<std::string> RangeFields(CIPAddressCtrl& range) {
    auto* fields = dynamic_cast<IPAddressWidget*>(range.GetWidget());
    std::vector<std::string> texts;
    for (int i = 0; i < 4; ++i) texts.push_back(fields->Field(i)->text().toStdString());
    return texts;
}

void ClearRange(CIPAddressCtrl& range) {
    dynamic_cast<IPAddressWidget*>(range.GetWidget())->Clear();
}

// The zero timer fires inside the next event loop, which is the modal dialog's own loop. ASSERT_NE
// leaves only the lambda, and a dialog left open is cancelled so that its loop returns.
void WhenAddressDialogRuns(std::function<void(CAddressDlg&)> action) {
    QTimer::singleShot(0, [action = std::move(action)] {
        auto* dialog = dynamic_cast<CAddressDlg*>(LinkedWindow(QApplication::activeModalWidget()));
        ASSERT_NE(dialog, nullptr) << "no address dialog runs";
        action(*dialog);
        if (dialog->IsEnded()) return;
        ADD_FAILURE() << "the address dialog is still open";
        dialog->EndDialog(IDCANCEL);
    });
}
