/*
 * Passes through three stages, each started by the one before: the form's Show event yields the
 * native window, that window's Expose event starts the wait for frame margins, and keep() adjusts
 * the placement once.
 */
#include "app/TitleBarKeeper.h"

#include "app/FontList.h"
#include "app/MainFormSettings.h"
#include "settings/Settings.h"

#include <QEvent>
#include <QTimer>
#include <QWindow>

void TitleBarKeeper::watch(TMainForm *form)
{
    // The form, as QObject parent, deletes the keeper if it is still waiting when the form goes.
    new TitleBarKeeper(form);
}

TitleBarKeeper::TitleBarKeeper(TMainForm *form) : QObject(form), m_form(form)
{
    form->installEventFilter(this);
}

bool TitleBarKeeper::eventFilter(QObject *watched, QEvent *event)
{
    // The native window can be made anew before the first show (Always On
    // Top): the one shown is the one to watch.
    if (watched == m_form && event->type() == QEvent::Show && !m_window) {
        m_window = m_form->windowHandle();
        if (m_window)
            m_window->installEventFilter(this);
    } else if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed()) {
        // With both filters gone, a later expose cannot start a second wait.
        m_window->removeEventFilter(this);
        m_form->removeEventFilter(this);
        waitForFrame();
    }
    return QObject::eventFilter(watched, event);
}

void TitleBarKeeper::waitForFrame()
{
    const bool frameless = m_form->windowFlags() & Qt::FramelessWindowHint;
    // Null margins mean no frame yet; a frameless window would never get one, so it skips the
    // wait.
    if (frameless || !m_window || !m_window->frameMargins().isNull()) {
        keep();
        deleteLater();
        return;
    }
    auto *poll = new QTimer(this);
    m_waited.start();
    connect(poll, &QTimer::timeout, this, [this, poll] {
        // A destroyed window nulls the QPointer, which ends the wait too.
        if (m_window && m_window->frameMargins().isNull() && m_waited.elapsed() < FrameWaitMs)
            return;
        poll->stop();
        keep();
        deleteLater();
    });
    poll->start(FramePollMs);
}

void TitleBarKeeper::keep()
{
    // A maximized or full-screen window is placed by the window system.
    if (m_form->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    MainFormSettings window(m_form);
    Settings::keepTitleBarReachable(window);
}
