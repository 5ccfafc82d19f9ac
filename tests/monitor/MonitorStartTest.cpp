// The monitor window's start: the settings it loads and writes back, the
// field writes on typing, clearing and focus loss, the focus, and every way
// of ending its modal run.
#include <gtest/gtest.h>

#include <ostream>

#include <QTest>
#include <QTimer>
#include <optional>

#include "platform/text/Cp932.h"
#include "schedule/ScheduleRules.h"
#include "settings/SettingsFile.h"
#include "tests/uisupport/UiTestSupport.h"

namespace {

// Name of the settings file every test in this file reads and writes inside the temporary
// directory.
const std::string kIni = "KELMAR32.INI";

// The value of the first line "key=..." of the file, as bytes; none when no
// line starts with the key.
std::optional<std::string> ValueInFile(const std::string& bytes, const std::string& key) {
    // Walks the bytes one line at a time; at is the start of the current line. For
    // "[A]\r\nTO=x\r\n" and key "TO" the second line is cut to "TO=x\r", loses its '\r' and gives
    // "x". Section headers are not looked at, so a key under a later section is found only when no
    // earlier line starts with it.
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t end = bytes.find('\n', at);
        std::string line =
            bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The match needs the '=' right after the key, so "TOX=1" is not taken for "TO", and the
        // key's case must match exactly.
        if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
        // A last line without '\n' has been read in full by now, so the loop stops here instead of
        // moving past the end.
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return std::nullopt;
}

// Keystrokes of any characters at the end of an edit (QTest's own typing
// knows ASCII only).
void TypeAnyText(CWnd& edit, const QString& text) {
    // Key End puts the caret after the current text, so the characters are added to it rather than
    // typed over it.
    QWidget* w = edit.GetWidget();
    w->setFocus();
    QTest::keyClick(w, Qt::Key_End);
    // One event per UTF-16 unit, each carrying its character as the event's text with no key code,
    // which is how non-ASCII input such as Japanese reaches the edit.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

class MonitorStartTest : public testing::Test {
protected:
    // Runs before any test makes its dialog, so the dialog's first settings access happens after
    // this reset.
    void SetUp() override { ResetSettingsPathForTesting(); }
    // Destroys the dialog explicitly before the members go; dir is declared before dlg, so the
    // temporary directory also outlives the dialog.
    void TearDown() override { dlg.DestroyForTesting(); }

    void WriteIni(const std::string& bytes) { WriteFileBytes(dir.File(kIni), bytes); }
    std::string Ini() const { return ReadFileBytes(dir.File(kIni)); }
    std::optional<std::string> Value(const std::string& key) const {
        return ValueInFile(Ini(), key);
    }
    // The window is activated and the wait for activation is asserted, because focus checks and
    // key clicks depend on the window being active.
    void Open() {
        dlg.CreateForTesting();
        ASSERT_NE(dlg.GetWidget(), nullptr);
        dlg.GetWidget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.GetWidget()));
    }

    ScopedTempDir dir;
    MessageBoxRecorder boxes;
    TestMonitorDlg dlg;
};

TEST_F(MonitorStartTest, FirstStartWithoutFileShowsDefaultsAndWritesTimer) {
    dlg.CreateForTesting();
    EXPECT_TRUE(dlg.Hosts().empty());
    EXPECT_EQ(dlg.m_editMinutes.GetWindowText(), "15");
    EXPECT_EQ(dlg.m_editTo.GetWindowText(), "");
    EXPECT_EQ(dlg.m_checkEmail.GetCheck(), 0);
    EXPECT_EQ(dlg.m_checkSchedule.GetCheck(), 0);
    EXPECT_EQ(dlg.m_staticStatus.GetWindowText(), "Static");
    EXPECT_TRUE(dlg.Results().empty());
    // With no file the start writes one, holding only the section and the default minutes.
    EXPECT_EQ(ReadFileBytes(dir.File("KELMAR32.INI")), "[KELMAR32]\nTIMER=15\n");
    EXPECT_TRUE(HasFocus(dlg.m_btnPing));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MonitorStartTest, FirstStartLeavesEveryOtherFieldEmpty) {
    Open();
    for (CEdit* field : {&dlg.m_editTo, &dlg.m_editFrom, &dlg.m_editServer, &dlg.m_editSubject})
        EXPECT_EQ(field->GetWindowText(), "");
    EXPECT_EQ(dlg.m_staticBanner.GetWindowText(), "");
    EXPECT_EQ(dlg.m_progress.GetPos(), 0);
}

