#pragma once

#include <QString>
#include <stdexcept>

// An error the user must see. Handlers throw it; the application object
// catches it at dispatch and shows it in the error box.
class QuorvelError : public std::runtime_error {
public:
    explicit QuorvelError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
