#include "FontFolderWatcher.h"

#include "OpenedFonts.h"
#include "platform/Application.h"
#include "text/TextEngine.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QThread>

#include <utility>

FontFolderWatcher::FontFolderWatcher(QObject *parent, Handler onFresh)
    : QObject(parent), m_onFresh(std::move(onFresh))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &FontFolderWatcher::read);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FontFolderWatcher::changed);
    watch();
}

FontFolderWatcher::~FontFolderWatcher()
{
    if (!m_thread)
        return;
    // fontconfig's scan can be stuck in open() on a FIFO in a font folder:
    // the run ends without it. The thread writes only into what it holds.
    if (m_thread->wait(QDeadlineTimer(EndWaitMs)))
        delete m_thread;
}

void FontFolderWatcher::watch()
{
    QStringList folders;
    for (const QString &dir : FontSystem::instance().fontFolders()) {
        // A folder not made yet (the user's, before the first install) is
        // seen coming from the nearest one above it that exists.
        QString existing = QDir::cleanPath(dir);
        while (!QFileInfo(existing).isDir() && existing != QLatin1String("/") && !existing.isEmpty())
            existing = QFileInfo(existing).path();
        if (!existing.isEmpty() && !folders.contains(existing))
            folders.append(existing);
    }
    const QStringList now = m_watcher.directories();
    QStringList gone;
    for (const QString &dir : now)
        if (!folders.contains(dir))
            gone.append(dir);
    if (!gone.isEmpty())
        m_watcher.removePaths(gone);
    QStringList added;
    for (const QString &dir : folders)
        if (!now.contains(dir))
            added.append(dir);
    if (!added.isEmpty())
        m_watcher.addPaths(added);
}

void FontFolderWatcher::changed()
{
    m_settle.start();
}

void FontFolderWatcher::read()
{
    if (m_thread) {
        m_again = true;
        return;
    }
    m_readWith = OpenedFonts::instance().files();
    m_read = std::make_shared<std::shared_ptr<FontSystem::FreshFonts>>();
    m_thread = QThread::create([read = m_read, reader = FontSystem::instance().fontReader(m_readWith)] { *read = reader(); });
    connect(m_thread, &QThread::finished, this, &FontFolderWatcher::finished, Qt::QueuedConnection);
    m_thread->start(QThread::LowPriority);
}

void FontFolderWatcher::finished()
{
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_fresh = std::exchange(*m_read, nullptr);
    deliver();
}

void FontFolderWatcher::deliver()
{
    if (m_thread || !m_fresh)
        return;
    // A change during the read, or a file opened meanwhile (which the read
    // was not given): read again.
    if (m_again || m_readWith != OpenedFonts::instance().files()) {
        m_again = false;
        m_fresh.reset();
        read();
        return;
    }
    // Not in the middle of a dialog or of drawing ahead: a little later.
    if (QApplication::activeModalWidget() || FontSystem::instance().engine().preparing()) {
        QTimer::singleShot(SettleMs, this, &FontFolderWatcher::deliver);
        return;
    }
    const std::shared_ptr<FontSystem::FreshFonts> fresh = std::move(m_fresh);
    Application::guard([&] { m_onFresh(fresh); });
    watch();
}
