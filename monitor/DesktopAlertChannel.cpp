#include "monitor/DesktopAlertChannel.h"

#include "alert/AlertText.h"

// A grouped notice tells of its hosts instead of their own notices, so
// those go: none is left saying a host is down that came back.
void CDesktopAlertChannel::Deliver(const AlertBatch& batch) {
    if (batch.Grouped()) {
        for (const AlertEvent& event : batch.events) m_notifier.Close(HostNoticeKey(event.host));
    }
    for (const NoticeText& notice : DesktopNotices(batch))
        m_notifier.Notify({notice.key, notice.summary, notice.body, notice.critical});
}
