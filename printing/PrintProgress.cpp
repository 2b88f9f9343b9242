#include "PrintProgress.h"

#include "platform/Application.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <climits>

PrintProgress::PrintProgress(QWidget *parent, std::chrono::milliseconds showAfter)
    : m_dialog(std::make_unique<QProgressDialog>(parent)), m_showAfter(showAfter)
{
    m_dialog->setObjectName(QStringLiteral("PrintProgress"));
    m_dialog->setWindowTitle(Application::title());
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setCancelButtonText(QStringLiteral("Cancel"));
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    // The number of pages is known only at the end: a busy bar.
    m_dialog->setRange(0, 0);
    // Shown by proceed() on its own clock; the dialog's own timer, which
    // the first value starts, is put off for good.
    m_dialog->setValue(0);
    m_dialog->setMinimumDuration(INT_MAX);
    m_dialog->setLabelText(labelText(1));
    m_dialog->hide();
    m_running.start();
    m_sinceEvents.start();
}

PrintProgress::~PrintProgress() = default;

QString PrintProgress::labelText(int page)
{
    return QStringLiteral("Printing page %1").arg(page);
}

bool PrintProgress::proceed(int page)
{
    const bool newPage = page != m_page;
    if (newPage) {
        m_page = page;
        m_dialog->setLabelText(labelText(page));
    }
    if (!m_dialog->isVisible() && !cancelled() && m_running.elapsed() >= m_showAfter.count())
        m_dialog->show();
    if (newPage || m_sinceEvents.elapsed() >= EventInterval) {
        QCoreApplication::processEvents();
        m_sinceEvents.restart();
    }
    return !cancelled();
}

void PrintProgress::cancel()
{
    m_dialog->cancel();
}

bool PrintProgress::cancelled() const
{
    return m_dialog->wasCanceled();
}
