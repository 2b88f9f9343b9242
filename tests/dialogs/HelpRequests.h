#pragma once

#include <QList>
#include <QPair>
#include <QSignalSpy>
#include <QString>

// The requests a spy on HelpViewer's request signal saw: command and data.
using Requests = QList<QPair<int, QString>>;

inline Requests requests(const QSignalSpy &spy)
{
    Requests r;
    for (const QList<QVariant> &call : spy)
        r << qMakePair(call.at(0).toInt(), call.at(1).toString());
    return r;
}
