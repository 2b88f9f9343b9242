/*
 * Checks how SettingsFile carries a RegistryHive to and from disk, using real files, links and
 * process limits. The usual path is to write bytes or build a link, load into an empty store,
 * change a value, save, and read the result back, either as raw bytes or through a second
 * SettingsFile and store. Tests that touch the disk make their own temporary directory and so
 * share no files. Environment variables and resource limits belong to the whole process, so they
 * are restored before the outcome is checked.
 */
#include "settings/RegistryHive.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsPath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Key and Section name the same key, once as the store is asked for it and once as the file spells
// it, so they have to change together.
const QString Key = QStringLiteral("HKEY_CURRENT_USER\\Software\\Ostrakane\\Quorvel\\Settings");
const QByteArray Section = "[HKEY_CURRENT_USER\\Software\\Ostrakane\\Quorvel\\Settings]\n";

using Value = RegistryHive::Value;

// The fallback text matches no content expected here, so an unopenable file fails a comparison
// instead of passing for an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

}

class TestSettingsFile : public QObject {
    Q_OBJECT
private slots:
    void defaultPath_data()
    {
        QTest::addColumn<QByteArray>("xdg");
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QString>("path");
        // The last two rows expect the password database's home directory. It is copied into own
        // because a later getpwuid call may overwrite the returned storage.
        const struct passwd *account = ::getpwuid(::getuid());
        QVERIFY(account);
        const QString own = QFile::decodeName(account->pw_dir);
        const QString config = QStringLiteral("/.config/Ostrakane/Quorvel.reg");
        QTest::newRow("set") << QByteArray("/tmp/conf") << QByteArray("/h") << QStringLiteral("/tmp/conf/Ostrakane/Quorvel.reg");
        QTest::newRow("empty") << QByteArray() << QByteArray("/h") << QStringLiteral("/h") + config;
        QTest::newRow("relative is ignored") << QByteArray("conf") << QByteArray("/h") << QStringLiteral("/h") + config;
        QTest::newRow("no HOME either: the account's") << QByteArray() << QByteArray() << own + config;
        QTest::newRow("relative HOME: the account's") << QByteArray() << QByteArray("h") << own + config;
    }
    void defaultPath()
    {
        QFETCH(QByteArray, xdg);
        QFETCH(QByteArray, home);
        QFETCH(QString, path);
        const QByteArray savedXdg = qgetenv("XDG_CONFIG_HOME"), savedHome = qgetenv("HOME");
        const auto set = [](const char *name, const QByteArray &v) {
            // A null value means unset, both for the rows that pass QByteArray() and for the saved
            // values, so a variable that did not exist before the test is removed again.
            v.isNull() ? qunsetenv(name) : qputenv(name, v);
        };
        set("XDG_CONFIG_HOME", xdg);
        set("HOME", home);
        // The result is held until both variables are restored, because a failing QCOMPARE returns
        // at once.
        const QString got = SettingsPath::defaultPath();
        set("XDG_CONFIG_HOME", savedXdg);
        set("HOME", savedHome);
        QCOMPARE(got, path);
    }

    void saveCreatesDirectoryAndLoads()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a/b/Quorvel.reg"));
        SettingsFile file(path);
        RegistryHive store;
        QCOMPARE(file.load(store), SettingsFile::LoadResult::Missing);
        store.setValue(Key, QStringLiteral("v"), RegistryHive::stringValue(QStringLiteral("x")));
        QVERIFY(file.save(store));
        SettingsFile againFile(path);
        RegistryHive again;
        QCOMPARE(againFile.load(again), SettingsFile::LoadResult::Loaded);
        // String data is stored with its terminator: length 2 takes in the letter and the
        // literal's closing zero.
        QCOMPARE(again.value(Key, QStringLiteral("v"))->data, QByteArray("x", 2));
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("a/b"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Quorvel.reg")});
    }

