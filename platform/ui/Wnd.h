// CWnd: a window of the system, bound to a Qt widget, with the platform's
// message routing (message tables, WM_COMMAND notifications) and timers.
#pragma once

#include <string>

#include "platform/base/WinTypes.h"
#include "platform/ui/Dc.h"
#include "platform/ui/MessageMap.h"

class QWidget;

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
    void Attach(QWidget* widget, int id);
    int GetDlgCtrlID() const { return m_id; }
    void Detach();

    virtual void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    int GetWindowTextLength() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    void SetFocus();
    void Invalidate(BOOL erase = TRUE);
    void GetClientRect(CRect* rect) const;
    // The rectangle of this window in its parent's client coordinates.
    void GetRectInParent(CRect* rect) const;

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

protected:
    QWidget* m_widget = nullptr;
    int m_id = -1;

private:
    QPainter* m_painter = nullptr;
};

// Sends a message to a window, as the platform's free function does.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
