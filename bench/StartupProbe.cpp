// startup_probe kelmar | bare WIDTH HEIGHT: shows the monitor window (or a
// bare Qt dialog of the given size), writes "painted <w> <h>" once its first
// paint has happened, idles for a second and writes "rss <kB>". bench/run.sh
// times the first line from the process's start (bench/startup.py).
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "monitor/MonitorDlg.h"
#include "platform/ui/WinApp.h"
#include "res/Resource.h"
#include "tests/support/ProcessStats.h"

namespace {

constexpr int kIdleMs = 1000;

// Reports the first paint of the watched widget, then idles and quits.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            std::printf("painted %d %d\n", m_widget->width(), m_widget->height());
            std::fflush(stdout);
            QTimer::singleShot(kIdleMs, [] {
                std::printf("rss %ld\n", ResidentKb());
                std::fflush(stdout);
                QApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_widget;
    bool m_seen = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    QApplication app(argc, argv);
    if (std::strcmp(argv[1], "bare") == 0 && argc == 4) {
        QDialog dialog;
        dialog.resize(std::atoi(argv[2]), std::atoi(argv[3]));
        FirstPaint watch(&dialog);
        dialog.show();
        return QApplication::exec();
    }
    InitWindowLayer();
    RegisterResources();
    CMonitorDlg dlg;
    dlg.CreateForTesting();
    if (dlg.GetWidget() == nullptr) return 1;
    FirstPaint watch(dlg.GetWidget());
    const int result = QApplication::exec();
    dlg.DestroyForTesting();
    return result;
}
