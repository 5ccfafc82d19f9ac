/*
 * Helpers that let widget tests act as an operator and then observe the result: a scoped temporary
 * working directory, whole-file reads and writes, the monitor dialog's list contents, clicks and
 * keystrokes sent through QTest or direct key events, and ways to run the event loop. The input
 * helpers reach the Qt widget behind a CWnd through GetWidget and use it without a null check,
 * while IsEnabled and HasFocus answer false for a null widget. After an action,
 * DeliverPostedEvents or ProcessEventsFor runs the queue so its effects are in place before a test
 * asserts.
 */
#include "tests/uisupport/UiTestSupport.h"

#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/ui/qt/ListBoxWidget.h"

ScopedTempDir::ScopedTempDir() {
    char cwd[4096];
    // If getcwd fails, m_previous stays empty and the destructor does not change back.
    if (getcwd(cwd, sizeof cwd) != nullptr) m_previous = cwd;
    char pattern[] = "/tmp/kelmar-test-XXXXXX";
    // mkdtemp rewrites the trailing XXXXXX in place, which is why the pattern is a writable array.
    const char* made = mkdtemp(pattern);
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = made;
    if (chdir(m_path.c_str()) != 0) throw std::runtime_error("chdir failed");
}

ScopedTempDir::~ScopedTempDir() {
    // Leaves the temporary directory before removing it, so the process is not left in a deleted
    // directory.
    if (!m_previous.empty() && chdir(m_previous.c_str()) != 0) {
        // nothing sensible to do in a destructor
    }
    // The error_code overload keeps remove_all from throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A file that cannot be opened gives an empty string, the same as an empty file.
    out << in.rdbuf();
    return out.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    // trunc replaces any earlier contents instead of appending.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

namespace {

std::vector<std::string> ListLines(const CListBox& list) {
    std::vector<std::string> lines;
    // max with 0 keeps a negative count from becoming a huge size_t in reserve.
    lines.reserve(static_cast<std::size_t>(std::max(list.GetCount(), 0)));
    for (int i = 0; i < list.GetCount(); ++i) lines.push_back(list.GetText(i));
    return lines;
}

}  // namespace

std::vector<std::string> TestMonitorDlg::Results() const {
    return ListLines(m_listResults);
}

std::vector<std::string> TestMonitorDlg::Hosts() const {
    return ListLines(m_listHosts);
}

void ClickButton(CWnd& button) {
    QTest::mouseClick(button.GetWidget(), Qt::LeftButton);
}

void TypeText(CWnd& edit, const std::string& utf8) {
    QWidget* w = edit.GetWidget();
    w->setFocus();
    // End puts the caret after the current text, so typing appends rather than inserting at the
    // caret or replacing a selection.
    QTest::keyClick(w, Qt::Key_End);
    // One key event per character with its text: QTest's key tables know
    // only ASCII, and a field takes whatever text a key event carries.
    for (const QChar c : QString::fromUtf8(utf8.c_str())) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
        QCoreApplication::sendEvent(w, &release);
    }
}

void ClearByKeys(CWnd& edit) {
    QWidget* w = edit.GetWidget();
    w->setFocus();
    // Ctrl+A selects everything so one Delete empties the field, the way an operator would clear
    // it.
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Delete);
}

void MoveFocusAway(CWnd& from, CWnd& to) {
    // Focusing "from" first makes the second call a real focus change out of it, even when it did
    // not hold focus before.
    from.GetWidget()->setFocus();
    to.GetWidget()->setFocus();
}

void SelectListItem(CListBox& list, int index) {
    auto* widget = dynamic_cast<ListBoxWidget*>(list.GetWidget());
    // Qt item views take mouse events on their viewport; the click lands at the centre of the
    // item's rectangle.
    const QRect rect = widget->ItemRect(index);
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

void PressKey(QWidget* widget, int qtKey) {
    QTest::keyClick(widget, static_cast<Qt::Key>(qtKey));
}

bool IsEnabled(const CWnd& control) {
    return control.GetWidget() != nullptr && control.GetWidget()->isEnabled();
}

bool HasFocus(const CWnd& control) {
    const QWidget* widget = control.GetWidget();
    if (widget == nullptr) return false;
    // Reads the window's own focusWidget, so no active window is needed; isAncestorOf counts a
    // control whose inner field holds focus.
    const QWidget* focus = widget->window()->focusWidget();
    return focus != nullptr && (focus == widget || widget->isAncestorOf(focus));
}

namespace {

constexpr int kDeliveryBoundMs = 30000;

// Takes the marker that DeliverPostedEvents posts behind what is queued.
class MarkerReceiver : public QObject {
public:
    static QEvent::Type Type() {
        // The static local registers the type once per process, so every marker shares one id.
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    bool arrived = false;

protected:
    bool event(QEvent* event) override {
        // Any other event keeps QObject's handling.
        if (event->type() != Type()) return QObject::event(event);
        arrived = true;
        return true;
    }
};

}  // namespace

bool DeliverPostedEvents() {
    MarkerReceiver receiver;
    // Posted events are delivered in posting order, so by the time the marker arrives everything
    // queued before it has been handled.
    QCoreApplication::postEvent(&receiver, new QEvent(MarkerReceiver::Type()));
    QElapsedTimer timer;
    timer.start();
    while (!receiver.arrived && timer.elapsed() < kDeliveryBoundMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // On timeout the marker is withdrawn so it is never delivered to the receiver once it is
    // destroyed at return.
    if (!receiver.arrived) QCoreApplication::removePostedEvents(&receiver);
    return receiver.arrived;
}

void ProcessEventsFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    // do-while runs at least one round, even for zero or negative milliseconds.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < milliseconds);
}
