// CWnd: a window of the system, bound to a Qt widget, with the platform's
// message routing (message tables, WM_COMMAND notifications) and timers.
#pragma once

#include <string>

#include "platform/ui/Dc.h"
#include "platform/ui/MessageMap.h"
#include "platform/base/WinTypes.h"

class QWidget;
class CWnd;
using HWND = CWnd*;
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) {
    return static_cast<WPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}

class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    static const MessageMap* GetThisMessageMap();
    virtual const MessageMap* GetMessageMap() const;

    // Runs the handler that the tables bind to the message, else the default.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // The widget behind the window; none before creation and after destruction.
    QWidget* GetWidget() const { return m_widget; }
    HWND GetSafeHwnd() { return m_widget ? this : nullptr; }
    void Attach(QWidget* widget, int id);
    void Detach();

    int GetDlgCtrlID() const { return m_id; }
    virtual void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    int GetWindowTextLength() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsWindowVisible() const;
    void SetFocus();
    BOOL HasFocus() const;
    void Invalidate(BOOL erase = TRUE);
    void UpdateWindow();  // paints what is invalid now, synchronously
    void GetWindowRect(CRect* rect) const;  // screen coordinates
    void GetClientRect(CRect* rect) const;
    // The rectangle of this window in its parent's client coordinates.
    void GetRectInParent(CRect* rect) const;
    CWnd* GetParentWnd() const;

    // Window timers. A timer never has more than one tick waiting; the tick
    // runs proc when there is one, else sends WM_TIMER to this window.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc);
    BOOL KillTimer(UINT_PTR id);

    // Default painting: the widget paints itself.
    void OnPaint() {}

    // A message box owned by this window, with its own caption.
    int MessageBox(const std::string& text, const std::string& caption, UINT type);

    // The window that owns the painter of the paint request under way.
    QPainter* CurrentPainter() const { return m_painter; }
    void SetCurrentPainter(QPainter* painter) { m_painter = painter; }

    // The window bound to a widget, if any.
    static CWnd* FromWidget(const QWidget* widget);

protected:
    QWidget* m_widget = nullptr;
    int m_id = -1;

private:
    QPainter* m_painter = nullptr;
};

// For tests: whether a window has the timer, with its period; and making its
// tick fall due now (the next message loop delivers it).
bool FindTimerForTesting(CWnd* wnd, UINT_PTR id, UINT* periodMs);
void FireTimerForTesting(CWnd* wnd, UINT_PTR id);

// Sends a message to a window, as the platform's free function does.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
