#pragma once

#include <QApplication>
#include <QString>
#include <functional>

// The application object: title, help file, and the one place where an
// error that escapes a handler is caught and shown.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    static QString title() { return QStringLiteral("Quorvel"); }
    static QString helpFile() { return QStringLiteral("Quorvel.hlp"); }

    // Runs a handler; an error it throws is shown in the error box and the
    // program goes on.
    static void guard(const std::function<void()> &handler);

    // The text the error box shows for a message: a full stop is added
    // unless the message ends in "." or a character with a lower code.
    static QString errorBoxText(const QString &message);
    static void showError(const QString &message);

    // Tests replace how the error box is shown; the default is a critical
    // message box titled "Quorvel" with an OK button.
    static std::function<void(const QString &text)> errorPresenter;

    bool notify(QObject *receiver, QEvent *event) override;
};
