// A dialog of the tests' own templates that records every notification and
// message it gets, for tests of the window layer's platform semantics.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"

// Templates registered by RegisterWindowTestTemplates(). Each holds the
// controls its name says, in this order:
//   kPlainTemplate:           edit A, edit B, check box, push X, list, static,
//                             group box, progress bar, Cancel (2)
//   kDefaultButtonTemplate:   edit A, push X, default push D
//   kDisabledDefaultTemplate: edit A, push X, default push D (disabled)
//   kDisabledCancelTemplate:  edit A, Cancel (2, disabled)
//   kNoCancelTemplate:        edit A
//   kLabelsTemplate:          label L1 too long for its rectangle with edit A
//                             beside it, label L2 too long with nothing beside,
//                             label L3 of three lines' height
inline constexpr UINT kPlainTemplate = 9001;
inline constexpr UINT kDefaultButtonTemplate = 9002;
inline constexpr UINT kDisabledDefaultTemplate = 9003;
inline constexpr UINT kDisabledCancelTemplate = 9004;
inline constexpr UINT kNoCancelTemplate = 9005;
inline constexpr UINT kLabelsTemplate = 9006;

inline constexpr int kEditA = 101;
inline constexpr int kEditB = 102;
inline constexpr int kCheck = 103;
inline constexpr int kPushX = 104;
inline constexpr int kList = 105;
inline constexpr int kDefaultD = 106;
inline constexpr int kProgress = 107;
inline constexpr int kLabel1 = 108;
inline constexpr int kLabel2 = 109;
inline constexpr int kLabel3 = 110;

// Idempotent.
void RegisterWindowTestTemplates();

class CRecordingDlg : public CDialog {
public:
    explicit CRecordingDlg(UINT templateId) : CDialog(templateId) {}

    // "EN_CHANGE 101", "BN_CLICKED 104", "LBN_SELCHANGE 105", "WM_TIMER 7",
    // "OnOK", "OnCancel", in the order they came.
    std::vector<std::string> events;
    // Runs inside the WM_TIMER handler, after the tick is recorded.
    std::function<void(UINT_PTR)> onTimer;

    int Count(const std::string& event) const;
    // The events and forgets them.
    std::vector<std::string> Take();

    void OnOK() override;
    void OnCancel() override;

private:
    void OnChangeA();
    void OnKillFocusA();
    void OnChangeB();
    void OnClickedCheck();
    void OnClickedX();
    void OnClickedD();
    void OnSelChangeList();
    void OnDblClkList();
    void OnTimer(UINT_PTR id);

    DECLARE_MESSAGE_MAP()
};
