/*
 * Checks a store that reads registry values from REGEDIT4 text and writes them back. The tests
 * parse text or set values, look them up by key and name, and compare the serialized text byte for
 * byte or parse it again in a second store. Together they pin two promises: damaged input costs no
 * more than the line it is on, and content that was not set anew is written back unchanged. String
 * data includes its closing zero, which is why many expected byte arrays are given with an
 * explicit length.
 */
#include "settings/RegistryHive.h"

#include <QTest>

namespace {

// Section spells the same key in its brackets. Change the two together, or lookups will miss what
// the tests parse.
const QString Key = QStringLiteral("HKEY_CURRENT_USER\\Software\\Ostrakane\\Quorvel\\Settings");
const QByteArray Section = "[HKEY_CURRENT_USER\\Software\\Ostrakane\\Quorvel\\Settings]\n";

using Value = RegistryHive::Value;

}

// Lets Qt Test hold a Value in a data column. The macro belongs at global scope, hence its place
// after the unnamed namespace.
Q_DECLARE_METATYPE(RegistryHive::Value)

class TestRegistryHive : public QObject {
    Q_OBJECT
private slots:
    // What one line of the settings section reads as.
    void lines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<uint>("type");
        QTest::addColumn<QByteArray>("data");
        const uint sz = RegistryHive::RegSz, bad = RegistryHive::Malformed;
        const auto row = [](const char *name, const QByteArray &line, bool exists, uint type,
                            const QByteArray &data) {
            QTest::newRow(name) << line << exists << type << data;
        };
        // Six letters and the closing zero make 7 bytes.
        row("string", "\"v\"=\"twelve\"", true, sz, QByteArray("twelve", 7));
        row("empty string holds its zero", "\"v\"=\"\"", true, sz, QByteArray(1, '\0'));
        row("escapes", "\"v\"=\"a\\\\b\\\"c\"", true, sz, QByteArray("a\\b\"c", 6));
        // One letter of two UTF-8 bytes, then the zero.
        row("utf-8 text", "\"v\"=\"\xd0\x96\"", true, sz, QByteArray("\xd0\x96", 3));
        row("blanks around =", "\"v\" = \"x\"  ", true, sz, QByteArray("x", 2));
        row("crlf line", "\"v\"=\"x\"\r", true, sz, QByteArray("x", 2));
        row("expandable string", "\"v\"=hex(2):25,50,41,54,48,25,00", true, 2u,
            QByteArray("%PATH%", 7));
        // The number is stored with its lowest byte first, so 0000000c becomes 0c 00 00 00.
        row("dword", "\"v\"=dword:0000000c", true, 4u, QByteArray("\x0c\0\0\0", 4));
        // The keyword ignores case, and missing leading digits count as zero.
        row("short dword", "\"v\"=DWORD:ff", true, 4u, QByteArray("\xff\0\0\0", 4));
        // Digits of either case, a blank after the comma and a byte of one digit are accepted; the
        // 7 reads as 07.
        row("binary", "\"v\"=hex:de,AD, 7", true, 3u, QByteArray("\xde\xad\x07"));
        row("binary of no bytes", "\"v\"=hex:", true, 3u, QByteArray());
        row("other type", "\"v\"=hex(7):61,00,00", true, 7u, QByteArray("a\0\0", 3));
        row("continued hex", "\"v\"=hex:01,02,\\\n  03", true, 3u, QByteArray("\x01\x02\x03"));
        // A value that cannot be read still exists under its name: its type is Malformed and its
        // data is the raw line.
        row("unknown escape", "\"v\"=\"C:\\Windows\"", true, bad, "\"v\"=\"C:\\Windows\"");
        row("unterminated string", "\"v\"=\"abc", true, bad, "\"v\"=\"abc");
        row("junk after string", "\"v\"=\"a\" b", true, bad, "\"v\"=\"a\" b");
        // Nine digits, one more than a dword can hold.
        row("bad dword", "\"v\"=dword:12345678a", true, bad, "\"v\"=dword:12345678a");
        row("bad hex byte", "\"v\"=hex:1g", true, bad, "\"v\"=hex:1g");
        row("cut after comma", "\"v\"=hex:01,", true, bad, "\"v\"=hex:01,");
        // The line after this one is a value, not hex bytes, so it must not be taken as the
        // continuation.
        row("continuation cut off", "\"v\"=hex:01,\\", true, bad, "\"v\"=hex:01,\\");
        row("no data", "\"v\"", true, bad, "\"v\"");
        row("no equals", "\"v\" \"x\"", true, bad, "\"v\" \"x\"");
        row("deletion mark", "\"v\"=-", true, bad, "\"v\"=-");
        row("bad type number", "\"v\"=hex(zz):00", true, bad, "\"v\"=hex(zz):00");
        // Without a closing quote there is no name to file the line under, so not even a malformed
        // value results.
        row("name cut off", "\"v", false, 0u, QByteArray());
        row("comment", "; \"v\"=\"x\"", false, 0u, QByteArray());
        // The length is given because the bytes contain a zero, where the constructor would
        // otherwise stop.
        row("binary junk", QByteArray("\x01\xff\"\0v", 5), false, 0u, QByteArray());
    }
    void lines()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, exists);
        QFETCH(uint, type);
        QFETCH(QByteArray, data);
        RegistryHive store;
        store.parse("REGEDIT4\n\n" + Section + line + "\n\"after\"=\"x\"\n");
        const auto v = store.value(Key, QStringLiteral("v"));
        QCOMPARE(v.has_value(), exists);
        // An empty optional must not be dereferenced, so type and data are compared only for
        // values that exist.
        if (exists) {
            QCOMPARE(v->type, type);
            QCOMPARE(v->data, data);
        }
        // A bad line never swallows the next value.
        QCOMPARE(store.value(Key, QStringLiteral("after")), std::optional(Value{1, QByteArray("x", 2)}));
    }

    void namesAndKeysIgnoreCase()
    {
        RegistryHive store;
        store.parse("REGEDIT4\n\n[hkey_current_user\\software\\ostrakane\\quorvel\\settings]\n"
                    "\"bold\"=\"1\"\n@=\"unnamed\"\n");
        QVERIFY(store.value(Key, QStringLiteral("Bold")).has_value());
        // The @ line holds the key's unnamed value, which is looked up with an empty name.
        QCOMPARE(store.value(Key, QString())->data, QByteArray("unnamed", 8));
        // A subkey's section implies its parents.
        QVERIFY(store.keyExists(QStringLiteral("HKEY_CURRENT_USER\\Software\\Ostrakane")));
        // Keys match by whole path parts: Ostra is only the beginning of Ostrakane.
        QVERIFY(!store.keyExists(QStringLiteral("HKEY_CURRENT_USER\\Software\\Ostra")));
        QVERIFY(!store.keyExists(Key + QStringLiteral("\\More")));
    }

    void laterLineWins()
    {
        RegistryHive store;
        store.parse("REGEDIT4\n\n" + Section + "\"v\"=\"1\"\n\n" + Section + "\"V\"=\"2\"\n");
        QCOMPARE(store.value(Key, QStringLiteral("v"))->data, QByteArray("2", 2));
        // The new value has to win over both earlier lines after a reload. If only the first were
        // rewritten, the second would still give 2.
        store.setValue(Key, QStringLiteral("v"), RegistryHive::stringValue(QStringLiteral("3")));
        RegistryHive again;
        again.parse(store.serialize());
        QCOMPARE(again.value(Key, QStringLiteral("v"))->data, QByteArray("3", 2));
    }

    // Whatever is set reads back the same after a save and a load.
    void roundTrip_data()
    {
        QTest::addColumn<Value>("value");
        QTest::newRow("text") << RegistryHive::stringValue(QStringLiteral("Sample \"text\" \\ here"));
        QTest::newRow("empty text") << RegistryHive::stringValue(QString());
        QTest::newRow("non-latin text") << RegistryHive::stringValue(QStringLiteral("Жук 𝄞 ü"));
        QTest::newRow("text with a line break") << RegistryHive::stringValue(QStringLiteral("a\nb\r"));
        // The quoted form reads back with exactly one zero, at its end. This value and the next
        // two have a zero inside, no bytes at all or no closing zero, so that form would change
        // them.
        QTest::newRow("text with a zero") << Value{1, QByteArray("a\0b\0", 4)};
        QTest::newRow("string of no bytes") << Value{1, QByteArray()};
        QTest::newRow("string without its zero") << Value{1, QByteArray("abc")};
        QTest::newRow("invalid utf-8") << Value{1, QByteArray("\xff\xfe\0", 3)};
        QTest::newRow("expandable") << Value{2, QByteArray("%HOME%\0", 7)};
        QTest::newRow("dword") << Value{4, QByteArray("\x78\x56\x34\x12", 4)};
        // Reading a dword line gives four bytes, so these two need a form that keeps their length.
        QTest::newRow("odd dword") << Value{4, QByteArray("\x01\x02", 2)};
        // At two digits and a comma per byte this takes about 900 characters, so it has to be
        // split over several lines.
        QTest::newRow("long binary") << Value{3, QByteArray(300, '\xab')};
        QTest::newRow("type ffffffff") << Value{0xffffffffu, QByteArray("x")};
    }
    void roundTrip()
    {
        QFETCH(Value, value);
        RegistryHive store;
        store.setValue(Key, QStringLiteral("v"), value);
        const QByteArray text = store.serialize();
        RegistryHive again;
        again.parse(text);
        QCOMPARE(again.value(Key, QStringLiteral("v")), std::optional(value));
        // Decoding replaces invalid bytes, so the text comes back the same only if it was valid
        // UTF-8.
        QVERIFY(QString::fromUtf8(text).toUtf8() == text);   // the file stays UTF-8
        for (const QByteArray &line : text.split('\n'))
            QVERIFY2(line.size() <= 80, line.constData());
    }

    void writesRegeditForms()
    {
        RegistryHive store;
        store.setValue(Key, QStringLiteral("Sample Text"), RegistryHive::stringValue(QStringLiteral("a\"b\\")));
        store.setValue(Key, QStringLiteral("Num"), Value{4, QByteArray("\x0c\0\0\0", 4)});
        store.setValue(Key, QStringLiteral("Exp"), Value{2, QByteArray("a\0", 2)});
        store.setValue(Key, QStringLiteral("Bin"), Value{3, QByteArray("\x01\xff")});
        // The values appear in the order they were set, not sorted by name.
        QCOMPARE(store.serialize(),
                 "REGEDIT4\n\n" + Section
                     + "\"Sample Text\"=\"a\\\"b\\\\\"\n\"Num\"=dword:0000000c\n"
                       "\"Exp\"=hex(2):61,00\n\"Bin\"=hex:01,ff\n");
    }

    // Keys, values, comments and junk that the program does not know are
    // written back as they were; only the values set are written anew.
    void keepsWhatItDoesNotKnow()
    {
        const QByteArray other = "[HKEY_CURRENT_USER\\Software\\Other]\r\n\"x\"=hex:01,02,\\\r\n  03\r\n"
                                 "; a comment\r\n\x01\x02 junk \xff\r\n\r\n";
        // The unfinished Bad line belongs to the section being changed, so it must survive the
        // edit too. Bold is rewritten in place, and New goes after the section's last line but
        // before its closing blank line.
        const QByteArray mine = Section + "\"Kept\"=dword:00000001\n\"Bold\"=\"0\"\n\"Bad\"=\"cut\n\n";
        RegistryHive store;
        store.parse("REGEDIT4\n\n" + other + mine);
        store.setValue(Key, QStringLiteral("Bold"), RegistryHive::stringValue(QStringLiteral("1")));
        store.setValue(Key, QStringLiteral("New"), RegistryHive::stringValue(QStringLiteral("n")));
        QCOMPARE(store.serialize(),
                 "REGEDIT4\n\n" + other + Section
                     + "\"Kept\"=dword:00000001\n\"Bold\"=\"1\"\n\"Bad\"=\"cut\n\"New\"=\"n\"\n\n");
    }

    // A file without its first line keeps all it holds and gains the line.
    void missingHeader()
    {
        RegistryHive store;
        store.parse("junk first line\n" + Section + "\"v\"=\"1\"\n");
        QCOMPARE(store.value(Key, QStringLiteral("v"))->data, QByteArray("1", 2));
        const QByteArray text = store.serialize();
        QCOMPARE(text, "REGEDIT4\n\njunk first line\n" + Section + "\"v\"=\"1\"\n");
        RegistryHive again;
        again.parse(text);
        // The second pass finds the line in place and must not add another.
        QCOMPARE(again.serialize(), text);
    }

    // A hex line cut off by a crash cannot swallow the section after it.
    void cutHexLineKeepsNextSection()
    {
        RegistryHive store;
        // The hex line ends in a continuation mark, but a section header follows. The header keeps
        // its meaning, and the cut value becomes malformed.
        store.parse("REGEDIT4\n\n[HKEY_CURRENT_USER\\Other]\n\"b\"=hex:01,\\\n" + Section + "\"v\"=\"1\"\n");
        QCOMPARE(store.value(Key, QStringLiteral("v"))->data, QByteArray("1", 2));
        QCOMPARE(store.value(QStringLiteral("HKEY_CURRENT_USER\\Other"), QStringLiteral("b"))->type,
                 RegistryHive::Malformed);
    }

    void createKeyOnce()
    {
        RegistryHive store;
        const QString program = QStringLiteral("HKEY_CURRENT_USER\\Software\\Ostrakane\\Quorvel");
        store.createKey(program);
        store.createKey(program);
        QCOMPARE(store.serialize(), QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Ostrakane\\Quorvel]\n"));
        // The new section is set off by a blank line, which the file did not have while the
        // program's key stood last. Creating that key again afterwards changes nothing.
        store.setValue(Key, QStringLiteral("v"), RegistryHive::stringValue(QStringLiteral("1")));
        store.createKey(program);
        QCOMPARE(store.serialize(), QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Ostrakane\\Quorvel]\n\n")
                                        + Section + "\"v\"=\"1\"\n");
    }
};

// Runs without a GUI application. As the test class is defined in this source file, its moc output
// is included below.
QTEST_GUILESS_MAIN(TestRegistryHive)
#include "test_registryhive.moc"
