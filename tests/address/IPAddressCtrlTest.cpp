// The IPv4 address field: four fields of 0..255, one 32-bit address, blank
// fields read as 0, "." and a third digit move on, nothing over 255.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QWidget>

#include "platform/ui/qt/IPAddressWidget.h"
#include "settings/SettingsFile.h"
#include "tests/address/SweepTestSupport.h"
#include "tests/uisupport/UiTestSupport.h"

namespace {

using Fields = std::vector<std::string>;

// TearDown destroys the dialog before any member goes; dir, declared before dlg, is built first
// and destroyed last.
class IPAddressCtrlTest : public testing::Test {
protected:
    void SetUp() override {
        ResetSettingsPathForTesting();
        dlg.CreateForTesting();
        ClearRange(dlg.m_ipRange);
    }
    void TearDown() override { dlg.DestroyForTesting(); }

    CIPAddressCtrl& range() { return dlg.m_ipRange; }

    ScopedTempDir dir;
    TestAddressDlg dlg;
};

struct SetCase {
    DWORD address;
    Fields fields;
};

// Field 0 carries the highest byte: 0x7F0105F0 shows 127, 1, 5, 240. GetAddress then reports 4
// filled fields, and MAKEIPADDRESS of the bytes read back must rebuild the same value.
TEST_F(IPAddressCtrlTest, SetAndGetAsOneAddressFirstFieldHighest) {
    const SetCase cases[] = {
        {0x00000000, {"0", "0", "0", "0"}},       {0x7F0105F0, {"127", "1", "5", "240"}},
        {0xC0A80164, {"192", "168", "1", "100"}}, {0xFFFFFFFF, {"255", "255", "255", "255"}},
        {0x01FE00FF, {"1", "254", "0", "255"}},
    };
    for (const SetCase& c : cases) {
        range().SetAddress(c.address);
        EXPECT_EQ(RangeFields(range()), c.fields) << std::hex << c.address;
        BYTE a = 0, b = 0, d = 0, e = 0;
        EXPECT_EQ(range().GetAddress(a, b, d, e), 4);
        EXPECT_EQ(MAKEIPADDRESS(a, b, d, e), c.address);
    }
    // MAKEIPADDRESS must itself put its first argument highest, or the round trip above would pass
    // with both sides reversed.
    range().SetAddress(MAKEIPADDRESS(10, 1, 2, 3));
    EXPECT_EQ(RangeFields(range()), (Fields{"10", "1", "2", "3"}));
    EXPECT_EQ(MAKEIPADDRESS(10, 1, 2, 3), 0x0A010203u);
}

// GetAddress counts the fields holding text and writes 0 for blank ones, overwriting the 9s: 10 in
// field 0 and 3 in field 2 gives a count of 2 and bytes 10, 0, 3, 0.
TEST_F(IPAddressCtrlTest, BlankFieldsReadAsZeroAndAreNotCounted) {
    BYTE a = 9, b = 9, c = 9, d = 9;
    EXPECT_EQ(range().GetAddress(a, b, c, d), 0);
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{0, 0, 0, 0}));
    TypeIntoRange(range(), "10");
    TypeIntoRange(range(), "3", 2);
    EXPECT_EQ(range().GetAddress(a, b, c, d), 2);
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{10, 0, 3, 0}));
}

struct TypingCase {
    const char* name;
    const char* typed;
    Fields fields;
};

class IPAddressTypingTest : public IPAddressCtrlTest,
                            public testing::WithParamInterface<TypingCase> {};

TEST_P(IPAddressTypingTest, FieldsShow) {
    TypeIntoRange(range(), GetParam().typed);
    EXPECT_EQ(RangeFields(range()), GetParam().fields);
}

// In "1.300.999" the 0 that would make 300 is dropped, and 30 stays without moving on; the next
// dot moves on, and 999 stops at 99. In "192.168" the third digit has already moved on, so the dot
// then meets an empty field and does nothing.
const TypingCase kTyping[] = {
    {"DotsMoveOn", "10.1.5.240", {"10", "1", "5", "240"}},
    {"ThirdDigitMovesOn", "192168001100", {"192", "168", "001", "100"}},
    {"DotOrThirdDigit", "1921681.100", {"192", "168", "1", "100"}},
    {"DotAfterThreeDigitsStaysInNextField", "192.168", {"192", "168", "", ""}},
    {"NothingOver255", "256", {"25", "", "", ""}},
    {"NothingOver255InLaterFields", "1.300.999", {"1", "30", "99", ""}},
    {"DotInEmptyFieldDoesNothing", "..7", {"7", "", "", ""}},
    {"DotInLastFieldIsNotTyped", "1.2.3.4.", {"1", "2", "3", "4"}},
    {"OnlyDigits", "a-1 x+2", {"12", "", "", ""}},
    {"LastFieldTakesNoFourthDigit", "1.2.3.2550", {"1", "2", "3", "255"}},
};

INSTANTIATE_TEST_SUITE_P(Typing, IPAddressTypingTest, testing::ValuesIn(kTyping),
                         [](const auto& info) { return std::string(info.param.name); });

// Template order: name, OK, Cancel, found list, range field, search (the
// stop button is disabled).
// The field opens at 0.0.0.0; a field entered shows its text selected, so
// typing replaces it, and a "." right after a third digit stays put.
TEST_F(IPAddressCtrlTest, TypingOverTheOpeningZeros) {
    // selectAll gives field 0 the selection an entered field shows, so the first digit replaces
    // its 0.
    range().SetAddress(0);
    dynamic_cast<IPAddressWidget*>(range().GetWidget())->Field(0)->selectAll();
    TypeIntoRange(range(), "127.1.5.240");
    EXPECT_EQ(RangeFields(range()), (Fields{"127", "1", "5", "240"}));
    // The dot after 100, whose third digit has already moved on, must not skip field 2.
    range().SetAddress(0);
    dynamic_cast<IPAddressWidget*>(range().GetWidget())->Field(0)->selectAll();
    TypeIntoRange(range(), "10.100.20.3");
    EXPECT_EQ(RangeFields(range()), (Fields{"10", "100", "20", "3"}));
}

// Four tabs from the name edit pass OK, Cancel and the found list to reach the range field; one
// more tab must reach search.
TEST_F(IPAddressCtrlTest, OneTabStopForTheWholeField) {
    dlg.m_editName.SetFocus();
    auto tab = [&] { PressKey(dlg.GetWidget()->focusWidget(), Qt::Key_Tab); };
    for (int i = 0; i < 4; ++i) tab();
    EXPECT_TRUE(HasFocus(range()));
    tab();
    EXPECT_TRUE(HasFocus(dlg.m_btnSearch));
}

}  // namespace
