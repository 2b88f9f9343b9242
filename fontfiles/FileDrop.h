#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QMimeData;
class QWidget;

// Files dropped on a window: a drag that carries local files (URLs, or
// text of file: URLs and absolute paths, a line each) is accepted, and
// the drop hands their paths on.
class FileDrop : public QObject {
public:
    FileDrop(QWidget *window, std::function<void(const QStringList &)> onDrop);

    // The local paths a drag carries; empty when it carries none.
    static QStringList paths(const QMimeData *data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(const QStringList &)> m_onDrop;
};