// The file mixes a comment line, CRLF endings, a skipped host index and a second section whose TO
// must not be read; the last check requires the start to leave every one of these bytes in place.
TEST_F(MonitorStartTest, StoredValuesFillTheFieldsAndTheFileStaysByteForByte) {
    const std::string stored = Utf8ToCp932(
        "; kept as it is\r\n"
        "[KELMAR32]\r\n"
        "COUNT=3\r\n"
        "KELMAR1=host.example\r\n"
        "KELMAR3=ホスト\r\n"
        "TIMER=30\r\n"
        "TO=to@example.com\r\n"
        "FROM=from@example.com\r\n"
        "SMTP=smtp.example\r\n"
        "SUBJECT=ソフト監視\r\n"
        "EMAILSW=1\r\n"
        "[OTHER]\r\n"
        "TO=elsewhere\r\n");
    WriteIni(stored);
    Open();
    EXPECT_EQ(dlg.Hosts(), (std::vector<std::string>{"host.example", "ホスト"}));
    EXPECT_EQ(dlg.m_editMinutes.GetWindowText(), "30");
    EXPECT_EQ(dlg.m_editTo.GetWindowText(), "to@example.com");
    EXPECT_EQ(dlg.m_editFrom.GetWindowText(), "from@example.com");
    EXPECT_EQ(dlg.m_editServer.GetWindowText(), "smtp.example");
    EXPECT_EQ(dlg.m_editSubject.GetWindowText(), "ソフト監視");
    EXPECT_EQ(dlg.m_checkEmail.GetCheck(), BST_CHECKED);
    EXPECT_EQ(dlg.m_checkSchedule.GetCheck(), BST_UNCHECKED);
    EXPECT_TRUE(HasFocus(dlg.m_btnPing));
    EXPECT_EQ(Ini(), stored);
    EXPECT_TRUE(boxes.boxes.empty());  // the switch is on with no validation
}

TEST_F(MonitorStartTest, SwitchStoredOnWithEmptyMailFieldsShowsNoMessage) {
    WriteIni("[KELMAR32]\nEMAILSW=1\n");
    Open();
    EXPECT_EQ(dlg.m_checkEmail.GetCheck(), BST_CHECKED);
    EXPECT_TRUE(boxes.boxes.empty());
    // The missing TIMER is added after the keys already in the section.
    EXPECT_EQ(Ini(), "[KELMAR32]\nEMAILSW=1\nTIMER=15\n");
}

TEST_F(MonitorStartTest, EmptyMailKeysAreRemovedAndTheMissingTimerWritten) {
    WriteIni("[KELMAR32]\nTO=\nFROM=\nSMTP=\nSUBJECT=\nEMAILSW=0\n");
    Open();
    // Empty mail keys are removed at the start, while EMAILSW=0 is kept and TIMER is added.
    EXPECT_EQ(Ini(), "[KELMAR32]\nEMAILSW=0\nTIMER=15\n");
}

TEST_F(MonitorStartTest, EmptyTimerStaysEmptyAndIsKept) {
    WriteIni("[KELMAR32]\nTIMER=\n");
    Open();
    EXPECT_EQ(dlg.m_editMinutes.GetWindowText(), "");
    // An empty TIMER counts as present: the field stays empty, 15 is not filled in, and the file
    // is not rewritten.
    EXPECT_EQ(Ini(), "[KELMAR32]\nTIMER=\n");
}

TEST_F(MonitorStartTest, OverlongValueIsShownAsItsFirst255Bytes) {
    // 300 bytes, so the field keeps 255 and the remaining 45 are lost when the field is written
    // back.
    const std::string subject(300, 's');
    WriteIni("[KELMAR32]\nSUBJECT=" + subject + "\n");
    Open();
    EXPECT_EQ(dlg.m_editSubject.GetWindowText(), subject.substr(0, 255));
    // Written back from the field: the value is its shown part now.
    EXPECT_EQ(Value("SUBJECT"), subject.substr(0, 255));
}

