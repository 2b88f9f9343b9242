// The arguments the program answers before it opens a window.
#include "app/CommandLine.h"

#include <QTest>

#include <cstdio>
#include <vector>

// Lets Request values travel through QVariant, which the request column of the parse() table and
// QFETCH rely on. The macro has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(CommandLine::Request)

namespace {

// Builds a main()-style argument vector: {"-x"} becomes "quorvel", "-x", null, with argc() 2. The
// pointers in m_argv refer to bytes held by m_bytes, so an Args must outlive every use of its
// argv().
struct Args {
    explicit Args(const QStringList &list)
    {
        m_bytes.push_back("quorvel");
        for (const QString &a : list)
            m_bytes.push_back(a.toLocal8Bit());
        for (const QByteArray &b : m_bytes)
            m_argv.push_back(b.constData());
        m_argv.push_back(nullptr);
    }
    // The closing null pointer is in m_argv but is not an argument, hence the minus one.
    int argc() const { return int(m_argv.size()) - 1; }
    const char *const *argv() const { return m_argv.data(); }

private:
    std::vector<QByteArray> m_bytes;
    std::vector<const char *> m_argv;
};

// What answer() wrote to a file, and what it returned.
std::pair<std::optional<int>, QByteArray> answerInto(std::FILE *out, const Args &args)
{
    const std::optional<int> status = CommandLine::answer(args.argc(), args.argv(), out);
    // A stream needs repositioning between writing and reading; this also flushes what answer()
    // left in the buffer.
    std::rewind(out);
    QByteArray written(4096, '\0');
    // Cuts the buffer to the bytes really read, so an empty file gives an empty array. An answer
    // longer than 4096 bytes would be compared only in part.
    written.truncate(qsizetype(std::fread(written.data(), 1, written.size(), out)));
    return {status, written};
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<CommandLine::Request>("request");
        QTest::newRow("none") << QStringList() << CommandLine::Request::Run;
        QTest::newRow("others ignored") << QStringList{"-x", "file.ttf", "--"} << CommandLine::Request::Run;
        QTest::newRow("help") << QStringList{"--help"} << CommandLine::Request::Help;
        QTest::newRow("version after others") << QStringList{"-x", "--version"} << CommandLine::Request::Version;
        QTest::newRow("the first one wins") << QStringList{"--version", "--help"} << CommandLine::Request::Version;
        // Five arguments share one row: accepting any one of them would change the result from
        // Run. Only a whole, case-sensitive match counts.
        QTest::newRow("near misses") << QStringList{"-help", "--Help", "--helpx", "version", "--version="}
                                     << CommandLine::Request::Run;
    }
    void parse()
    {
        QFETCH(QStringList, args);
        QFETCH(CommandLine::Request, request);
        const Args a(args);
        QCOMPARE(CommandLine::parse(a.argc(), a.argv()), request);
    }

    // The answer is written whole and ends the run with 0; with nothing to
    // answer nothing is written and the program goes on.
    void answerPrintsAndEnds()
    {
        std::FILE *out = std::tmpfile();
        QVERIFY(out);
        auto [status, written] = answerInto(out, Args({"--version"}));
        QCOMPARE(status, std::optional<int>(0));
        QCOMPARE(written, QByteArray::fromStdString(CommandLine::versionText()));
        QVERIFY(written.startsWith("Quorvel ") && written.endsWith('\n'));
        std::fclose(out);

        // A fresh file for each case keeps the previous answer out of what is read back.
        out = std::tmpfile();
        std::tie(status, written) = answerInto(out, Args({"--help"}));
        QCOMPARE(status, std::optional<int>(0));
        QVERIFY(written.startsWith("Usage: quorvel "));
        QVERIFY(written.contains("--help") && written.contains("--version"));
        std::fclose(out);

        out = std::tmpfile();
        std::tie(status, written) = answerInto(out, Args({"-x"}));
        // An empty optional means "go on", which is different from a status of 0.
        QCOMPARE(status, std::optional<int>());
        QCOMPARE(written, QByteArray());
        std::fclose(out);
    }

    // A full disk is a failure, not an answer given.
    void answerFailsWhenStdoutIsFull()
    {
        // Opening this device succeeds but writing to it fails. Short text can sit in the stream's
        // buffer, so the failure may show only on a flush, which answer() must do before it
        // returns.
        std::FILE *full = std::fopen("/dev/full", "w");
        if (!full)
            QSKIP("no /dev/full");
        const Args a({"--help"});
        QCOMPARE(CommandLine::answer(a.argc(), a.argv(), full), std::optional<int>(1));
        std::fclose(full);
    }
};

// No application object is created, so parse() and answer() must work without one.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
