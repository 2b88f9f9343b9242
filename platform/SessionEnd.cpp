/*
 * Turns SIGTERM into work on the event loop: the handler writes to a pipe, a notifier on its read
 * end calls signalArrived(), and that runs end(). The pipe and the previous signal action are
 * shared by the whole file, not held per object.
 */
#include "SessionEnd.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The self-pipe: the handler only writes a byte, the loop reads it.
int pipeFds[2] = {-1, -1};
struct sigaction previous;

extern "C" void onTerminate(int)
{
    // The signal can land between a failed call and its caller's look at errno, which write() may
    // change.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

// Enough for any stack of menus or dialogs; a window that refuses to close
// does not hold the end up for ever.
constexpr int MaxClosed = 32;

}

SessionEnd::SessionEnd(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("SessionEnd"));
    // Non-blocking ends keep the handler from stalling on a full pipe and let the drain loop stop
    // at an empty one.
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &SessionEnd::signalArrived);
        struct sigaction action = {};
        action.sa_handler = onTerminate;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, &previous);
    }
}

SessionEnd::~SessionEnd()
{
    // The earlier action returns before the pipe closes, so a late signal cannot write to a closed
    // descriptor.
    if (m_notifier) {
        ::sigaction(SIGTERM, &previous, nullptr);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        pipeFds[0] = pipeFds[1] = -1;
    }
}

void SessionEnd::signalArrived()
{
    char bytes[64];
    while (::read(pipeFds[0], bytes, sizeof bytes) > 0) {
    }
    end();
}

void SessionEnd::end()
{
    for (int i = 0; i < MaxClosed && QApplication::activePopupWidget(); ++i)
        QApplication::activePopupWidget()->close();
    for (int i = 0; i < MaxClosed; ++i) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }
    emit ending();
}