// One row of the e-mail switch table: a test name, the line to store and the check state expected.
struct SwitchCase {
    const char* name;
    const char* line;  // nullptr: no EMAILSW line
    int check;
};

// Lets gtest print a row by its line rather than as raw bytes.
void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << (c.line ? c.line : "(none)");
}

class EmailSwitchStartTest : public MonitorStartTest,
                             public testing::WithParamInterface<SwitchCase> {};

TEST_P(EmailSwitchStartTest, OnlyOneTurnsTheSwitchOnAndNothingIsWritten) {
    // The newline is added only when there is a line, so the NoLine case stores just the section
    // and TIMER.
    const std::string line = GetParam().line ? std::string(GetParam().line) + "\n" : "";
    const std::string stored = Utf8ToCp932("[KELMAR32]\nTIMER=15\n" + line);
    WriteIni(stored);
    Open();
    EXPECT_EQ(dlg.m_checkEmail.GetCheck(), GetParam().check);
    EXPECT_EQ(Ini(), stored);
    EXPECT_TRUE(boxes.boxes.empty());
}

// According to these rows, the key's case and spaces around the '=' and the value do not matter,
// but the value itself must be exactly the ASCII digit 1; 01, 11, a full-width one, yes and true
// all leave the box unticked.
INSTANTIATE_TEST_SUITE_P(Values, EmailSwitchStartTest,
                         testing::Values(SwitchCase{"One", "EMAILSW=1", BST_CHECKED},
                                         SwitchCase{"OneWithSpaces", "EMAILSW = 1 ", BST_CHECKED},
                                         SwitchCase{"LowerCaseKey", "emailsw=1", BST_CHECKED},
                                         SwitchCase{"Zero", "EMAILSW=0", BST_UNCHECKED},
                                         SwitchCase{"Empty", "EMAILSW=", BST_UNCHECKED},
                                         SwitchCase{"Yes", "EMAILSW=yes", BST_UNCHECKED},
                                         SwitchCase{"LeadingZero", "EMAILSW=01", BST_UNCHECKED},
                                         SwitchCase{"Eleven", "EMAILSW=11", BST_UNCHECKED},
                                         SwitchCase{"FullWidthOne", "EMAILSW=１", BST_UNCHECKED},
                                         SwitchCase{"True", "EMAILSW=true", BST_UNCHECKED},
                                         SwitchCase{"NoLine", nullptr, BST_UNCHECKED}),
                         [](const auto& info) { return std::string(info.param.name); });

// One row per edit: its key in the file, a pointer to the edit member, and whether clearing it
// leaves an empty key rather than removing it.
struct FieldCase {
    const char* key;
    CEdit TestMonitorDlg::*field;
    bool keptWhenEmpty;
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.key;
}

class FieldWriteTest : public MonitorStartTest, public testing::WithParamInterface<FieldCase> {
protected:
    // Applies the row's pointer-to-member to this test's dialog, so one test body drives each of
    // the five edits.
    CEdit& Field() { return dlg.*(GetParam().field); }
    std::string Key() const { return GetParam().key; }
};

// The file is checked after every keystroke, so a write that happened only on focus loss or on
// closing would fail here.
TEST_P(FieldWriteTest, EveryKeystrokeWritesTheWholeText) {
    Open();
    Field().SetWindowText("");
    TypeText(Field(), "a");
    EXPECT_EQ(Value(Key()), "a");
    TypeText(Field(), "b");
    EXPECT_EQ(Value(Key()), "ab");
    // The expected bytes are converted to Cp932 because that is the encoding the file holds.
    TypeAnyText(Field(), QStringLiteral("監視"));
    EXPECT_EQ(Value(Key()), Utf8ToCp932("ab監視"));
}

