// The help viewer and the help file the program ships.
#include "HelpRequests.h"
#include "dialogs/HelpAccess.h"
#include "dialogs/HelpFile.h"
#include "dialogs/HelpViewer.h"
#include "platform/Application.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

namespace {

QString shippedFile()
{
    return qEnvironmentVariable("QUORVEL_SOURCE_DIR") + QStringLiteral("/resources/Quorvel.hlp");
}

QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void write(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Sets an environment variable for a scope, then puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QString &value) : m_name(name), m_saved(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value.toLocal8Bit());
    }
    ~ScopedEnv() { m_wasSet ? qputenv(m_name, m_saved) : qunsetenv(m_name); }

private:
    const char *m_name;
    QByteArray m_saved;
    bool m_wasSet;
};

// The text of the block shown at the top of the viewer's page.
QString topLine(const HelpViewer &v)
{
    return v.window()->cursorForPosition(QPoint(4, 4)).block().text();
}

} // namespace

class TestHelpViewer : public QObject {
    Q_OBJECT

    QString m_shipped;

private slots:
    void initTestCase()
    {
        m_shipped = shippedFile();
        QVERIFY2(QFile::exists(m_shipped), qPrintable(m_shipped));
    }

    // Run from the build tree with nothing beside the test program, the
    // viewer finds the build's copy of the shipped file through the data
    // directories the tests name (the build tree's share/ first).
    void findsTheShippedFileFromTheBuildTree()
    {
        HelpViewer v;
        const QString found = HelpViewer::findFile(v.helpFileName(), HelpViewer::defaultSearchDirs());
        QVERIFY2(found.endsWith(QStringLiteral("/share/quorvel/Quorvel.hlp")), qPrintable(found));
        QCOMPARE(readAll(found), readAll(m_shipped));
        QVERIFY(v.contents());
        QCOMPARE(v.window()->windowTitle(), QStringLiteral("Quorvel Help"));
        QVERIFY(v.window()->isVisible());
        QCOMPARE(v.window()->verticalScrollBar()->value(), 0);
    }

    // The help file is looked up in quorvel/ of the XDG data directories,
    // the user's own first; with none of them holding it, it is found
    // nowhere, so no path of the source or build tree is built in.
    void searchFollowsTheXdgDataDirectories()
    {
        QTemporaryDir root;
        const QString home = root.filePath("home"), first = root.filePath("first"), second = root.filePath("second");
        for (const QString &d : {home, first, second})
            QDir().mkpath(d + "/quorvel");
        const ScopedEnv dirs("XDG_DATA_DIRS", first + ':' + second);
        const ScopedEnv user("XDG_DATA_HOME", home);
        const auto found = [] { return HelpViewer::findFile("Quorvel.hlp", HelpViewer::defaultSearchDirs()); };

        QCOMPARE(found(), QString());
        write(second + "/quorvel/Quorvel.hlp", "<html>second</html>");
        QCOMPARE(found(), second + "/quorvel/Quorvel.hlp");
        write(first + "/quorvel/Quorvel.hlp", "<html>first</html>");
        QCOMPARE(found(), first + "/quorvel/Quorvel.hlp");
        write(home + "/quorvel/Quorvel.hlp", "<html>home</html>");
        QCOMPARE(found(), home + "/quorvel/Quorvel.hlp");
    }

    // The first folder that holds the file wins; folders without it and
    // folders that are gone are passed over.
    void searchTakesTheFirstFolderHoldingTheFile()
    {
        QTemporaryDir root;
        const QStringList dirs{root.filePath("gone"), root.filePath("a"), root.filePath("b"), root.filePath("c")};
        for (const QString &d : dirs.mid(1))
            QDir().mkpath(d);
        write(dirs[2] + "/Quorvel.hlp", "<html><a name=\"main\"></a>b</html>");
        write(dirs[3] + "/Quorvel.hlp", "<html><a name=\"main\"></a>c</html>");
        QDir().mkpath(dirs[1] + "/Quorvel.hlp.d");
        QCOMPARE(HelpViewer::findFile("Quorvel.hlp", dirs), dirs[2] + "/Quorvel.hlp");
        // A folder named like the file is not the file.
        QDir().mkpath(root.filePath("x/Quorvel.hlp"));
        QCOMPARE(HelpViewer::findFile("Quorvel.hlp", {root.filePath("x")}), QString());
    }

