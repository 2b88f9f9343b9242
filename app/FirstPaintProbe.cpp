#include "FirstPaintProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Milliseconds since the kernel started this process (its start time has
// the resolution of a clock tick, 10 ms).
double msSinceProcessStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Field 22, start time in clock ticks since boot; field 3 follows ')'.
    const char *p = line.c_str() + close + 2;
    for (int field = 3; field < 22 && *p; ++field) {
        p = std::strchr(p, ' ');
        if (!p)
            return -1;
        ++p;
    }
    const double startS = std::strtod(p, nullptr) / double(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (double(now.tv_sec) + now.tv_nsec / 1e9 - startS) * 1000.0;
}


} // namespace

void FirstPaintProbe::installIfRequested(QWidget *window)
{
    if (qEnvironmentVariableIsSet("QUORVEL_BENCH_EXIT_AFTER_PAINT"))
        qApp->installEventFilter(new FirstPaintProbe(window));
}

FirstPaintProbe::FirstPaintProbe(QWidget *window) : QObject(window), m_window(window) {}

bool FirstPaintProbe::eventFilter(QObject *watched, QEvent *event)
{
    // A window's widgets are painted together in one pass; a call queued at
    // its first paint event runs once that pass has ended.
    if (!m_reportPosted && event->type() == QEvent::Paint && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == m_window) {
        m_reportPosted = true;
        QMetaObject::invokeMethod(this, &FirstPaintProbe::report, Qt::QueuedConnection);
    }
    return false;
}

void FirstPaintProbe::report()
{
    std::printf("first_paint_ms=%.1f vmhwm_kb=%ld\n", msSinceProcessStart(), FirstPaintProbe::peakKb());
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

long FirstPaintProbe::peakKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}