TEST_P(FieldWriteTest, ClearingRemovesMailKeysButKeepsTimerEmpty) {
    WriteIni("[KELMAR32]\nTIMER=20\nTO=t\nFROM=f\nSMTP=s\nSUBJECT=j\n");
    Open();
    ClearByKeys(Field());
    EXPECT_EQ(Field().GetWindowText(), "");
    // Only the TIMER row expects "TIMER=" to remain; for the mail keys the line must be gone
    // (nullopt).
    const std::optional<std::string> expected =
        GetParam().keptWhenEmpty ? std::optional<std::string>("") : std::nullopt;
    EXPECT_EQ(Value(Key()), expected);
}

TEST_P(FieldWriteTest, LosingTheFocusWritesTheTextAgain) {
    Open();
    TypeText(Field(), "x");
    const std::string typed = Field().GetWindowText();
    // The file is replaced behind the dialog's back, so the value found afterwards can only come
    // from the write on focus loss.
    WriteIni("[KELMAR32]\n");  // edited by hand meanwhile
    MoveFocusAway(Field(), dlg.m_btnPing);
    EXPECT_EQ(Value(Key()), typed);
    // The whole file is compared, which shows that focus loss writes only that one key and does
    // not restore the others.
    EXPECT_EQ(Ini(), "[KELMAR32]\n" + Key() + "=" + typed + "\n");
}

TEST_P(FieldWriteTest, SettingTheSameTextFromTheProgramWritesItAgain) {
    Open();
    TypeText(Field(), "y");
    const std::string typed = Field().GetWindowText();
    WriteIni("[KELMAR32]\n");
    // The text is the same as the field already holds; the expected value in the emptied file
    // shows a program-side set still triggers a write.
    Field().SetWindowText(typed);
    EXPECT_EQ(Value(Key()), typed);
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldWriteTest,
                         testing::Values(FieldCase{"TIMER", &TestMonitorDlg::m_editMinutes, true},
                                         FieldCase{"TO", &TestMonitorDlg::m_editTo, false},
                                         FieldCase{"FROM", &TestMonitorDlg::m_editFrom, false},
                                         FieldCase{"SMTP", &TestMonitorDlg::m_editServer, false},
                                         FieldCase{"SUBJECT", &TestMonitorDlg::m_editSubject,
                                                   false}),
                         [](const auto& info) { return std::string(info.param.key); });

// Clears the minutes, then starts a second dialog against the same file; the empty TIMER that was
// kept has to come back as an empty field rather than the default 15.
TEST_F(MonitorStartTest, ClearedTimerShowsEmptyAtTheNextStart) {
    Open();
    ClearByKeys(dlg.m_editMinutes);
    dlg.DestroyForTesting();
    // Reset again so the second dialog starts fresh, as a new run of the program would.
    ResetSettingsPathForTesting();
    TestMonitorDlg next;
    next.CreateForTesting();
    EXPECT_EQ(next.m_editMinutes.GetWindowText(), "");
    next.DestroyForTesting();
}

// DoModal with an action that runs inside its loop; a guard ends a run that
// the action failed to end, so a fault can't hang the test.
INT_PTR RunModal(TestMonitorDlg& dlg, const std::function<void()>& act) {
    // The zero-delay shot runs act once DoModal's event loop is running, since DoModal does not
    // return until the run ends.
    QTimer::singleShot(0, act);
    QTimer guard;
    guard.setSingleShot(true);
    // After 5000 ms the run is ended with -99, so a case whose action fails to close the window
    // shows up as that end code instead of hanging.
    QObject::connect(&guard, &QTimer::timeout, [&dlg] { dlg.EndDialog(-99); });
    guard.start(5000);
    // guard is a local timer, so it is destroyed and stopped as soon as DoModal returns and cannot
    // fire into a later test.
    return dlg.DoModal();
}

void PressEnterIn(CWnd& field) {
    field.GetWidget()->setFocus();
    QTest::keyClick(field.GetWidget(), Qt::Key_Return);
}

// One way of closing the window: a name, the action that runs inside the modal loop, and the end
// code expected.
struct CloseCase {
    const char* name;
    std::function<void(TestMonitorDlg&)> act;
    INT_PTR endCode;
    // While the schedule runs the window asks first (answered OK here).
    std::size_t questions = 0;
};

