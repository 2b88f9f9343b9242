/*
 * Lets a window take dropped files and passes their paths to a callback. The object filters the
 * window's events and is its child, so it lives no longer than the window. paths() decides during
 * the drag whether to accept, and runs again at the drop to build the list.
 */
#include "FileDrop.h"

#include "platform/Application.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

FileDrop::FileDrop(QWidget *window, std::function<void(const QStringList &)> onDrop)
    : QObject(window), m_onDrop(std::move(onDrop))
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

QStringList FileDrop::paths(const QMimeData *data)
{
    QStringList out;
    if (!data)
        return out;
    // URLs settle the matter: if none of them is local the result is empty, and the text is not
    // tried.
    if (data->hasUrls()) {
        for (const QUrl &url : data->urls())
            if (url.isLocalFile() && !url.toLocalFile().isEmpty())
                out.append(url.toLocalFile());
        return out;
    }
    if (data->hasText()) {
        for (QString line : data->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Trimming also removes the carriage return left by CRLF line ends.
            line = line.trimmed();
            if (line.startsWith(QLatin1String("file:"))) {
                const QUrl url(line);
                if (url.isLocalFile() && !url.toLocalFile().isEmpty())
                    out.append(url.toLocalFile());
            } else if (line.startsWith(QLatin1Char('/'))) {
                out.append(line);
            }
        }
    }
    return out;
}

bool FileDrop::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Drag enter and move events both derive from QDropEvent, so one cast serves the two
        // cases.
        auto *e = static_cast<QDropEvent *>(event);
        if (paths(e->mimeData()).isEmpty())
            return false;
        e->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        const QStringList files = paths(e->mimeData());
        if (files.isEmpty())
            return false;
        e->acceptProposedAction();
        Application::guard([&] { m_onDrop(files); });
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
