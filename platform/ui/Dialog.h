// Dialogs built from templates and run modally. The base dialog routes
// IDOK to OnOK and IDCANCEL to OnCancel; Enter raises the default push
// button (or IDOK), Escape and the close box raise IDCANCEL.
#pragma once

#include <cstdint>
#include <map>

#include "platform/ui/Wnd.h"

class QDialog;
class CDialog;
using INT_PTR = std::intptr_t;

struct CDataExchange {
    BOOL m_bSaveAndValidate;
    CDialog* m_pDlgWnd;
};

// Binds a control member to the dialog's control with that identifier.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    DECLARE_MESSAGE_MAP()

public:
    // Creates the window, runs OnInitDialog and the modal loop; returns the
    // end code. The window is gone when it returns.
    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // The close box; the platform's default raises IDCANCEL unless the
    // Cancel button is there and disabled.
    virtual void OnClose();
    void EndDialog(int result);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* pDX);

    QWidget* GetControlWidget(int id) const;
    void SetIcon(HICON icon, BOOL big);
    BOOL IsIconic() const;

    // For tests: create the window and initialise it without a modal loop,
    // and destroy it again.
    void CreateForTesting();
    void DestroyForTesting();
    bool IsEnded() const { return m_ended; }
    int EndCode() const { return m_endCode; }

    // Called by the window layer.
    void HandleEnterKey();
    void HandleEscapeKey();

protected:
    CWnd* m_pParentWnd;

private:
    void CreateWindowFromTemplate();
    void DestroyDialogWindow();
    void SetInitialFocus();
    // IDCANCEL, unless the Cancel button is there and disabled.
    void RaiseCancel();
    bool IsButtonEnabled(int id) const;

    UINT m_templateId;
    QDialog* m_dialog = nullptr;
    std::map<int, QWidget*> m_controls;
    bool m_ended = false;
    int m_endCode = 0;
};
