// Support for tests of the address dialog: its members in reach, a fake
// network that acts while a given address is probed, and operator actions
// that wait in the queue until a message pump delivers them.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "address/AddressDlg.h"
#include "tests/support/FakeSocketLayer.h"

class QWidget;

// The address dialog with its protected members reachable by tests.
class TestAddressDlg : public CAddressDlg {
public:
    using CAddressDlg::m_btnCancel;
    using CAddressDlg::m_btnOk;
    using CAddressDlg::m_btnSearch;
    using CAddressDlg::m_btnStop;
    using CAddressDlg::m_editName;
    using CAddressDlg::m_ipRange;
    using CAddressDlg::m_listFound;
    using CAddressDlg::m_progress;
    using CAddressDlg::m_staticStatus;
    using CAddressDlg::PumpMessages;

    std::vector<std::string> Found() const;
    // OK, Cancel and search enabled, stop disabled.
    bool IsIdle() const;
};

// The scripted network, with an action run as a request to a given address
// goes out: whatever the action posts is delivered by the pump before the
// next address, as an operator's click during that probe would be.
class SweepNet : public FakeSocketLayer {
public:
    void OnProbeOf(const std::string& dotted, std::function<void()> action) {
        m_actions[dotted] = std::move(action);
    }
    // Runs for every request, with its destination.
    std::function<void(const std::string& dotted)> onEveryProbe;

    // The destination of every request, in order.
    const std::vector<std::string>& Probed() const { return m_probed; }

    int SendTo(SOCKET s, std::span<const BYTE> data, const SocketAddress& to) override;

private:
    std::map<std::string, std::function<void()>> m_actions;
    std::vector<std::string> m_probed;
};

std::string DottedFromNetworkOrder(std::uint32_t address);

// Operator actions that wait in the queue (left button, at the centre).
void PostClick(CWnd& control);
void PostListClick(CListBox& list, int index);
void PostListDoubleClick(CListBox& list, int index);
void PostKey(QWidget* widget, int qtKey, const std::string& text = "");
void PostCloseBox(CDialog& dialog);

// Keystrokes into the range field, starting in the given field, each to the
// field that has the focus then, as an operator types.
void TypeIntoRange(CIPAddressCtrl& range, const std::string& text, int field = 0);
// The four fields' texts.
std::vector<std::string> RangeFields(CIPAddressCtrl& range);
// Empties the four fields, as an operator deleting their digits leaves them.
void ClearRange(CIPAddressCtrl& range);

// Runs action on the address dialog once its modal loop runs (a dialog that
// the action leaves open is cancelled, and the test fails).
void WhenAddressDialogRuns(std::function<void(CAddressDlg&)> action);

// The address dialog's controls by identifier, for a dialog run modally.
template <class C>
class ControlOf : public C {
public:
    ControlOf(CDialog& dialog, int id) { this->Attach(dialog.GetControlWidget(id), id); }
};