void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class MonitorCloseTest : public MonitorStartTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(MonitorCloseTest, EndsTheModalRunAndTakesTheWindowAway) {
    // After the run, the window and its child controls must have no widgets, the schedule timer
    // must be gone, and exactly the expected number of message boxes must have been shown.
    EXPECT_EQ(RunModal(dlg, [this] { GetParam().act(dlg); }), GetParam().endCode);
    EXPECT_EQ(dlg.GetWidget(), nullptr);
    EXPECT_EQ(dlg.m_editTo.GetWidget(), nullptr);
    EXPECT_FALSE(FindTimerForTesting(&dlg, kScheduleTimerId, nullptr));
    EXPECT_EQ(boxes.boxes.size(), GetParam().questions);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MonitorCloseTest,
    testing::Values(
        CloseCase{"EnterInMinutes", [](TestMonitorDlg& d) { PressEnterIn(d.m_editMinutes); }, IDOK},
        CloseCase{"EnterInRecipient", [](TestMonitorDlg& d) { PressEnterIn(d.m_editTo); }, IDOK},
        CloseCase{"EnterInSender", [](TestMonitorDlg& d) { PressEnterIn(d.m_editFrom); }, IDOK},
        CloseCase{"EnterInServer", [](TestMonitorDlg& d) { PressEnterIn(d.m_editServer); }, IDOK},
        CloseCase{"EnterInSubject", [](TestMonitorDlg& d) { PressEnterIn(d.m_editSubject); }, IDOK},
        CloseCase{
            "Escape",
            [](TestMonitorDlg& d) { QTest::keyClick(d.m_btnPing.GetWidget(), Qt::Key_Escape); },
            IDCANCEL},
        CloseCase{"ExitButton",
                  [](TestMonitorDlg& d) {
                      QTest::mouseClick(d.GetControlWidget(IDCANCEL), Qt::LeftButton);
                  },
                  IDCANCEL},
        CloseCase{"CloseBox", [](TestMonitorDlg& d) { d.GetWidget()->close(); }, IDCANCEL},
        CloseCase{"EscapeWithScheduleOn",
                  [](TestMonitorDlg& d) {
                      // Ticking the schedule box starts its timer; the check inside the action
                      // proves the timer existed, so its absence after the run shows that closing
                      // killed it.
                      ClickButton(d.m_checkSchedule);
                      EXPECT_TRUE(FindTimerForTesting(&d, kScheduleTimerId, nullptr));
                      QTest::keyClick(d.m_checkSchedule.GetWidget(), Qt::Key_Escape);
                  },
                  IDCANCEL, 1},
        CloseCase{"CloseBoxWithScheduleOn",
                  [](TestMonitorDlg& d) {
                      ClickButton(d.m_checkSchedule);
                      d.GetWidget()->close();
                  },
                  IDCANCEL, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MonitorStartTest, EnterOnThePingButtonRunsThePingAndDoesNotClose) {
    // The focused push button takes Enter: an empty host list pings nothing.
    bool stillOpen = false;
    // stillOpen is read right after Enter and before EndDialog(7); an end code of 7 then shows the
    // run was ended by this action, not by Enter or the guard.
    const INT_PTR code = RunModal(dlg, [&] {
        QTest::keyClick(dlg.m_btnPing.GetWidget(), Qt::Key_Return);
        stillOpen = dlg.GetWidget() != nullptr && !dlg.IsEnded();
        dlg.EndDialog(7);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(code, 7);
}

TEST_F(MonitorStartTest, SettingsTypedBeforeClosingAreInTheFile) {
    RunModal(dlg, [this] {
        // TypeText adds to the end of the field, so the minutes become the default 15 followed by
        // 0, which is the 150 expected below.
        TypeText(dlg.m_editTo, "ops@example.com");
        TypeText(dlg.m_editMinutes, "0");
        QTest::keyClick(dlg.m_editTo.GetWidget(), Qt::Key_Escape);
    });
    // Escape ends the run with no extra save, so these values can only come from the writes made
    // while typing.
    EXPECT_EQ(Value("TO"), "ops@example.com");
    EXPECT_EQ(Value("TIMER"), "150");
}

}  // namespace
