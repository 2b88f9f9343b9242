/*
 * Shows an HTML help file in a text browser and moves it to the topic a request names. Every
 * request first emits requested(); contents(), command() and context() then go through load(),
 * which skips reading while the window still holds the file. Failures end in fail(), which puts a
 * report in place of the page and clears m_loadedPath, so that the next load() starts afresh.
 * showWindow() creates the browser on first use, and quit() destroys it.
 */
#include "HelpViewer.h"

#include "HelpFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QWindow>

namespace {

const QString ViewerTitle = QStringLiteral("Quorvel Help");
constexpr QSize ViewerSize(560, 600);

} // namespace

HelpViewer::HelpViewer(QWidget *owner) : QObject(owner), m_owner(owner)
{
    setObjectName(QStringLiteral("HelpViewer"));
    setHelpFile(QStringLiteral("Quorvel.hlp"));
}

// Defined here, where QTextBrowser is a complete type, because the unique_ptr member must be able
// to delete it.
HelpViewer::~HelpViewer() = default;

QStringList HelpViewer::defaultSearchDirs()
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    QStringList dirs{exeDir};
#ifdef QUORVEL_BIN_TO_DATADIR
    dirs << QDir::cleanPath(exeDir + QLatin1Char('/') + QStringLiteral(QUORVEL_BIN_TO_DATADIR));
#endif
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        dirs << QDir::cleanPath(data + QStringLiteral("/quorvel"));
    // The installation's data directory may also be a standard location. cleanPath() has given
    // both the same spelling, so the duplicate drops out and the earlier position is kept.
    dirs.removeDuplicates();
    return dirs;
}

QString HelpViewer::findFile(const QString &fileName, const QStringList &dirs)
{
    for (const QString &dir : dirs) {
        const QFileInfo f(QDir(dir), fileName);
        if (f.isFile())
            return f.absoluteFilePath();
    }
    return QString();
}

void HelpViewer::setHelpFile(const QString &fileName, const QStringList &dirs)
{
    m_fileName = fileName;
    m_dirs = dirs;
    // An empty path makes the next request read the newly named file; until then an open window
    // keeps its page.
    m_loadedPath.clear();
}

QStringList HelpViewer::topics() const
{
    return QStringList(m_anchors.cbegin(), m_anchors.cend());
}

bool HelpViewer::contents()
{
    emit requested(Contents, QString());
    if (!load())
        return false;
    QTextBrowser *w = showWindow();
    w->verticalScrollBar()->setValue(0);
    m_topic.clear();
    m_report.clear();
    return true;
}

bool HelpViewer::command(const QString &macro)
{
    emit requested(Command, macro);
    const auto jump = HelpFile::parseJump(macro);
    if (!jump) {
        fail(tr("Unknown help macro"), tr("The help macro %1 is not understood.").arg(macro));
        return false;
    }
    // Just the last path component is compared, ignoring case. A macro naming the right file in
    // another directory is accepted, and the file found through m_dirs is shown.
    if (!jump->file.isEmpty() && QFileInfo(jump->file).fileName().compare(m_fileName, Qt::CaseInsensitive) != 0) {
        fail(tr("Cannot find the help file"), tr("Only %1 can be shown, not %2.").arg(m_fileName, jump->file));
        return false;
    }
    // load() must come first, as it fills the anchor map that showTopic() searches.
    return load() && showTopic(jump->topic);
}

bool HelpViewer::context(int number)
{
    emit requested(Context, QString::number(number));
    if (!load())
        return false;
    const auto it = m_contexts.constFind(number);
    if (it == m_contexts.cend()) {
        fail(tr("Help topic does not exist"),
             tr("%1 has no topic for the context number %2.").arg(m_fileName).arg(number));
        return false;
    }
    return showTopic(*it);
}

void HelpViewer::quit()
{
    emit requested(Quit, QString());
    m_window.reset();
    m_loadedPath.clear();
    m_topic.clear();
}

