#pragma once

#include "text/FontSystem.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QThread;

// Follows fonts installed and removed while the program runs: watches the
// folders fontconfig reads fonts from (and, for one not made yet, the
// nearest folder above it), and once a change has settled reads
// fontconfig's fonts afresh on a thread of its own; what it read is handed
// to the callback on this thread, with the files opened for the run among
// them. Changes during a read are read once more after it.
class FontFolderWatcher : public QObject {
    Q_OBJECT
public:
    // Quiet time after the last change before the fonts are read: an
    // installer copying many files causes one read, not one a file.
    static constexpr int SettleMs = 500;

    using Handler = std::function<void(const std::shared_ptr<FontSystem::FreshFonts> &)>;
    FontFolderWatcher(QObject *parent, Handler onFresh);
    ~FontFolderWatcher() override;

    // The folders the font system knows now (again after each reload).
    void watch();
    QStringList watched() const { return m_watcher.directories(); }

private:
    void changed();
    void read();
    void finished();
    void deliver();

    Handler m_onFresh;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QThread *m_thread = nullptr;
    std::shared_ptr<FontSystem::FreshFonts> m_fresh;
    // Where the reading thread puts what it read; shared, so that a thread
    // left behind at the end writes into something that is still there.
    std::shared_ptr<std::shared_ptr<FontSystem::FreshFonts>> m_read;
    static constexpr int EndWaitMs = 500;
    QStringList m_readWith;   // the opened files the read was given
    bool m_again = false;
};
