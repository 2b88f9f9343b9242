#pragma once

#include <QObject>
#include <QString>

// The help viewer the program talks to with four commands.
class HelpViewer : public QObject {
    Q_OBJECT
public:
    explicit HelpViewer(QObject *parent = nullptr);
    bool contents();
    void command(const QString &macro);
    void context(int number);
    void quit();
};
