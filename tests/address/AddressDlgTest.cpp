// The address dialog outside and during a sweep: its opening state, its
// result, the found list's clicks, the keys and the close box, the pump.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTest>
#include <cstring>
#include <new>

#include "platform/ui/DialogKeysScope.h"
#include "platform/ui/qt/IPAddressWidget.h"
#include "res/Resource.h"
#include "settings/SettingsFile.h"
#include "tests/address/SweepTestSupport.h"
#include "tests/uisupport/UiTestSupport.h"

namespace {

class AddressDlgTest : public testing::Test {
protected:
    void SetUp() override {
        ResetSettingsPathForTesting();
        dlg.CreateForTesting();
    }
    void TearDown() override { dlg.DestroyForTesting(); }

    // A first sweep over 10.1.1.x lists these, in text order.
    void FindThree() {
        for (const char* host : {"10.1.1.9", "10.1.1.10", "10.1.1.100"}) net.Answers(host);
        Search(10, 1, 1, 0);
        ASSERT_EQ(dlg.Found(), (std::vector<std::string>{"10.1.1.10", "10.1.1.100", "10.1.1.9"}));
    }
    void Search(BYTE a, BYTE b, BYTE c, BYTE d) {
        dlg.m_ipRange.SetAddress(MAKEIPADDRESS(a, b, c, d));
        ClickButton(dlg.m_btnSearch);
    }
    int ProbesAfter(std::size_t firstSweep) const {
        return static_cast<int>(net.Probed().size() - firstSweep);
    }

