// The advanced mail settings dialog with its controls in reach, and a
// fixture that opens it over a settings file in a directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <memory>
#include <string>
#include <vector>

#include "monitor/MailOptionsDlg.h"
#include "res/Resource.h"
#include "settings/SettingsFile.h"
#include "tests/uisupport/UiTestSupport.h"

class TestMailOptionsDlg : public CMailOptionsDlg {
public:
    using CMailOptionsDlg::CMailOptionsDlg;
    using CMailOptionsDlg::m_comboSecurity;
    using CMailOptionsDlg::m_editCaFile;
    using CMailOptionsDlg::m_editPassword;
    using CMailOptionsDlg::m_editPort;
    using CMailOptionsDlg::m_editUser;
    using CMailOptionsDlg::m_staticPasswordNote;
};

inline void SetField(CWnd& field, const std::string& text) {
    ClearByKeys(field);
    TypeText(field, text);
}

// As the operator picks an item from the list.
inline void ChooseSecurity(TestMailOptionsDlg& dlg, int index) {
    auto* combo = qobject_cast<QComboBox*>(dlg.m_comboSecurity.GetWidget());
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Each case its own server, so the passwords kept in this process never meet.
class MailOptionsDlgTest : public testing::Test {
protected:
    void SetUp() override {
        ResetSettingsPathForTesting();
        FormSettingsPath();
    }
    void TearDown() override {
        dlg.DestroyForTesting();
        ResetSettingsPathForTesting();
    }

    void WriteIni(const std::string& bytes) { WriteFileBytes(dir.File("KELMAR32.INI"), bytes); }
    std::string Ini() const { return ReadFileBytes(dir.File("KELMAR32.INI")); }
    void Open() {
        dlg.CreateForTesting();
        ASSERT_NE(dlg.GetWidget(), nullptr);
    }
    void PressOk() { ClickButton(*Control(IDOK)); }
    void PressCancel() { ClickButton(*Control(IDCANCEL)); }
    CWnd* Control(int id) {
        controls.emplace_back(std::make_unique<CWnd>());
        controls.back()->Attach(dlg.GetControlWidget(id), id);
        return controls.back().get();
    }

    ScopedTempDir dir;
    MessageBoxRecorder boxes;
    std::string server =
        std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
        ".example.test";
    TestMailOptionsDlg dlg{server};
    std::vector<std::unique_ptr<CWnd>> controls;
};
