// Linked into the two start-up programs of the benchmarks (bench_quorvel and bench_minimal), and
// nothing else: when the application object exists it installs an event filter that waits for the
// first paint of the window named "Form1" while its list holds rows, lets that frame finish, then
// writes "<CLOCK_MONOTONIC ns> <rows>" to standard output and ends the process at once.
// It also keeps the offscreen platform's note that it cannot raise windows out of the output.
#include "quiet.h"

#ifdef BENCH_QUORVEL
#  include "controls/filelistbox.h"
#endif

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

class FirstPaintProbe final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_seen || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        if (!window->isWindow() || window->objectName() != u"Form1")
            return false;
#ifdef BENCH_QUORVEL
        // Quorvel's map list.
        const auto *list = window->findChild<quorvel::controls::FileListBox *>();
        const int rows = list ? list->count() : 0;
#else
        const auto *list = window->findChild<QAbstractItemView *>();
        const int rows = list && list->model() ? list->model()->rowCount() : 0;
#endif
        if (rows == 0)
            return false; // not listed yet
        m_seen = true;
        // The rest of this frame (the children, the flush) runs before a zero timer fires.
        QTimer::singleShot(0, this, [rows] {
            timespec now;
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("%lld %d\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec, rows);
            std::fflush(stdout);
            ::_exit(0);
        });
        return false;
    }

private:
    bool m_seen = false;
};

void installFirstPaintProbe()
{
    dropRaiseNotes();
    qApp->installEventFilter(new FirstPaintProbe(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installFirstPaintProbe)