    ScopedTempDir dir;
    MessageBoxRecorder boxes;
    SweepNet net;
    TestAddressDlg dlg;
};

TEST_F(AddressDlgTest, OpensWithRangeZeroStopDisabledAndFocusInTheNameField) {
    auto* range = dynamic_cast<IPAddressWidget*>(dlg.m_ipRange.GetWidget());
    ASSERT_NE(range, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(range->Field(i)->text(), QStringLiteral("0"));
    BYTE a = 1, b = 1, c = 1, d = 1;
    EXPECT_EQ(dlg.m_ipRange.GetAddress(a, b, c, d), 4);
    EXPECT_EQ(MAKEIPADDRESS(a, b, c, d), 0u);
    EXPECT_TRUE(dlg.IsIdle());
    EXPECT_TRUE(HasFocus(dlg.m_editName));
    EXPECT_EQ(dlg.GetWindowText(), "アドレスの入力");
    EXPECT_TRUE(dlg.Found().empty());
    EXPECT_EQ(dlg.m_strAddress, "");
}

struct EndCase {
    const char* name;
    const char* typed;
    int qtKey;  // 0: click the button instead
    int button;
    int endCode;
    const char* result;
};

class AddressDlgEndTest : public AddressDlgTest, public testing::WithParamInterface<EndCase> {};

// The result is the name field as typed, blanks and all, or empty.
TEST_P(AddressDlgEndTest, EndsWithCodeAndResult) {
    const EndCase& c = GetParam();
    // Set, not typed: Japanese text comes through an input method.
    dlg.m_editName.SetWindowText(c.typed);
    if (c.qtKey != 0) {
        PressKey(dlg.m_editName.GetWidget(), c.qtKey);
    } else {
        ClickButton(c.button == IDOK ? static_cast<CWnd&>(dlg.m_btnOk) : dlg.m_btnCancel);
    }
    EXPECT_TRUE(dlg.IsEnded());
    EXPECT_EQ(dlg.EndCode(), c.endCode);
    EXPECT_EQ(dlg.m_strAddress, c.result);
}

constexpr EndCase kEndCases[] = {
    {"OkButton", "host.example", 0, IDOK, IDOK, "host.example"},
    {"OkEmpty", "", 0, IDOK, IDOK, ""},
    {"OkKeepsBlanks", "  10.0.0.1 ", 0, IDOK, IDOK, "  10.0.0.1 "},
    {"OkJapanese", "監視サーバ", 0, IDOK, IDOK, "監視サーバ"},
    {"Enter", "host", Qt::Key_Return, 0, IDOK, "host"},
    {"CancelButton", "host", 0, IDCANCEL, IDCANCEL, ""},
    {"Escape", "host", Qt::Key_Escape, 0, IDCANCEL, ""},
};

INSTANTIATE_TEST_SUITE_P(Ends, AddressDlgEndTest, testing::ValuesIn(kEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddressDlgTest, CloseBoxWhenIdleCancels) {
    PostCloseBox(dlg);
    ProcessEventsFor(0);
    EXPECT_TRUE(dlg.IsEnded());
    EXPECT_EQ(dlg.EndCode(), IDCANCEL);
}

TEST_F(AddressDlgTest, ClickOnFoundAddressReplacesTypedName) {
    FindThree();
    TypeText(dlg.m_editName, "typed");
    SelectListItem(dlg.m_listFound, 2);
    EXPECT_EQ(dlg.m_editName.GetWindowText(), "10.1.1.9");
    EXPECT_FALSE(dlg.IsEnded());
}

TEST_F(AddressDlgTest, DoubleClickOnFoundAddressEndsWithIt) {
    FindThree();
    TypeText(dlg.m_editName, "typed");
    PostListDoubleClick(dlg.m_listFound, 1);
    ProcessEventsFor(0);
    EXPECT_TRUE(dlg.IsEnded());
    EXPECT_EQ(dlg.EndCode(), IDOK);
    EXPECT_EQ(dlg.m_strAddress, "10.1.1.100");
}

TEST_F(AddressDlgTest, ClickDuringSweepCopiesItemAndSweepGoesOn) {
    FindThree();
    const std::size_t first = net.Probed().size();
    net.OnProbeOf("10.1.1.50", [&] { PostListClick(dlg.m_listFound, 0); });
    std::string nameAt51;
    net.OnProbeOf("10.1.1.51", [&] { nameAt51 = dlg.m_editName.GetWindowText(); });
    Search(10, 1, 1, 0);
    EXPECT_EQ(nameAt51, "10.1.1.10");
    EXPECT_EQ(ProbesAfter(first), 254);
    EXPECT_FALSE(dlg.IsEnded());
    EXPECT_TRUE(dlg.IsIdle());
}

// The sweep stops before the next address, the buttons and bar return to
// idle, and only then does the dialog end.
TEST_F(AddressDlgTest, DoubleClickDuringSweepStopsItThenEndsWithTheAddress) {
    FindThree();
    const std::size_t first = net.Probed().size();
    net.Answers("10.1.1.51");
    // By then the list holds 10.1.1.10 twice, 10.1.1.100, 10.1.1.9 twice.
    net.OnProbeOf("10.1.1.50", [&] { PostListDoubleClick(dlg.m_listFound, 2); });
    Search(10, 1, 1, 0);
    EXPECT_EQ(ProbesAfter(first), 50);
    EXPECT_EQ(net.Probed().back(), "10.1.1.50");
    EXPECT_TRUE(dlg.IsEnded());
    EXPECT_EQ(dlg.EndCode(), IDOK);
    EXPECT_EQ(dlg.m_strAddress, "10.1.1.100");
    EXPECT_EQ(dlg.m_progress.GetPos(), 0);
    EXPECT_TRUE(dlg.IsIdle());
    EXPECT_EQ(dlg.Found().size(), 5u);
}

TEST_F(AddressDlgTest, CloseBoxDuringSweepStopsItThenCancels) {
    net.OnProbeOf("10.1.1.7", [&] { PostCloseBox(dlg); });
    TypeText(dlg.m_editName, "typed");
    Search(10, 1, 1, 0);
    EXPECT_EQ(net.Probed().size(), 7u);
    EXPECT_TRUE(dlg.IsEnded());
    EXPECT_EQ(dlg.EndCode(), IDCANCEL);
    EXPECT_TRUE(dlg.IsIdle());
}

// Both arrive in one pump: the first decides how the dialog ends.
TEST_F(AddressDlgTest, DoubleClickThenCloseBoxDuringSweepEndsWithOk) {
    FindThree();
    net.OnProbeOf("10.1.1.3", [&] {
        PostListDoubleClick(dlg.m_listFound, 0);
        PostCloseBox(dlg);
    });
    Search(10, 1, 1, 0);
    EXPECT_EQ(dlg.EndCode(), IDOK);
    EXPECT_EQ(dlg.m_strAddress, "10.1.1.10");
}

// The pump does no dialog keyboard handling: Enter, Escape and Tab do
// nothing, and a key is not typed into the name field.
TEST_F(AddressDlgTest, KeysDuringSweepDoNothing) {
    TypeText(dlg.m_editName, "typed");
    QWidget* name = dlg.m_editName.GetWidget();
    net.OnProbeOf("10.1.1.20", [&] {
        PostKey(name, Qt::Key_Return, "\r");
        PostKey(name, Qt::Key_Enter, "\r");
        PostKey(name, Qt::Key_Escape, "\x1b");
        PostKey(name, Qt::Key_Tab, "\t");
        PostKey(name, Qt::Key_X, "x");
        PostKey(dlg.GetWidget(), Qt::Key_Escape, "\x1b");
    });
    Search(10, 1, 1, 0);
    EXPECT_EQ(net.Probed().size(), 254u);
    EXPECT_FALSE(dlg.IsEnded());
    EXPECT_EQ(dlg.m_editName.GetWindowText(), "typed");
    EXPECT_TRUE(HasFocus(dlg.m_editName));
    EXPECT_TRUE(DialogKeysScope::Enabled());
    // Afterwards the keys work again.
    PressKey(name, Qt::Key_Return);
    EXPECT_EQ(dlg.EndCode(), IDOK);
    EXPECT_EQ(dlg.m_strAddress, "typed");
}

// A posted event that records whether the dialog keys were on when it ran.
class KeysProbeEvent : public QObject {
public:
    std::vector<bool> seen;

protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        seen.push_back(DialogKeysScope::Enabled());
        return true;
    }
};

TEST_F(AddressDlgTest, PumpDeliversWhatIsQueuedWithKeysOffAndReturnsWhenEmpty) {
    KeysProbeEvent target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    dlg.PumpMessages();
    EXPECT_EQ(target.seen, (std::vector<bool>{false, false}));
    EXPECT_TRUE(DialogKeysScope::Enabled());
    // Nothing queued: it returns (a pump that waited would hang here).
    dlg.PumpMessages();
    EXPECT_EQ(target.seen.size(), 2u);
}

TEST_F(AddressDlgTest, PumpDeliversDueTimerTick) {
    int ticks = 0;
    class Ticked : public CWnd {
    public:
        explicit Ticked(int& n) : m_n(n) {}
        LRESULT WindowProc(UINT message, WPARAM, LPARAM) override {
            if (message == WM_TIMER) ++m_n;
            return 0;
        }

    private:
        int& m_n;
    } wnd(ticks);
    wnd.Attach(dlg.GetWidget(), -2);
    ASSERT_NE(wnd.SetTimer(7, 60000, nullptr), 0u);
    FireTimerForTesting(&wnd, 7);
    FireTimerForTesting(&wnd, 7);  // at most one tick waits
    dlg.PumpMessages();
    EXPECT_EQ(ticks, 1);
    wnd.KillTimer(7);
    wnd.Detach();
}

// The flags start cleared whatever the memory held before: a dialog object
// built over garbage reads no garbage as a stop or an answer.
TEST(AddressDlgFlagsTest, StartCleared) {
    alignas(TestAddressDlg) unsigned char storage[sizeof(TestAddressDlg)];
    std::memset(storage, 0xA5, sizeof storage);
    auto* fresh = new (storage) TestAddressDlg;
    EXPECT_EQ(fresh->m_bProbeOK, FALSE);
    EXPECT_EQ(fresh->m_bStop, 0);
    fresh->~TestAddressDlg();
}

}  // namespace