    void keepsModeAndLink()
    {
        QTemporaryDir dir;
        const QString real = dir.filePath(QStringLiteral("real.reg"));
        const QString link = dir.filePath(QStringLiteral("Quorvel.reg"));
        QVERIFY(writeFile(real, "REGEDIT4\n"));
        QVERIFY(::chmod(QFile::encodeName(real), 0640) == 0);
        QVERIFY(QFile::link(real, link));
        SettingsFile file(link);
        RegistryHive store;
        QCOMPARE(file.load(store), SettingsFile::LoadResult::Loaded);
        store.setValue(Key, QStringLiteral("v"), RegistryHive::stringValue(QStringLiteral("x")));
        QVERIFY(file.save(store));
        // Saving must reach the target. A plain rename onto the path would replace the link with a
        // regular file and leave real.reg with its old content.
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(readAll(real).contains("\"v\"=\"x\""));
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(real), &st) == 0);
        QCOMPARE(st.st_mode & 07777, 0640u);
    }

    // A dangling link is written through: its target is created and the
    // link stays, also when the target is named relative to the link.
    void danglingLinkWrittenThrough_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("absolute") << QStringLiteral("%1/elsewhere/real.reg");
        QTest::newRow("relative") << QStringLiteral("elsewhere/real.reg");
    }
    void danglingLinkWrittenThrough()
    {
        QFETCH(QString, target);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("elsewhere")));
        const QString link = dir.filePath(QStringLiteral("Quorvel.reg"));
        // The link text is stored as given, so the relative row has to be resolved against the
        // link's directory, not the working directory of the process.
        QVERIFY(::symlink(QFile::encodeName(target.replace(QStringLiteral("%1"), dir.path())), QFile::encodeName(link)) == 0);
        SettingsFile file(link);
        RegistryHive store;
        QCOMPARE(file.load(store), SettingsFile::LoadResult::Missing);
        store.setValue(Key, QStringLiteral("v"), RegistryHive::stringValue(QStringLiteral("x")));
        QVERIFY(file.save(store));
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(readAll(dir.filePath(QStringLiteral("elsewhere/real.reg"))).contains("\"v\"=\"x\""));
    }

    // A file its owner made read-only is read, and left as it is.
    void readOnlyFileLeftAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quorvel.reg"));
        const QByteArray before = "REGEDIT4\n\n" + Section + "\"v\"=\"old\"\n";
        QVERIFY(writeFile(path, before));
        // Replacing a file by rename needs write permission on the directory, not on the file, so
        // this mode would not by itself stop such a save.
        QVERIFY(::chmod(QFile::encodeName(path), 0444) == 0);
        SettingsFile file(path);
        RegistryHive store;
        QCOMPARE(file.load(store), SettingsFile::LoadResult::Loaded);
        QCOMPARE(store.value(Key, QStringLiteral("v"))->data, QByteArray("old", 4));
        store.setValue(Key, QStringLiteral("v"), RegistryHive::stringValue(QStringLiteral("new")));
        QVERIFY(!file.save(store));
        QCOMPARE(readAll(path), before);
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(path), &st) == 0);
        QCOMPARE(st.st_mode & 07777, 0444u);
        // QDir::Hidden is included so that a leftover temporary file with a leading dot would be
        // listed too.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Quorvel.reg")});
    }

    // A file far larger than a store is read line by line: a long string is
    // read up to the cut, and the lines after it are read.
    void longLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<uint>("type");
        QTest::addColumn<QByteArray>("data");
        // The prefix takes 5 bytes, so a value of room bytes ends exactly at MaxLineLength and
        // whatever follows it is cut off.
        const qsizetype room = SettingsFile::MaxLineLength - 5;   // after "v"="
        const QByteArray as(room, 'a');
        QTest::newRow("string") << "\"v\"=\"" + as + "tail\"" << 1u << as + '\0';
        // One letter fewer leaves space for the first of two backslashes. That is half an escape
        // pair, so it is dropped.
        QTest::newRow("cut after a backslash")
            << "\"v\"=\"" + as.chopped(1) + "\\\\tail\"" << 1u << as.chopped(1) + '\0';
        QTest::newRow("cut inside a character")
            << "\"v\"=\"" + as.chopped(1) + "\xd0\x96tail\"" << 1u << as.chopped(1) + '\0';
        // With inside bytes free, that many of the emoji's four bytes fit before the cut. For 3,
        // the value is room - 3 letters and the three stray bytes go.
        for (int inside = 1; inside <= 3; ++inside)
            QTest::addRow("cut %d bytes into an emoji", inside)
                << "\"v\"=\"" + as.chopped(inside) + "\xf0\x9f\x98\x80tail\"" << 1u << as.chopped(inside) + '\0';
        // Here all four bytes fit, so the emoji stays; dropping the last multi-byte character
        // without checking that it is incomplete would fail this row.
        QTest::newRow("cut after an emoji")
            << "\"v\"=\"" + as.chopped(4) + "\xf0\x9f\x98\x80tail\"" << 1u << as.chopped(4) + "\xf0\x9f\x98\x80" + '\0';
        // Part of a run of hex digits would be different data, so the value becomes Malformed. Its
        // data column is not compared.
        QTest::newRow("hex is not read") << "\"v\"=hex:" + QByteArray(room, '0') + "\"" << RegistryHive::Malformed
                                         << QByteArray();
    }
    void longLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(uint, type);
        QFETCH(QByteArray, data);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quorvel.reg"));
        // The second value shows that reading skips the rest of the long line and resumes after
        // its newline.
        const QByteArray file = "REGEDIT4\n\n" + Section + line + "\n\"after\"=\"x\"\n";
        QVERIFY(writeFile(path, file));
        SettingsFile regFile(path);
        RegistryHive store;
        QCOMPARE(regFile.load(store), SettingsFile::LoadResult::Partial);
        const auto v = store.value(Key, QStringLiteral("v"));
        QVERIFY(v);
        QCOMPARE(v->type, type);
        if (type != RegistryHive::Malformed)
            QCOMPARE(v->data, data);
        QCOMPARE(store.value(Key, QStringLiteral("after")), std::optional(Value{1, QByteArray("x", 2)}));

        // The save keeps the file as it was beside the new one.
        store.setValue(Key, QStringLiteral("v"), RegistryHive::stringValue(QStringLiteral("short")));
        QVERIFY(regFile.save(store));
        // The tail that was cut off exists only in the old file, so the copy is compared with the
        // complete original bytes.
        QCOMPARE(readAll(path + QStringLiteral(".unread")), file);
        SettingsFile againFile(path);
        RegistryHive again;
        QCOMPARE(againFile.load(again), SettingsFile::LoadResult::Loaded);
        QCOMPARE(again.value(Key, QStringLiteral("v"))->data, QByteArray("short", 6));
        QCOMPARE(again.value(Key, QStringLiteral("after"))->data, QByteArray("x", 2));
    }

    // A line of MaxLineLength bytes is whole; one byte longer, it is cut.
    void lineLengthLimit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quorvel.reg"));
        // 5 bytes before the text, MaxLineLength - 6 in it and 1 closing quote make exactly
        // MaxLineLength, with the newline not counted. The extra b makes it one more.
        const QByteArray text(SettingsFile::MaxLineLength - 6, 'a');   // "v"="..." around it
        for (const QByteArray &extra : {QByteArray(), QByteArray("b")}) {
            QVERIFY(writeFile(path, "REGEDIT4\n\n" + Section + "\"v\"=\"" + text + extra + "\"\n"));
            SettingsFile file(path);
            RegistryHive store;
            QCOMPARE(file.load(store), extra.isEmpty() ? SettingsFile::LoadResult::Loaded : SettingsFile::LoadResult::Partial);
            // Cut, the closing quote is what is lost.
            QCOMPARE(store.value(Key, QStringLiteral("v"))->data, text + extra + '\0');
        }
    }

    // Beyond what is kept, the rest of a file is not read, and the last line
    // read is never a cut one.
    void keptSizeLimit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quorvel.reg"));
        QByteArray file = "REGEDIT4\n\n" + Section + "\"first\"=\"1\"\n";
        const QByteArray filler = "; " + QByteArray(1000, 'x') + '\n';
        // The 70000 exceeds the overshoot of 65536 allowed below, which puts the last value beyond
        // anything the load may keep.
        while (file.size() <= SettingsFile::MaxKeptSize + 70000)
            file += filler;
        file += "\"last\"=\"1\"\n";
        QVERIFY(writeFile(path, file));
        SettingsFile regFile(path);
        RegistryHive store;
        QCOMPARE(regFile.load(store), SettingsFile::LoadResult::Partial);
        QVERIFY(store.value(Key, QStringLiteral("first")));
        QVERIFY(!store.value(Key, QStringLiteral("last")));
        const QByteArray text = store.serialize();
        QVERIFY(text.size() <= SettingsFile::MaxKeptSize + 65536);
        // The store keeps comment lines, so a final line cut short would show here as one with
        // fewer x.
        QVERIFY(text.endsWith(filler));
    }

    // What cannot be read at all is reported, without hanging, and can be
    // moved aside without overwriting what an earlier move left there.
    void unreadable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("directory") << "directory";
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("path through a file") << "notdir";
    }
    void unreadable()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("Quorvel.reg"));
        // path is captured by reference, but for notdir this runs before the path is extended, so
        // a plain file stands where a directory would be needed. The other rows call it again
        // after a move.
        const auto make = [&] {
            if (kind == QLatin1String("directory"))
                return QDir().mkdir(path);
            // Opening a FIFO for reading normally blocks until a writer appears, so a plain
            // blocking open in load would hang here.
            if (kind == QLatin1String("fifo"))
                return ::mkfifo(QFile::encodeName(path), 0600) == 0;
            return writeFile(path, "x");
        };
        QVERIFY(make());
        if (kind == QLatin1String("notdir"))
            path += QStringLiteral("/Quorvel.reg");
        SettingsFile file(path);
        RegistryHive store;
        QCOMPARE(file.load(store), SettingsFile::LoadResult::Unreadable);
        QVERIFY(!store.keyExists(QStringLiteral("HKEY_CURRENT_USER")));
        if (kind == QLatin1String("notdir")) {
            // Nothing is at the path to move, and nothing can be put below a file.
            QVERIFY(!file.moveAside());
            QVERIFY(!file.save(store));
            return;
        }
        if (kind == QLatin1String("directory"))
            QVERIFY(!file.save(store));
        QVERIFY(file.moveAside());
        // The obstacle is made again so that the second move finds .unread taken and has to use
        // .unread.2.
        QVERIFY(make());
        QVERIFY(file.moveAside());
        QVERIFY(QFileInfo::exists(path + QStringLiteral(".unread")));
        QVERIFY(QFileInfo::exists(path + QStringLiteral(".unread.2")));
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(file.save(store));
        QCOMPARE(file.load(store), SettingsFile::LoadResult::Loaded);
    }

    // A file that cannot be opened for a shortage of the moment (here: no
    // descriptor left) is not moved aside.
    void shortageMovesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quorvel.reg"));
        QVERIFY(writeFile(path, "REGEDIT4\n"));
        SettingsFile file(path);
        RegistryHive store;
        struct rlimit old;
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &old) == 0);
        // dup shows the first free number, so the numbers below next are all taken. If next is 3,
        // a soft limit of 3 permits only 0 to 2, and the next open fails.
        const int next = ::dup(0);   // the lowest free descriptor
        QVERIFY(next >= 0);
        ::close(next);
        struct rlimit none = old;
        none.rlim_cur = rlim_t(next);
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &none) == 0);
        // The result is checked only after the limit is lifted, since readAll needs a descriptor
        // and a failed check would return early.
        const SettingsFile::LoadResult result = file.load(store);
        ::setrlimit(RLIMIT_NOFILE, &old);
        QCOMPARE(result, SettingsFile::LoadResult::Unreadable);
        // Descriptors are available again by now, yet the move is still refused, so the file keeps
        // its name for a later load.
        QVERIFY(!file.moveAside());
        QCOMPARE(readAll(path), QByteArray("REGEDIT4\n"));
    }

    // A write that fails half-way (here: the file size limit, as a full disk
    // would) leaves the previous file whole and no temporary file.
    void failedWriteKeepsPreviousFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quorvel.reg"));
        const QByteArray before = "REGEDIT4\n\n" + Section + "\"v\"=\"old\"\n";
        QVERIFY(writeFile(path, before));
        SettingsFile file(path);
        RegistryHive store;
        QCOMPARE(file.load(store), SettingsFile::LoadResult::Loaded);
        // These 20000 bytes are well above the 4096-byte limit set below, so the write has to run
        // into it.
        store.setValue(Key, QStringLiteral("v"), Value{3, QByteArray(20000, 'x')});

        struct rlimit old;
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
        // Exceeding the limit raises SIGXFSZ, which ends the process by default. When it is
        // ignored, the write fails with an error that save can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 4096;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        const bool saved = file.save(store);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!saved);
        // Truncating and rewriting the file in place would fail here, because the old value would
        // be gone before the write error appeared.
        QCOMPARE(readAll(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Quorvel.reg")});
    }
};

// No GUI application is created, so the tests need no display.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "test_settingsfile.moc"