// Reads the help file into the window unless it is already there.
bool HelpViewer::load()
{
    // The path is set at the end of a successful load and cleared by fail(), setHelpFile() and
    // quit(), so a half-finished load does not count as loaded.
    if (!m_loadedPath.isEmpty() && m_window)
        return true;
    const QString path = findFile(m_fileName, m_dirs);
    if (path.isEmpty()) {
        fail(tr("Cannot find the help file"),
             tr("%1 was not found in any of these folders:\n%2").arg(m_fileName, m_dirs.join(QLatin1Char('\n'))));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(tr("Cannot read the help file"), tr("%1: %2").arg(path, file.errorString()));
        return false;
    }
    // The size is checked before readAll(), so that an oversized file is not pulled into memory. A
    // file of exactly 16777216 bytes still passes.
    if (file.size() > MaxFileSize) {
        fail(tr("Cannot read the help file"), tr("%1 is too large to be a help file.").arg(path));
        return false;
    }
    const QString html = QString::fromUtf8(file.readAll());

    QTextBrowser *w = showWindow();
    w->setHtml(html);
    HelpFile help = HelpFile::read(*w->document(), html);
    m_contexts = std::move(help.contexts);
    m_anchors = std::move(help.anchors);
    m_title = help.title;
    // Room below the last topic, so that every topic can open at the top.
    QTextDocument *doc = w->document();
    // This has to follow setHtml(), which rebuilds the document and its root frame. The margin is
    // the viewport height at the time of loading.
    QTextFrameFormat frame = doc->rootFrame()->frameFormat();
    frame.setBottomMargin(w->viewport()->height());
    doc->rootFrame()->setFrameFormat(frame);
    w->setWindowTitle(m_title.isEmpty() ? ViewerTitle : m_title);
    m_loadedPath = path;
    return true;
}

QTextBrowser *HelpViewer::showWindow()
{
    if (!m_window) {
        // No parent: a modal dialog of the program must not block the help,
        // which is often asked for from inside one.
        m_window = std::make_unique<QTextBrowser>();
        m_window->setObjectName(QStringLiteral("HelpViewerWindow"));
        // Qt leaves this window out when it decides whether the last window has closed, so open
        // help does not keep the program running.
        m_window->setAttribute(Qt::WA_QuitOnClose, false);
        m_window->setWindowTitle(ViewerTitle);
        if (m_owner)
            m_window->setWindowIcon(m_owner->windowIcon());
        m_window->resize(ViewerSize);
    }
    followModalDialog();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    return m_window.get();
}

// While one of the program's modal dialogs is open, the viewer counts as
// that dialog's own window, so the dialog does not block it; once the dialog
// closes the viewer stands alone again.
void HelpViewer::followModalDialog()
{
    QWidget *modal = QApplication::activeModalWidget();
    // The viewer must not become its own transient parent.
    if (modal == m_window.get())
        modal = nullptr;
    if (modal == m_modal)
        return;
    // m_modal is a QPointer, so it reads null if the dialog was destroyed in the meantime.
    if (m_modal)
        m_modal->removeEventFilter(this);
    m_modal = modal;
    if (modal)
        modal->installEventFilter(this);
    // Asking for winId() creates the native window. Before the first show, windowHandle() would
    // otherwise return null and no transient parent could be set.
    m_window->winId();
    if (QWindow *w = m_window->windowHandle())
        w->setTransientParent(modal ? modal->windowHandle() : nullptr);
}

bool HelpViewer::eventFilter(QObject *watched, QEvent *event)
{
    // A dialog is hidden whether it is accepted, rejected or closed, so this one event covers each
    // way out. The event is only observed and still reaches the dialog.
    if (watched == m_modal && event->type() == QEvent::Hide && m_window) {
        m_modal->removeEventFilter(this);
        m_modal = nullptr;
        if (QWindow *w = m_window->windowHandle())
            w->setTransientParent(nullptr);
    }
    return QObject::eventFilter(watched, event);
}

bool HelpViewer::showTopic(const QString &topic)
{
    const auto it = m_anchors.constFind(topic.toLower());
    if (it == m_anchors.cend()) {
        fail(tr("Help topic does not exist"), tr("%1 has no topic \"%2\".").arg(m_fileName, topic));
        return false;
    }
    // The map's key is lower case and its value keeps the spelling in the file, which
    // scrollToAnchor() needs. With an anchor "Intro", the topic "INTRO" is looked up as "intro"
    // and m_topic becomes "Intro".
    showWindow()->scrollToAnchor(*it);
    m_topic = *it;
    m_report.clear();
    return true;
}

// Shows the failure in the viewer's window in place of the file; the next
// request reads the file again.
void HelpViewer::fail(const QString &title, const QString &details)
{
    m_report = title + QLatin1Char('\n') + details;
    m_loadedPath.clear();
    m_topic.clear();
    QTextBrowser *w = showWindow();
    w->setWindowTitle(ViewerTitle);
    // Escaping comes before the newlines turn into <br>, or the tags themselves would be escaped.
    // The two-argument arg() substitutes in one pass, so a "%2" inside the title stays as it is.
    w->setHtml(QStringLiteral("<h3>%1</h3><p>%2</p>")
                   .arg(title.toHtmlEscaped(),
                        details.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
}
