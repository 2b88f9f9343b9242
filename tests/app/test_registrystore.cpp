/*
 * These tests drive RegistryStore with text in REGEDIT4 form and compare the bytes that come back.
 * The first group works in memory: text goes through parse, is read with value or changed with
 * setValue, and leaves through serialize. The later group works on files in a temporary directory,
 * where load reports how much was read and save or moveAside must leave the directory in a known
 * state. Each slot with a partner ending in _data runs once for each row of that table.
 */
#include "app/RegistryStore.h"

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

// Key and Section spell the same key, one as an argument and one as a line of the file. Change
// them together, or text built from Section will no longer be found under Key.
const QString Key = QStringLiteral("HKEY_CURRENT_USER\\Software\\Ostrakane\\Quorvel\\Settings");
const QByteArray Section = "[HKEY_CURRENT_USER\\Software\\Ostrakane\\Quorvel\\Settings]\n";

using Value = RegistryStore::Value;

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // The marker keeps a file that cannot be opened from comparing equal to an empty one, so a
    // failed comparison shows what happened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write counts as failure. The bytes may still sit in the buffer at this point; they
    // reach the file when f is destroyed at the return, before the caller goes on.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

}

// Lets a Value be a column of a test table, as roundTrip_data needs. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(RegistryStore::Value)

