#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class QTextBrowser;
class QWidget;

// The help viewer: a window of its own that shows the help file, driven by
// four requests. It stands apart from the program's windows the way a help
// program would: a modal dialog of the program does not block it, and it
// keeps the program running no longer than the main window does.
//
// The help file is an HTML document whose topics start with named anchors;
// <meta name="help-context" content="N TOPIC"> rows map context numbers to
// topics. A missing file, topic or context is reported in the viewer's own
// window; the program itself shows nothing.
class HelpViewer : public QObject {
    Q_OBJECT
public:
    // Request codes, numbered as the help protocol numbers them.
    enum Request { Context = 1, Quit = 2, Contents = 3, Command = 258 };

    // Largest help file read; anything bigger is reported as unreadable.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    // owner: the main window; the viewer lives as long as it does.
    explicit HelpViewer(QWidget *owner = nullptr);
    ~HelpViewer() override;

    // Where the help file is looked for, in order: beside the executable,
    // the data directory of the installation it belongs to
    // (bin/../share/quorvel; in the build tree, the build's own share/), and
    // quorvel/ in each data directory of XDG_DATA_HOME and XDG_DATA_DIRS.
    static QStringList defaultSearchDirs();
    // The first of dirs that holds fileName, or "" when none does.
    static QString findFile(const QString &fileName, const QStringList &dirs);

    // The file name looked for (the application's help file) and the dirs
    // searched; tests point the viewer elsewhere.
    void setHelpFile(const QString &fileName, const QStringList &dirs = defaultSearchDirs());
    QString helpFileName() const { return m_fileName; }

    // Shows the contents (the top of the file). False when the file cannot
    // be found or read; the window then says so.
    bool contents();
    // Runs a help macro; JumpID("","topic") is understood. False when the
    // macro or its topic is unknown, or the file missing.
    bool command(const QString &macro);
    // Shows the topic mapped to the context number.
    bool context(int number);
    // Closes the window.
    void quit();

    // The window, once a request has opened it; null before and after quit.
    QTextBrowser *window() const { return m_window.get(); }
    // The topic shown last ("" when a report or the contents is shown).
    QString currentTopic() const { return m_topic; }
    // The text of the last failure report ("" after a success).
    QString report() const { return m_report; }
    // The context map of the loaded file.
    QHash<int, QString> contextMap() const { return m_contexts; }
    // Every anchor name of the loaded file.
    QStringList topics() const;

signals:
    // Sent for every request as it arrives, before it is carried out: the
    // request code and its data (the context number or the macro; "" for
    // contents and quit).
    void requested(int request, const QString &data);

private:
    bool load();
    QTextBrowser *showWindow();
    bool showTopic(const QString &topic);
    void fail(const QString &title, const QString &details);
    void followModalDialog();
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_modal;      // the modal dialog the window follows
    std::unique_ptr<QTextBrowser> m_window;
    QString m_fileName;
    QStringList m_dirs;
    QString m_loadedPath;           // the file the window shows, "" when none
    QHash<QString, QString> m_anchors;   // lower-case name -> anchor name
    QHash<int, QString> m_contexts;
    QString m_title;
    QString m_topic;
    QString m_report;
};
