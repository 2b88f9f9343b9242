/*
 * Sends exceptions that escape guarded handlers or Qt event delivery to one error box. guard() and
 * notify() hand the message to showError(), which punctuates it and passes it to errorPresenter,
 * if set, or a modal box.
 */
#include "Application.h"

#include "Errors.h"
#include "FlowToolBar.h"
#include "HeaderAccessible.h"

#include <QMessageBox>

std::function<void(const QString &)> Application::errorPresenter;

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(title());
    // Set empty, since an unset display name falls back to the application name, which Qt may
    // append to window titles.
    setApplicationDisplayName(QString());
    setOrganizationName(QStringLiteral("Ostrakane"));
    setDesktopFileName(QStringLiteral("org.ostrakane.Quorvel"));
    QAccessible::installFactory(HeaderAccessible::create);
    QAccessible::installFactory(FlowToolBar::createAccessible);
}

QString Application::errorBoxText(const QString &message)
{
    // "Failed" gains a stop, "Failed!" does not, as '!' (0x21) lies below '.' (0x2E).
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void Application::showError(const QString &message)
{
    const QString text = errorBoxText(message);
    if (errorPresenter) {
        errorPresenter(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, title(), text, QMessageBox::Ok);
    box.exec();
}

void Application::guard(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const QuorvelError &e) {
        showError(e.message());
    } catch (const std::exception &e) {
        showError(QString::fromLocal8Bit(e.what()));
    }
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    // Handlers are guarded where they are called; this catches what a Qt
    // callback of ours lets through.
    try {
        return QApplication::notify(receiver, event);
    } catch (const QuorvelError &e) {
        showError(e.message());
    } catch (const std::exception &e) {
        showError(QString::fromLocal8Bit(e.what()));
    }
    // The failed event is reported to Qt as not handled.
    return false;
}