class TestRegistryStore : public QObject {
    Q_OBJECT
private slots:
    // What one line of the settings section reads as.
    void lines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<uint>("type");
        QTest::addColumn<QByteArray>("data");
        const uint sz = RegistryStore::RegSz, bad = RegistryStore::Malformed;
        // The four values are streamed in the order of the columns added above. QtTest checks each
        // against its column's type, which is why the type number is passed as uint throughout.
        const auto row = [](const char *name, const QByteArray &line, bool exists, uint type,
                            const QByteArray &data) {
            QTest::newRow(name) << line << exists << type << data;
        };
        // Text is stored with its ending zero, and the length given here counts it: six letters
        // and the zero the literal already has make 7. The other text rows count the same way.
        row("string", "\"v\"=\"twelve\"", true, sz, QByteArray("twelve", 7));
        row("empty string holds its zero", "\"v\"=\"\"", true, sz, QByteArray(1, '\0'));
        // Without the C++ escapes the line is "v"="a\\b\"c". Each pair gives one character, so the
        // data is a, \, b, ", c and the zero: 6 bytes.
        row("escapes", "\"v\"=\"a\\\\b\\\"c\"", true, sz, QByteArray("a\\b\"c", 6));
        row("utf-8 text", "\"v\"=\"\xd0\x96\"", true, sz, QByteArray("\xd0\x96", 3));
        row("blanks around =", "\"v\" = \"x\"  ", true, sz, QByteArray("x", 2));
        row("crlf line", "\"v\"=\"x\"\r", true, sz, QByteArray("x", 2));
        row("expandable string", "\"v\"=hex(2):25,50,41,54,48,25,00", true, 2u,
            QByteArray("%PATH%", 7));
        // A dword is kept as four bytes with the lowest first, so 0000000c becomes 0c 00 00 00.
        // The length is explicit because the zeros would otherwise end the array after one byte.
        row("dword", "\"v\"=dword:0000000c", true, 4u, QByteArray("\x0c\0\0\0", 4));
        // Fewer than eight digits are filled up with zeros in the high bytes, and the word dword
        // is matched in either case.
        row("short dword", "\"v\"=DWORD:ff", true, 4u, QByteArray("\xff\0\0\0", 4));
        // Hex bytes may use either case, have a blank before them and consist of one digit: 7
        // reads as 07. No zero is added to binary data, so exactly three bytes are expected.
        row("binary", "\"v\"=hex:de,AD, 7", true, 3u, QByteArray("\xde\xad\x07"));
        row("binary of no bytes", "\"v\"=hex:", true, 3u, QByteArray());
        row("other type", "\"v\"=hex(7):61,00,00", true, 7u, QByteArray("a\0\0", 3));
        // The row holds two physical lines. The backslash at the end of the first joins the
        // indented one below to it, giving the bytes 01 02 03.
        row("continued hex", "\"v\"=hex:01,02,\\\n  03", true, 3u, QByteArray("\x01\x02\x03"));
        // From here to the bad type number the value exists but is Malformed, and its data is the
        // raw text of the line. In this row \W is no known escape, so the string is not guessed
        // at.
        row("unknown escape", "\"v\"=\"C:\\Windows\"", true, bad, "\"v\"=\"C:\\Windows\"");
        row("unterminated string", "\"v\"=\"abc", true, bad, "\"v\"=\"abc");
        row("junk after string", "\"v\"=\"a\" b", true, bad, "\"v\"=\"a\" b");
        // Nine hex digits do not fit the 32 bits of a dword, and the value is refused rather than
        // shortened.
        row("bad dword", "\"v\"=dword:12345678a", true, bad, "\"v\"=dword:12345678a");
        row("bad hex byte", "\"v\"=hex:1g", true, bad, "\"v\"=hex:1g");
        row("cut after comma", "\"v\"=hex:01,", true, bad, "\"v\"=hex:01,");
        row("continuation cut off", "\"v\"=hex:01,\\", true, bad, "\"v\"=hex:01,\\");
        row("no data", "\"v\"", true, bad, "\"v\"");
        row("no equals", "\"v\" \"x\"", true, bad, "\"v\" \"x\"");
        row("deletion mark", "\"v\"=-", true, bad, "\"v\"=-");
        row("bad type number", "\"v\"=hex(zz):00", true, bad, "\"v\"=hex(zz):00");
        // With no closing quote there is no name to file the line under, so no value exists at
        // all. The type and data of such rows are fillers that lines() does not compare.
        row("name cut off", "\"v", false, 0u, QByteArray());
        row("comment", "; \"v\"=\"x\"", false, 0u, QByteArray());
        row("binary junk", QByteArray("\x01\xff\"\0v", 5), false, 0u, QByteArray());
    }
    void lines()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, exists);
        QFETCH(uint, type);
        QFETCH(QByteArray, data);
        RegistryStore store;
        // The line under test is put between its section header and a sound value. For the row
        // with the continuation cut off, the backslash is thus followed by "after"="x", which must
        // still be read as a value of its own.
        store.parse("REGEDIT4\n\n" + Section + line + "\n\"after\"=\"x\"\n");
        const auto v = store.value(Key, QStringLiteral("v"));
        // A failed QCOMPARE returns from the test, so the optional is known to be filled when it
        // is dereferenced below.
        QCOMPARE(v.has_value(), exists);
        if (exists) {
            QCOMPARE(v->type, type);
            QCOMPARE(v->data, data);
        }
        // A bad line never swallows the next value.
        QCOMPARE(store.value(Key, QStringLiteral("after")), std::optional(Value{1, QByteArray("x", 2)}));
    }

    void namesAndKeysIgnoreCase()
    {
        RegistryStore store;
        store.parse("REGEDIT4\n\n[hkey_current_user\\software\\ostrakane\\quorvel\\settings]\n"
                    "\"bold\"=\"1\"\n@=\"unnamed\"\n");
        // The file says "bold" and the lookup "Bold", under a section written wholly in lower
        // case. A null name, as in the next check, reads the value written as @.
        QVERIFY(store.value(Key, QStringLiteral("Bold")).has_value());
        QCOMPARE(store.value(Key, QString())->data, QByteArray("unnamed", 8));
        // A subkey's section implies its parents.
        QVERIFY(store.keyExists(QStringLiteral("HKEY_CURRENT_USER\\Software\\Ostrakane")));
        // Ostra is only the beginning of Ostrakane. Parents are matched by whole parts between
        // backslashes, not as a text prefix.
        QVERIFY(!store.keyExists(QStringLiteral("HKEY_CURRENT_USER\\Software\\Ostra")));
        QVERIFY(!store.keyExists(Key + QStringLiteral("\\More")));
    }

    void laterLineWins()
    {
        RegistryStore store;
        // The same key appears in two sections, and the names differ in case only. Both lines mean
        // one value, so the second gives the data.
        store.parse("REGEDIT4\n\n" + Section + "\"v\"=\"1\"\n\n" + Section + "\"V\"=\"2\"\n");
        QCOMPARE(store.value(Key, QStringLiteral("v"))->data, QByteArray("2", 2));
        // Setting the value must win over both old lines once the text is parsed again. Changing
        // just the first of them would let the later "2" return.
        store.setValue(Key, QStringLiteral("v"), RegistryStore::stringValue(QStringLiteral("3")));
        RegistryStore again;
        again.parse(store.serialize());
        QCOMPARE(again.value(Key, QStringLiteral("v"))->data, QByteArray("3", 2));
    }

    // Whatever is set reads back the same after a save and a load.
    void roundTrip_data()
    {
        QTest::addColumn<Value>("value");
        QTest::newRow("text") << RegistryStore::stringValue(QStringLiteral("Sample \"text\" \\ here"));
        QTest::newRow("empty text") << RegistryStore::stringValue(QString());
        QTest::newRow("non-latin text") << RegistryStore::stringValue(QStringLiteral("Жук 𝄞 ü"));
        QTest::newRow("text with a line break") << RegistryStore::stringValue(QStringLiteral("a\nb\r"));
        // The zero inside the text must survive as well as the one at the end. A writer that
        // stopped at the first zero would lose the b.
        QTest::newRow("text with a zero") << Value{1, QByteArray("a\0b\0", 4)};
        QTest::newRow("string of no bytes") << Value{1, QByteArray()};
        // Quoted text gains a zero when it is read, so these three bytes would come back as four
        // if written as "abc". The value needs a form that keeps its exact length.
        QTest::newRow("string without its zero") << Value{1, QByteArray("abc")};
        // These bytes cannot stand in the file as they are, since roundTrip also requires the
        // whole text to be valid UTF-8.
        QTest::newRow("invalid utf-8") << Value{1, QByteArray("\xff\xfe\0", 3)};
        QTest::newRow("expandable") << Value{2, QByteArray("%HOME%\0", 7)};
        QTest::newRow("dword") << Value{4, QByteArray("\x78\x56\x34\x12", 4)};
        // Two bytes cannot use the dword form, which reads back as four. The type still has to be
        // 4 afterwards.
        QTest::newRow("odd dword") << Value{4, QByteArray("\x01\x02", 2)};
        // At two digits a byte and a comma between bytes, 300 bytes take 899 characters. The hex
        // therefore has to be spread over continued lines to meet the limit of 80 that roundTrip
        // checks.
        QTest::newRow("long binary") << Value{3, QByteArray(300, '\xab')};
        QTest::newRow("type ffffffff") << Value{0xffffffffu, QByteArray("x")};
    }
    void roundTrip()
    {
        QFETCH(Value, value);
        RegistryStore store;
        store.setValue(Key, QStringLiteral("v"), value);
        const QByteArray text = store.serialize();
        RegistryStore again;
        again.parse(text);
        QCOMPARE(again.value(Key, QStringLiteral("v")), std::optional(value));
        // Decoding puts a replacement character in place of any invalid sequence, so encoding
        // again gives the same bytes only if the text was valid UTF-8.
        QVERIFY(QString::fromUtf8(text).toUtf8() == text);   // the file stays UTF-8
        for (const QByteArray &line : text.split('\n'))
            QVERIFY2(line.size() <= 80, line.constData());
    }

    void writesRegeditForms()
    {
        RegistryStore store;
        store.setValue(Key, QStringLiteral("Sample Text"), RegistryStore::stringValue(QStringLiteral("a\"b\\")));
        store.setValue(Key, QStringLiteral("Num"), Value{4, QByteArray("\x0c\0\0\0", 4)});
        store.setValue(Key, QStringLiteral("Exp"), Value{2, QByteArray("a\0", 2)});
        store.setValue(Key, QStringLiteral("Bin"), Value{3, QByteArray("\x01\xff")});
        // The whole text is compared, which fixes the order of the lines as well as their form:
        // values are written in the order they were set, in lower-case hex and with no comma at
        // the end.
        QCOMPARE(store.serialize(),
                 "REGEDIT4\n\n" + Section
                     + "\"Sample Text\"=\"a\\\"b\\\\\"\n\"Num\"=dword:0000000c\n"
                       "\"Exp\"=hex(2):61,00\n\"Bin\"=hex:01,ff\n");
    }

    // Keys, values, comments and junk that the program does not know are
    // written back as they were; only the values set are written anew.
    void keepsWhatItDoesNotKnow()
    {
        // This foreign section mixes CRLF ends, a continued hex line, a comment and bytes that are
        // not UTF-8. It is expected back byte for byte, so line ends may not be unified and the
        // bytes may not pass through a QString.
        const QByteArray other = "[HKEY_CURRENT_USER\\Software\\Other]\r\n\"x\"=hex:01,02,\\\r\n  03\r\n"
                                 "; a comment\r\n\x01\x02 junk \xff\r\n\r\n";
        const QByteArray mine = Section + "\"Kept\"=dword:00000001\n\"Bold\"=\"0\"\n\"Bad\"=\"cut\n\n";
        RegistryStore store;
        store.parse("REGEDIT4\n\n" + other + mine);
        store.setValue(Key, QStringLiteral("Bold"), RegistryStore::stringValue(QStringLiteral("1")));
        store.setValue(Key, QStringLiteral("New"), RegistryStore::stringValue(QStringLiteral("n")));
        // Bold is changed where it stands and the broken line stays put. New goes after the last
        // line of the section but before its closing blank line, so the gap to whatever follows is
        // kept.
        QCOMPARE(store.serialize(),
                 "REGEDIT4\n\n" + other + Section
                     + "\"Kept\"=dword:00000001\n\"Bold\"=\"1\"\n\"Bad\"=\"cut\n\"New\"=\"n\"\n\n");
    }

    // A file without its first line keeps all it holds and gains the line.
    void missingHeader()
    {
        RegistryStore store;
        store.parse("junk first line\n" + Section + "\"v\"=\"1\"\n");
        QCOMPARE(store.value(Key, QStringLiteral("v"))->data, QByteArray("1", 2));
        const QByteArray text = store.serialize();
        QCOMPARE(text, "REGEDIT4\n\njunk first line\n" + Section + "\"v\"=\"1\"\n");
        RegistryStore again;
        again.parse(text);
        // The second pass must change nothing: the header is added once and is recognised when the
        // text is parsed again.
        QCOMPARE(again.serialize(), text);
    }

    // A hex line cut off by a crash cannot swallow the section after it.
    void cutHexLineKeepsNextSection()
    {
        RegistryStore store;
        // The value b ends in a continuation, and the next line is a section header instead of
        // more hex. The header has to end the value; otherwise v would be lost or filed under the
        // wrong key.
        store.parse("REGEDIT4\n\n[HKEY_CURRENT_USER\\Other]\n\"b\"=hex:01,\\\n" + Section + "\"v\"=\"1\"\n");
        QCOMPARE(store.value(Key, QStringLiteral("v"))->data, QByteArray("1", 2));
        QCOMPARE(store.value(QStringLiteral("HKEY_CURRENT_USER\\Other"), QStringLiteral("b"))->type,
                 RegistryStore::Malformed);
    }

    void createKeyOnce()
    {
        RegistryStore store;
        const QString program = QStringLiteral("HKEY_CURRENT_USER\\Software\\Ostrakane\\Quorvel");
        store.createKey(program);
        // The second call finds the key and adds nothing, as the single section in the text shows.
        store.createKey(program);
        QCOMPARE(store.serialize(), QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Ostrakane\\Quorvel]\n"));
        store.setValue(Key, QStringLiteral("v"), RegistryStore::stringValue(QStringLiteral("1")));
        store.createKey(program);
        // A blank line now parts the two sections. The third createKey must find its section even
        // though it is no longer the last one and holds no values.
        QCOMPARE(store.serialize(), QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Ostrakane\\Quorvel]\n\n")
                                        + Section + "\"v\"=\"1\"\n");
    }

    void defaultPath_data()
    {
        QTest::addColumn<QByteArray>("xdg");
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QString>("path");
        // The account's home directory is what the last two rows fall back on, and it depends on
        // who runs the tests. It is therefore looked up here and not spelled out.
        const struct passwd *account = ::getpwuid(::getuid());
        QVERIFY(account);
        const QString own = QFile::decodeName(account->pw_dir);
        const QString config = QStringLiteral("/.config/Ostrakane/Quorvel.reg");
        // XDG_CONFIG_HOME names the configuration directory itself, so .config appears in the path
        // only when HOME or the account supplies the base.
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
        // qgetenv returns a null array for a variable that is not set. The lambda below unsets on
        // null, so both the rows and the restoring step can express a missing variable.
        const QByteArray savedXdg = qgetenv("XDG_CONFIG_HOME"), savedHome = qgetenv("HOME");
        const auto set = [](const char *name, const QByteArray &v) {
            v.isNull() ? qunsetenv(name) : qputenv(name, v);
        };
        set("XDG_CONFIG_HOME", xdg);
        set("HOME", home);
        // The result is kept and compared only after both variables are restored. A failed
        // QCOMPARE returns at once and would leave the changed environment to the tests that
        // follow.
        const QString got = RegistryStore::defaultPath();
        set("XDG_CONFIG_HOME", savedXdg);
        set("HOME", savedHome);
        QCOMPARE(got, path);
    }

    void saveCreatesDirectoryAndLoads()
    {
        QTemporaryDir dir;
        // Neither a nor b exists yet. Loading must report Missing without treating it as an error,
        // and save has to create both levels.
        const QString path = dir.filePath(QStringLiteral("a/b/Quorvel.reg"));
        RegistryStore store(path);
        QCOMPARE(store.load(), RegistryStore::LoadResult::Missing);
        store.setValue(Key, QStringLiteral("v"), RegistryStore::stringValue(QStringLiteral("x")));
        QVERIFY(store.save());
        RegistryStore again(path);
        QCOMPARE(again.load(), RegistryStore::LoadResult::Loaded);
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
        // The mode is set explicitly so that the result does not depend on the umask. If the save
        // puts a new file in place of the old one, it has to carry 0640 over.
        QVERIFY(::chmod(QFile::encodeName(real), 0640) == 0);
        QVERIFY(QFile::link(real, link));
        RegistryStore store(link);
        QCOMPARE(store.load(), RegistryStore::LoadResult::Loaded);
        store.setValue(Key, QStringLiteral("v"), RegistryStore::stringValue(QStringLiteral("x")));
        QVERIFY(store.save());
        // Renaming a new file onto the path given would replace the link and leave real.reg
        // untouched. This check and the next catch both halves of that.
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(readAll(real).contains("\"v\"=\"x\""));
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(real), &st) == 0);
        // st_mode also holds the file type, and the mask leaves just the permission bits and the
        // three special ones.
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
        // The link text is written with symlink exactly as given; the row without %1 stays
        // relative. It must be resolved from the directory of the link, not from the one the test
        // runs in.
        QVERIFY(::symlink(QFile::encodeName(target.replace(QStringLiteral("%1"), dir.path())), QFile::encodeName(link)) == 0);
        RegistryStore store(link);
        // The directory elsewhere exists but real.reg does not, so a link to nothing counts as a
        // missing file and not as an unreadable one.
        QCOMPARE(store.load(), RegistryStore::LoadResult::Missing);
        store.setValue(Key, QStringLiteral("v"), RegistryStore::stringValue(QStringLiteral("x")));
        QVERIFY(store.save());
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
        QVERIFY(::chmod(QFile::encodeName(path), 0444) == 0);
        RegistryStore store(path);
        QCOMPARE(store.load(), RegistryStore::LoadResult::Loaded);
        QCOMPARE(store.value(Key, QStringLiteral("v"))->data, QByteArray("old", 4));
        store.setValue(Key, QStringLiteral("v"), RegistryStore::stringValue(QStringLiteral("new")));
        // The directory is still writable, so replacing the file by a rename would succeed
        // whatever its mode. The save must look at the file's own permissions and refuse.
        QVERIFY(!store.save());
        QCOMPARE(readAll(path), before);
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(path), &st) == 0);
        QCOMPARE(st.st_mode & 07777, 0444u);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Quorvel.reg")});
    }

    // A file far larger than a store is read line by line: a long string is
    // read up to the cut, and the lines after it are read.
    void longLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<uint>("type");
        QTest::addColumn<QByteArray>("data");
        // The opening "v"=" takes 5 bytes, so room letters after it fill the line exactly to
        // MaxLineLength. In the first row tail and the closing quote lie beyond the cut, and the
        // value is the letters plus the zero.
        const qsizetype room = RegistryStore::MaxLineLength - 5;   // after "v"="
        const QByteArray as(room, 'a');
        QTest::newRow("string") << "\"v\"=\"" + as + "tail\"" << 1u << as + '\0';
        // With one letter less, the first backslash of the pair is the last byte kept. Half an
        // escape has no meaning, so it is dropped and the text ends before it.
        QTest::newRow("cut after a backslash")
            << "\"v\"=\"" + as.chopped(1) + "\\\\tail\"" << 1u << as.chopped(1) + '\0';
        QTest::newRow("cut inside a character")
            << "\"v\"=\"" + as.chopped(1) + "\xd0\x96tail\"" << 1u << as.chopped(1) + '\0';
        // Dropping as many letters as inside says leaves 1, 2 or 3 of the emoji's four bytes
        // before the cut. Such a beginning is removed whole, so the string stays valid UTF-8.
        for (int inside = 1; inside <= 3; ++inside)
            QTest::addRow("cut %d bytes into an emoji", inside)
                << "\"v\"=\"" + as.chopped(inside) + "\xf0\x9f\x98\x80tail\"" << 1u << as.chopped(inside) + '\0';
        // Four letters less make just enough room for the emoji, which must then be kept. This
        // guards against trimming a complete last character.
        QTest::newRow("cut after an emoji")
            << "\"v\"=\"" + as.chopped(4) + "\xf0\x9f\x98\x80tail\"" << 1u << as.chopped(4) + "\xf0\x9f\x98\x80" + '\0';
        // A string that is cut is still useful text, but shortened binary data would be wrong
        // data. The value is therefore Malformed, and the empty array is not compared.
        QTest::newRow("hex is not read") << "\"v\"=hex:" + QByteArray(room, '0') + "\"" << RegistryStore::Malformed
                                         << QByteArray();
    }
    void longLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(uint, type);
        QFETCH(QByteArray, data);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quorvel.reg"));
        const QByteArray file = "REGEDIT4\n\n" + Section + line + "\n\"after\"=\"x\"\n";
        QVERIFY(writeFile(path, file));
        RegistryStore store(path);
        QCOMPARE(store.load(), RegistryStore::LoadResult::Partial);
        const auto v = store.value(Key, QStringLiteral("v"));
        QVERIFY(v);
        QCOMPARE(v->type, type);
        if (type != RegistryStore::Malformed)
            QCOMPARE(v->data, data);
        QCOMPARE(store.value(Key, QStringLiteral("after")), std::optional(Value{1, QByteArray("x", 2)}));

        // The save keeps the file as it was beside the new one.
        store.setValue(Key, QStringLiteral("v"), RegistryStore::stringValue(QStringLiteral("short")));
        QVERIFY(store.save());
        // The new file holds just the short value, so the copy beside it is where the text beyond
        // the cut survives. It must equal the original in full, not the part that was read.
        QCOMPARE(readAll(path + QStringLiteral(".unread")), file);
        RegistryStore again(path);
        // Loaded instead of Partial shows that the overlong line is gone from the saved file.
        QCOMPARE(again.load(), RegistryStore::LoadResult::Loaded);
        QCOMPARE(again.value(Key, QStringLiteral("v"))->data, QByteArray("short", 6));
        QCOMPARE(again.value(Key, QStringLiteral("after"))->data, QByteArray("x", 2));
    }

    // A line of MaxLineLength bytes is whole; one byte longer, it is cut.
    void lineLengthLimit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quorvel.reg"));
        // The six bytes are "v"=" and the closing quote, so the line without extra is exactly
        // MaxLineLength long.
        const QByteArray text(RegistryStore::MaxLineLength - 6, 'a');   // "v"="..." around it
        for (const QByteArray &extra : {QByteArray(), QByteArray("b")}) {
            QVERIFY(writeFile(path, "REGEDIT4\n\n" + Section + "\"v\"=\"" + text + extra + "\"\n"));
            RegistryStore store(path);
            QCOMPARE(store.load(), extra.isEmpty() ? RegistryStore::LoadResult::Loaded : RegistryStore::LoadResult::Partial);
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
        // Each filler is 1003 bytes. The loop runs until the file is more than 70000 bytes past
        // the limit, which puts "last" beyond the 65536 bytes of slack allowed below.
        while (file.size() <= RegistryStore::MaxKeptSize + 70000)
            file += filler;
        file += "\"last\"=\"1\"\n";
        QVERIFY(writeFile(path, file));
        RegistryStore store(path);
        QCOMPARE(store.load(), RegistryStore::LoadResult::Partial);
        QVERIFY(store.value(Key, QStringLiteral("first")));
        QVERIFY(!store.value(Key, QStringLiteral("last")));
        const QByteArray text = store.serialize();
        QVERIFY(text.size() <= RegistryStore::MaxKeptSize + 65536);
        // Ending in a whole filler shows that reading stopped at a line boundary and that half a
        // comment was not kept.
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
        // The path is captured by reference, so make uses its value at the time of the call. For
        // notdir the file must be made before the path is lengthened; the other kinds call it
        // again later on the same path.
        const auto make = [&] {
            if (kind == QLatin1String("directory"))
                return QDir().mkdir(path);
            if (kind == QLatin1String("fifo"))
                return ::mkfifo(QFile::encodeName(path), 0600) == 0;
            return writeFile(path, "x");
        };
        QVERIFY(make());
        if (kind == QLatin1String("notdir"))
            path += QStringLiteral("/Quorvel.reg");
        RegistryStore store(path);
        // Opening a fifo for reading normally waits for a writer, and there is none here. The load
        // must return by itself, or the test would hang.
        QCOMPARE(store.load(), RegistryStore::LoadResult::Unreadable);
        QVERIFY(!store.keyExists(QStringLiteral("HKEY_CURRENT_USER")));
        if (kind == QLatin1String("notdir")) {
            // Nothing is at the path to move, and nothing can be put below a file.
            QVERIFY(!store.moveAside());
            QVERIFY(!store.save());
            return;
        }
        if (kind == QLatin1String("directory"))
            QVERIFY(!store.save());
        QVERIFY(store.moveAside());
        QVERIFY(make());
        // The first object already took the name ending in .unread, so this one has to get
        // .unread.2 and both must exist afterwards.
        QVERIFY(store.moveAside());
        QVERIFY(QFileInfo::exists(path + QStringLiteral(".unread")));
        QVERIFY(QFileInfo::exists(path + QStringLiteral(".unread.2")));
        QVERIFY(!QFileInfo::exists(path));
        // With the path free again the same store can save, although its load failed and the path
        // held something else before.
        QVERIFY(store.save());
        QCOMPARE(store.load(), RegistryStore::LoadResult::Loaded);
    }

    // A file that cannot be opened for a shortage of the moment (here: no
    // descriptor left) is not moved aside.
    void shortageMovesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quorvel.reg"));
        QVERIFY(writeFile(path, "REGEDIT4\n"));
        RegistryStore store(path);
        struct rlimit old;
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &old) == 0);
        // dup returns the lowest free number, so all below it are in use. With the limit set to
        // that number no further file can be opened: if it is 5, descriptors 0 to 4 are taken and
        // 5 is not allowed.
        const int next = ::dup(0);   // the lowest free descriptor
        QVERIFY(next >= 0);
        ::close(next);
        struct rlimit none = old;
        // Only the soft limit is lowered. The hard one stays as it was, so the process may raise
        // the limit again afterwards.
        none.rlim_cur = rlim_t(next);
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &none) == 0);
        const RegistryStore::LoadResult result = store.load();
        ::setrlimit(RLIMIT_NOFILE, &old);
        // Checked only once the limit is restored, since a failure returns at once and readAll
        // below needs a descriptor itself.
        QCOMPARE(result, RegistryStore::LoadResult::Unreadable);
        // The file is sound and may open a moment later, so moving it away would lose the settings
        // for no reason.
        QVERIFY(!store.moveAside());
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
        RegistryStore store(path);
        QCOMPARE(store.load(), RegistryStore::LoadResult::Loaded);
        // Written as hex, 20000 bytes need about 60000 characters, far past the limit of 4096 set
        // below. The write thus breaks off inside this value.
        store.setValue(Key, QStringLiteral("v"), Value{3, QByteArray(20000, 'x')});

        struct rlimit old;
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
        // Going over the file size limit raises SIGXFSZ, which by default ends the process. When
        // it is ignored, the write returns an error that save can handle.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 4096;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        // The limit and the handler are put back before anything is checked, so a failure here
        // cannot affect other writes of the test program.
        const bool saved = store.save();
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!saved);
        QCOMPARE(readAll(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Quorvel.reg")});
    }
};

// No window system is needed for these tests, so this main sets up a plain QCoreApplication.
QTEST_GUILESS_MAIN(TestRegistryStore)
#include "test_registrystore.moc"