    // Every context number the program asks for opens a real page of the
    // shipped file at the top of the window.
    void contextsOpenTheirPages_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("heading");
        QTest::newRow("1 main window") << 1 << "window" << "The main window";
        QTest::newRow("3 toolbar") << 3 << "toolbar" << "The toolbar";
        QTest::newRow("4 font list") << 4 << "fontlist" << "The font list";
        QTest::newRow("5 character map") << 5 << "charmap" << "The character map";
        QTest::newRow("6 font sample pane") << 6 << "fontsample" << "The font sample pane";
        QTest::newRow("7 status bar") << 7 << "statusbar" << "The status bar";
        QTest::newRow("8 Options dialog") << 8 << "options" << "The Options dialog";
    }
    void contextsOpenTheirPages()
    {
        QFETCH(int, number);
        QFETCH(QString, topic);
        QFETCH(QString, heading);
        HelpViewer v;
        QSignalSpy spy(&v, &HelpViewer::requested);
        QVERIFY(v.context(number));
        QCOMPARE(requests(spy), (Requests{{HelpViewer::Context, QString::number(number)}}));
        QCOMPARE(v.report(), QString());
        QCOMPARE(v.currentTopic(), topic);
        QCOMPARE(topLine(v), heading);

        // A page, not a stub: the topic's own text up to the next heading.
        const QString html = readAll(m_shipped);
        const int start = html.indexOf(QStringLiteral("<a name=\"%1\">").arg(topic));
        QVERIFY(start >= 0);
        int end = html.indexOf(QStringLiteral("<hr>"), start);
        if (end < 0)
            end = html.size();
        QString text = html.mid(start, end - start);
        text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        QVERIFY2(text.simplified().size() > 200, qPrintable(text.simplified()));
    }

    // The contents topic and every link in the file lead somewhere.
    void contentsAndLinksResolve()
    {
        HelpViewer v;
        QVERIFY(v.contents());
        const QStringList topics = v.topics();
        QVERIFY(topics.contains("main"));
        QCOMPARE(topLine(v), QStringLiteral("Quorvel Help"));
        const QString html = readAll(m_shipped);
        int links = 0;
        for (auto it = QRegularExpression(QStringLiteral("href=\"#([^\"]+)\"")).globalMatch(html); it.hasNext(); ++links) {
            const QString target = it.next().captured(1);
            QVERIFY2(topics.contains(target), qPrintable(target));
        }
        QVERIFY(links >= 8);
        QCOMPARE(v.contextMap().keys().size(), 7);
    }

    // A context row maps its number to one word: every Unicode blank ends
    // the topic, and a row whose topic is two words maps nothing.
    void contextRows_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("topic");   // "" when the row maps nothing
        QTest::newRow("as shipped") << "5 charmap" << "charmap";
        QTest::newRow("ASCII blanks around") << "  5 \t charmap  " << "charmap";
        QTest::newRow("no-break space after") << QStringLiteral("5 charmap\u00a0") << "charmap";
        QTest::newRow("ideographic space between") << QStringLiteral("5\u3000charmap") << "charmap";
        QTest::newRow("ideographic space inside") << QStringLiteral("5 char\u3000map") << "";
        QTest::newRow("two words") << "5 char map" << "";
        QTest::newRow("number too large") << "99999999999 charmap" << "";
    }
    void contextRows()
    {
        QFETCH(QString, content);
        QFETCH(QString, topic);
        const QString html = QStringLiteral("<html><head><meta name=\"help-context\" content=\"%1\"></head>"
                                            "<body><a name=\"charmap\"></a>Map</body></html>").arg(content);
        QTextDocument doc;
        doc.setHtml(html);
        const HelpFile file = HelpFile::read(doc, html);
        QCOMPARE(file.contexts.value(5), topic);
        QCOMPARE(file.contexts.size(), topic.isEmpty() ? 0 : 1);
    }

    // The jump macro: what the viewer understands and what it reports.
    void macros_data()
    {
        QTest::addColumn<QString>("macro");
        QTest::addColumn<QString>("topic");     // "" when refused
        QTest::addColumn<QString>("reported");  // a word of the report
        QTest::newRow("as the program sends it") << "JumpID(\"\",\"fontlist\")" << "fontlist" << "";
        QTest::newRow("topic ignores case") << "JumpID(\"\",\"FontList\")" << "fontlist" << "";
        QTest::newRow("macro ignores case, blanks") << "  jumpid( \"\" , \"main\" ) " << "main" << "";
        QTest::newRow("short form") << "JI(\"\",\"options\")" << "options" << "";
        QTest::newRow("the file by name") << "JumpID(\"quorvel.hlp\",\"charmap\")" << "charmap" << "";
        QTest::newRow("another file") << "JumpID(\"Other.hlp\",\"main\")" << "" << "Other.hlp";
        QTest::newRow("no such topic") << "JumpID(\"\",\"nowhere\")" << "" << "nowhere";
        QTest::newRow("cut short") << HelpAccess::jumpMacro(QString(300, 'a')) << "" << "not understood";
        QTest::newRow("other macro") << "CloseWindow(\"main\")" << "" << "not understood";
        QTest::newRow("empty") << "" << "" << "not understood";
    }
    void macros()
    {
        QFETCH(QString, macro);
        QFETCH(QString, topic);
        QFETCH(QString, reported);
        HelpViewer v;
        QCOMPARE(v.command(macro), !topic.isEmpty());
        QCOMPARE(v.currentTopic(), topic);
        QVERIFY(v.window()->isVisible());
        if (topic.isEmpty()) {
            QVERIFY2(v.report().contains(reported), qPrintable(v.report()));
            QVERIFY(v.window()->toPlainText().contains(reported));
        } else {
            QCOMPARE(v.report(), QString());
        }
    }

    void jumpMacroIsCutTo255()
    {
        QCOMPARE(HelpAccess::jumpMacro("main"), QStringLiteral("JumpID(\"\",\"main\")"));
        const QString topic(243, 'x');   // 11 + 243 + 2 = 256 characters in full
        const QString macro = HelpAccess::jumpMacro(topic);
        QCOMPARE(macro.size(), 255);
        QCOMPARE(macro, QStringLiteral("JumpID(\"\",\"") + topic + QLatin1Char('"'));
        QCOMPARE(HelpAccess::jumpMacro(QString(242, 'x')).size(), 255);
        QVERIFY(HelpAccess::jumpMacro(QString(242, 'x')).endsWith("\")"));
    }

    // A missing, oversized or topic-less file is reported in the viewer's
    // window; contents says it was not accepted, so no jump follows.
    void failuresAreReportedByTheViewer_data()
    {
        QTest::addColumn<QByteArray>("content");   // "-" for no file at all
        QTest::addColumn<int>("context");
        QTest::addColumn<bool>("contentsAccepted");
        QTest::addColumn<QString>("reported");
        QTest::newRow("missing file") << QByteArray("-") << 4 << false << "Quorvel.hlp was not found";
        QTest::newRow("oversized file") << QByteArray("big") << 4 << false << "too large";
        QTest::newRow("no context map") << QByteArray("<html><a name=\"main\"></a>Hi</html>") << 4 << true
                                        << "no topic for the context number 4";
        QTest::newRow("mapped to no topic") << QByteArray("<html><head><meta name=\"help-context\" content=\"4 gone\"></head>"
                                                          "<body><a name=\"main\"></a>Hi</body></html>")
                                            << 4 << true << "no topic \"gone\"";
        QTest::newRow("unmapped number") << QByteArray() << 2 << true << "context number 2";
        QTest::newRow("not HTML at all") << QByteArray("\xff\xfe\x00garbage\x01", 11) << 1 << true << "context number 1";
    }
    void failuresAreReportedByTheViewer()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, context);
        QFETCH(bool, contentsAccepted);
        QFETCH(QString, reported);
        QTemporaryDir dir;
        const QString path = dir.filePath("Quorvel.hlp");
        if (content.isEmpty()) {
            QVERIFY(QFile::copy(m_shipped, path));
        } else if (content == "big") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(HelpViewer::MaxFileSize + 1));
        } else if (content != "-") {
            write(path, content);
        }
        HelpViewer v;
        v.setHelpFile("Quorvel.hlp", {dir.path()});
        QCOMPARE(v.contents(), contentsAccepted);
        QCOMPARE(v.report().isEmpty(), contentsAccepted);
        QVERIFY(!v.context(context));
        QVERIFY2(v.report().contains(reported), qPrintable(v.report()));
        QVERIFY(v.window()->isVisible());
        QVERIFY(v.window()->toPlainText().contains(reported));
        QCOMPARE(v.currentTopic(), QString());

        // Once the file is there and sound, the next request shows it.
        QFile::remove(path);
        QVERIFY(QFile::copy(m_shipped, path));
        QVERIFY(v.context(8));
        QCOMPARE(v.currentTopic(), QStringLiteral("options"));
        QCOMPARE(v.report(), QString());
    }

    // Contents then the jump; with the file missing, the contents only.
    void jumpSendsContentsThenTheMacro()
    {
        HelpViewer v;
        QSignalSpy spy(&v, &HelpViewer::requested);
        HelpAccess::jump(v, "main");
        QCOMPARE(requests(spy), (Requests{{HelpViewer::Contents, ""}, {HelpViewer::Command, "JumpID(\"\",\"main\")"}}));
        QCOMPARE(v.currentTopic(), QStringLiteral("main"));

        QTemporaryDir empty;
        v.setHelpFile("Quorvel.hlp", {empty.path()});
        spy.clear();
        HelpAccess::jump(v, "main");
        QCOMPARE(requests(spy), (Requests{{HelpViewer::Contents, ""}}));
    }

    // Quit closes the window; a later request opens it again.
    void quitClosesTheWindow()
    {
        HelpViewer v;
        QSignalSpy spy(&v, &HelpViewer::requested);
        v.quit();   // never opened: still told
        QVERIFY(v.context(5));
        QPointer<QTextBrowser> w = v.window();
        v.quit();
        QVERIFY(w.isNull());
        QCOMPARE(v.window(), nullptr);
        QCOMPARE(requests(spy), (Requests{{HelpViewer::Quit, ""}, {HelpViewer::Context, "5"}, {HelpViewer::Quit, ""}}));
        QVERIFY(v.context(6));
        QVERIFY(v.window()->isVisible());
    }

    // The viewer's window never keeps the program running by itself.
    void windowDoesNotHoldTheProgram()
    {
        HelpViewer v;
        QVERIFY(v.contents());
        QVERIFY(!v.window()->testAttribute(Qt::WA_QuitOnClose));
        QVERIFY(v.window()->isWindow());
    }
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestHelpViewer t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_helpviewer.moc"
