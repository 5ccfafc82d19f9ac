// Support for tests that drive the real dialogs on Qt's offscreen platform:
// a temporary current directory, a message box recorder that answers boxes,
// and the monitor window with its controls in reach.
#pragma once

#include <string>
#include <vector>

#include "monitor/MonitorDlg.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/Timers.h"
#include "tests/support/MessageBoxRecorder.h"

class QWidget;

// Makes a fresh directory the current one for the test's life (the settings
// file lives in the current directory), and removes it afterwards.
class ScopedTempDir {
public:
    ScopedTempDir();
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
    std::string m_previous;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// The monitor window with its protected members reachable by tests.
class TestMonitorDlg : public CMonitorDlg {
public:
    using CMonitorDlg::m_btnAdd;
    using CMonitorDlg::m_btnDelete;
    using CMonitorDlg::m_btnPing;
    using CMonitorDlg::m_checkEmail;
    using CMonitorDlg::m_checkSchedule;
    using CMonitorDlg::m_editFrom;
    using CMonitorDlg::m_editMinutes;
    using CMonitorDlg::m_editServer;
    using CMonitorDlg::m_editSubject;
    using CMonitorDlg::m_editTo;
    using CMonitorDlg::m_hIcon;
    using CMonitorDlg::m_listHosts;
    using CMonitorDlg::m_listResults;
    using CMonitorDlg::m_progress;
    using CMonitorDlg::m_staticBanner;
    using CMonitorDlg::m_staticStatus;
    using CMonitorDlg::OnDrawItem;
    using CMonitorDlg::OnPaint;
    using CMonitorDlg::OnTimer;

    // Every line of the results list.
    std::vector<std::string> Results() const;
    std::vector<std::string> Hosts() const;
};

// Operator actions on a control's widget.
void ClickButton(CWnd& button);                      // a click, with its notification
void TypeText(CWnd& edit, const std::string& utf8);  // keystrokes at the end, any script
void ClearByKeys(CWnd& edit);                        // select all, delete
void MoveFocusAway(CWnd& from, CWnd& to);            // focus leaves "from"
void SelectListItem(CListBox& list, int index);      // a mouse click on the item
void PressKey(QWidget* widget, int qtKey);

// What the operator sees of a control: whether it takes input, and whether
// it (or a field inside it) holds its window's focus.
bool IsEnabled(const CWnd& control);
bool HasFocus(const CWnd& control);

// Delivers what is queued (posted events, due timers) for a moment.
void ProcessEventsFor(int milliseconds);

// Delivers every event posted before this call (a tick that
// FireTimerForTesting made due among them, whose handler runs to its end),
// however long that takes, within 30 s; false past that. Events posted
// meanwhile wait for the next call. Where no clock decides, this shows what
// the queue held without waiting for time to pass.
bool DeliverPostedEvents();
