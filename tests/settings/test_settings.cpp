/*
 * Checks how the program's settings are read, clamped, applied and written back. Data runs from a
 * RegistryHive, built in memory or loaded by SettingsFile, through Settings::apply or
 * Settings::read into a window, and back out through Settings::values or Settings::write. The
 * early cases use a fake window that records what it was told, so the rules can be pinned without
 * a GUI; the later ones build a real TMainForm, whose construction reads the store and whose
 * destruction writes it. Data-driven cases pair a table of stored texts with the expected result.
 * Cases that use the store file share one path below the config home, so each of them starts from
 * a fresh one.
 */
#include "support/FakeSettingsWindow.h"
#include "support/TestSupport.h"
#include "support/MainFormFixture.h"
#include "dialogs/ModalDriver.h"

#include "app/FontList.h"
#include "app/MainFormSettings.h"
#include "platform/Application.h"
#include "platform/FlowToolBar.h"
#include "platform/TextLimitValidator.h"
#include "platform/OwnerDrawListBox.h"
#include "platform/PaneSplitter.h"
#include "settings/RegistryHive.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsPath.h"
#include "settings/SettingsWindow.h"
#include "settings/TitleBarReach.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <sys/stat.h>

namespace {

using Toggle = SettingsWindow::Toggle;
using Pane = SettingsWindow::Pane;
using PointSize = SettingsWindow::PointSize;
using Value = RegistryHive::Value;
using Pairs = QList<QPair<QString, QString>>;

using FakeWindow = FakeSettingsWindow;

// Puts raw typed values under the settings section. The type number and bytes go in untouched,
// which lets a case store data that a text could not express, such as an empty dword.
RegistryHive storeWith(const QList<QPair<QString, Value>> &values)
{
    RegistryHive store;
    for (const auto &[name, value] : values)
        store.setValue(Settings::SectionKey, name, value);
    return store;
}

// Wraps each text with RegistryHive::stringValue and hands the list to storeWith. An empty text is
// therefore a stored empty string, which is a different case from a name left out of the list.
RegistryHive storeWithTexts(const Pairs &texts)
{
    QList<QPair<QString, Value>> values;
    for (const auto &[name, text] : texts)
        values.append({name, RegistryHive::stringValue(text)});
    return storeWith(values);
}

// The path is asked for at each call and not kept, because it depends on the config home that
// TestSupport::freshConfigHome sets up. Call it after that, or it names another store.
QString storePath()
{
    return SettingsPath::defaultPath();
}

// A file that cannot be opened gives a marker text instead of an empty array, so a comparison can
// tell a missing file from an empty one and the failure message shows which it was.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The 24 values of the settings section as stored, in file order.
Pairs storedValues(const QString &path)
{
    // The file is used twice: the hive decodes the values, with escapes resolved, while the raw
    // lines give their order.
    RegistryHive store;
    // Anything but a clean load gives an empty list, so a comparison with the expected values or
    // their count fails instead of passing on half-read data.
    if (SettingsFile(path).load(store) != SettingsFile::LoadResult::Loaded)
        return {};
    Pairs result;
    bool inSection = false;
    for (const QByteArray &line : readFile(path).split('\n')) {
        // Every header line sets the flag again, so values under another key, including a subkey
        // of the section, are left out. The match is exact, including case.
        if (line.startsWith('['))
            inSection = QString::fromUtf8(line) == '[' + Settings::SectionKey + ']';
        else if (inSection && line.startsWith('"')) {
            // The name is what stands between the first two quotes: in "Bold"="1" the second quote
            // is at index 5, so mid(1, 4) gives Bold. A name holding an escaped quote would be cut
            // short here.
            const QString name = QString::fromUtf8(line.mid(1, line.indexOf('"', 1) - 1));
            const auto v = store.value(Settings::SectionKey, name);
            // Drops the terminating zero that string data carries. This relies on each value in
            // the section being a string with its terminator, so use the function on stores that
            // meet this.
            result.append({name, QString::fromUtf8(v->data.chopped(1))});
        }
    }
    return result;
}

// Goes through MainFormSettings, the same adapter that Settings::values is given for the real
// form, so the expected rectangles are compared with the bounds as the settings code sees them.
QRect outer(TMainForm *form)
{
    return MainFormSettings(form).outerBounds();
}

}

// Qt Test runs the private slots in order and calls a slot once for each row of the matching _data
// slot. A failed check leaves the slot at once, so later lines may rely on earlier checks, for
// example that a pointer is not null.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    // ------------------------------------------------ rules, on a fake window

    // Nothing stored: every value its default, applied in the table's order.
    void firstRun()
    {
        FakeWindow w;
        // The result is the number of values gone through, and a missing one counts because its
        // default is applied. A read that stops early gives a smaller number: 12 in boldAsNumber,
        // 0 in malformedLineEndsRead.
        QCOMPARE(Settings::apply(RegistryHive(), w), 24);
        // Half of a 1024 x 768 screen, centred: 1024 / 2 = 512 wide and 768 / 2 = 384 high, then
        // (1024 - 512) / 2 = 256 from the left and (768 - 384) / 2 = 192 from the top.
        QCOMPARE(w.bounds, QRect(256, 192, 512, 384));
        QCOMPARE(w.panes[0], 60);
        QCOMPARE(w.panes[1], 103);
        QCOMPARE(w.sections[0], 329);
        QCOMPARE(w.sections[1], 329);
        // Off are Always On Top, the first, and the four font styles; on are Tools Panel, Char
        // Map, Font Sample and, at the end, Own Script Samples.
        QCOMPARE(QList<bool>(std::begin(w.checks), std::end(w.checks)),
                 QList<bool>({false, true, true, true, false, false, false, false, true}));
        QVERIFY(!w.maximized);
        QCOMPARE(w.text, QString());
        QCOMPARE(w.size, 12);
        QCOMPARE(w.sizeBox, QStringLiteral("12"));
        QCOMPARE(QList<int>(std::begin(w.points), std::end(w.points)), QList<int>({32, 12, 32}));
        QCOMPARE(w.code, 1);
        QCOMPARE(w.row, 1);
        // Height and width come before left and top because the default position is worked out
        // from the size already set. The log has 15 entries for 24 values: the nine toggles
        // already stand at their defaults, so none of them is clicked.
        QCOMPARE(w.log, QStringList({"Window Height", "Window Width", "Window Left", "Window Top",
                                     "FontSample Height", "CharMap Height", "HC Width 1", "HC Width 2",
                                     "Window State", "Sample Text", "Sample Size", "FSFontSample",
                                     "FSCharMap", "FSPopupChar", "Charset"}));
    }

    // Rows for the geometry rules. A size is held to the screen's, a position has a default that
    // centres the size, and a position too far right or down is pulled back to screen minus size.
    // Names left out of a row take their defaults, which is why 192 and 384 turn up in rows that
    // store neither a top nor a height.
    void geometry_data()
    {
        QTest::addColumn<Pairs>("stored");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("bounds");
        const QSize xga(1024, 768);
        // The width is cut to 1024 first, so the largest left allowed is 1024 - 1024 = 0 and the
        // stored 100 gives way to it. With the steps in the other order the window would stick out
        // at the right.
        QTest::newRow("too wide, left 100") << Pairs{{"Window Width", "2000"}, {"Window Left", "100"}}
                                            << xga << QRect(0, 192, 1024, 384);
        // The size is cut to the screen but -4 stays, as a slightly negative position is not
        // corrected. The window therefore ends 4 pixels short of the right and bottom edges.
        QTest::newRow("closed maximized")
            << Pairs{{"Window Left", "-4"}, {"Window Top", "-4"}, {"Window Width", "1032"}, {"Window Height", "776"}}
            << xga << QRect(-4, -4, 1024, 768);
        QTest::newRow("right of the screen") << Pairs{{"Window Left", "1500"}, {"Window Width", "500"}}
                                             << xga << QRect(524, 192, 500, 384);
        QTest::newRow("below the screen") << Pairs{{"Window Top", "700"}, {"Window Height", "100"}}
                                          << xga << QRect(256, 668, 512, 100);
        QTest::newRow("negative left kept") << Pairs{{"Window Left", "-50"}, {"Window Top", "-7"}}
                                            << xga << QRect(-50, -7, 512, 384);
        QTest::newRow("size alone is centred") << Pairs{{"Window Width", "800"}, {"Window Height", "600"}}
                                               << xga << QRect(112, 84, 800, 600);
        // Sizes have no lower limit at zero, and the centring formula is used as it is: (1024 - 0)
        // / 2 = 512 and (768 + 10) / 2 = 389.
        QTest::newRow("zero and negative sizes") << Pairs{{"Window Width", "0"}, {"Window Height", "-10"}}
                                                 << xga << QRect(512, 389, 0, -10);
        // Each division drops its remainder: 1023 / 2 = 511 and 767 / 2 = 383, then (1023 - 511) /
        // 2 = 256 and (767 - 383) / 2 = 192.
        QTest::newRow("odd screen truncates") << Pairs{} << QSize(1023, 767) << QRect(256, 192, 511, 383);
        QTest::newRow("bad text gives the default") << Pairs{{"Window Width", "wide"}, {"Window Left", ""}}
                                                    << xga << QRect(256, 192, 512, 384);
        // Guards the arithmetic of the right-hand limit: adding the width to this left would
        // overflow an int, while comparing it with 1024 - 500 = 524 does not.
        QTest::newRow("left at the int limit") << Pairs{{"Window Left", "2147483647"}, {"Window Width", "500"}}
                                               << xga << QRect(524, 192, 500, 384);
        const QString max = QStringLiteral("2147483647"), min = QStringLiteral("-2147483648");
        QTest::newRow("all at the int maximum")
            << Pairs{{"Window Left", max}, {"Window Top", max}, {"Window Width", max}, {"Window Height", max}}
            << xga << QRect(0, 0, 1024, 768);
        // Far off the screen: brought back until a strip of the title bar
        // is on it, no further.
        QTest::newRow("position at the int minimum") << Pairs{{"Window Left", min}, {"Window Top", min}}
                                                     << xga << QRect(100 - 512, 0, 512, 384);
        // Sizes stop at -16777215 instead of keeping the int minimum, and the position still comes
        // out as 0, 0, so the sums on the way must not overflow.
        QTest::newRow("all at the int minimum")
            << Pairs{{"Window Left", min}, {"Window Top", min}, {"Window Width", min}, {"Window Height", min}}
            << xga << QRect(0, 0, -16777215, -16777215);
        // The height is cut to 768 before the top is limited, which leaves 768 - 768 = 0 as the
        // largest top. Left and width are not stored and keep their defaults.
        QTest::newRow("below the screen, too high for it")
            << Pairs{{"Window Top", "2000"}, {"Window Height", max}} << xga << QRect(256, 0, 512, 768);
    }
    void geometry()
    {
        QFETCH(Pairs, stored);
        QFETCH(QSize, screen);
        QFETCH(QRect, bounds);
        FakeWindow w;
        w.screens = {screen};
        Settings::apply(storeWithTexts(stored), w);
        QCOMPARE(w.bounds, bounds);
    }

    // Each geometry step asks for the screen again.
    void screenAskedAtEachStep()
    {
        FakeWindow w;
        // Four different sizes make each answer recognisable in the result: 800 / 2 = 400 high,
        // 1200 / 2 = 600 wide, then left 250 and top 300. Had one answer been kept and used again,
        // at least one of these numbers would differ.
        w.screens = {QSize(1000, 800), QSize(1200, 900), QSize(1100, 700), QSize(1300, 1000)};
        Settings::apply(RegistryHive(), w);
        QCOMPARE(w.asks, 4);
        // Height from the first, width from the second, left from the third,
        // top from the fourth.
        QCOMPARE(w.bounds, QRect((1100 - 600) / 2, (1000 - 400) / 2, 600, 400));
    }

    // Where the title bar stays reachable on some screen; the frame, once the
    // window system has put it on, is what is kept reachable.
    void titleBar_data()
    {
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QList<QRect>>("areas");
        QTest::addColumn<QPoint>("topLeft");
        const QList<QRect> one{QRect(0, 0, 1024, 768)};
        const QList<QRect> two{QRect(0, 0, 1024, 768), QRect(1024, 100, 800, 600)};
        // Left, top, right and bottom. The 22 at the top is the title bar's height, on which the
        // vertical rows below depend.
        const QMargins wm(1, 22, 1, 5);
        QTest::newRow("on the screen") << QRect(100, 50, 700, 500) << wm << one << QPoint(100, 50);
        // Of the 22 rows 11 are still on the screen, which is enough. In "below the screen" a top
        // of 760 leaves only 768 - 760 = 8, which is not, and the window moves up to 768 - 22 =
        // 746 so that the whole bar shows.
        QTest::newRow("half the bar above") << QRect(100, -11, 700, 500) << wm << one << QPoint(100, -11);
        QTest::newRow("the bar above the screen") << QRect(100, -22, 700, 500) << wm << one << QPoint(100, 0);
        // With empty margins there is no bar to measure, and a window whose top is 4 pixels off
        // the screen is left alone. This keeps the position of a window that was closed maximized.
        QTest::newRow("no frame yet, top rows kept") << QRect(-4, -4, 1032, 776) << QMargins() << one
                                                     << QPoint(-4, -4);
        // A hundred pixels of the bar must stay on the screen sideways: -600 + 700 = 100 is just
        // enough. One pixel further, in the next row, is moved back by that pixel.
        QTest::newRow("a grab's width at the left") << QRect(-600, 10, 700, 500) << wm << one << QPoint(-600, 10);
        QTest::newRow("less at the left") << QRect(-601, 10, 700, 500) << wm << one << QPoint(-600, 10);
        // The same limit at the other edge: 1024 - 925 = 99 is one too few, so the left becomes
        // 1024 - 100 = 924.
        QTest::newRow("less at the right") << QRect(925, 10, 700, 500) << wm << one << QPoint(924, 10);
        // A window narrower than 100 pixels cannot show that much, so all of its own width is
        // asked for. With 50 pixels that means a left of 0.
        QTest::newRow("narrow window, all of it") << QRect(-30, 10, 50, 50) << wm << one << QPoint(0, 10);
        QTest::newRow("below the screen") << QRect(10, 760, 300, 200) << wm << one << QPoint(10, 746);
        QTest::newRow("on the second screen") << QRect(1200, 300, 400, 300) << wm << two << QPoint(1200, 300);
        // The second screen starts at y = 100, so a bar at rows 50 to 71 lies on neither screen
        // although its x fits the second. The correction is the smallest one, straight down to
        // 100.
        QTest::newRow("above the second screen, nearest it") << QRect(1500, 50, 400, 300) << wm << two
                                                             << QPoint(1500, 100);
        QTest::newRow("in the gap below the first screen") << QRect(500, 760, 400, 300) << wm << two
                                                           << QPoint(500, 746);
        // With no screens there is nothing to measure against, and the position must come back
        // unchanged.
        QTest::newRow("no screen: left as it is") << QRect(-5000, -5000, 10, 10) << wm << QList<QRect>()
                                                  << QPoint(-5000, -5000);
    }
    void titleBar()
    {
        QFETCH(QRect, bounds);
        QFETCH(QMargins, frame);
        QFETCH(QList<QRect>, areas);
        QFETCH(QPoint, topLeft);
        QCOMPARE(TitleBarReach::reachableTopLeft(bounds, frame, areas), topLeft);
        // The corrected place must itself count as reachable, or the two functions would disagree
        // and a corrected window would be moved again. Without screens nothing is reachable, so
        // that row is left out.
        QVERIFY(areas.isEmpty() || TitleBarReach::isReachable(QRect(topLeft, bounds.size()), frame, areas));
    }

    // Widths are held between 0 and 10000. Text that does not parse gives the default 329 instead
    // of one of the limits.
    void header_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("width");
        QTest::newRow("held at 10000") << "20000" << 10000;
        QTest::newRow("held at 0") << "-5" << 0;
        QTest::newRow("taken") << "120" << 120;
        QTest::newRow("bad text") << "abc" << 329;
    }
    void header()
    {
        QFETCH(QString, stored);
        QFETCH(int, width);
        FakeWindow w;
        Settings::apply(storeWithTexts({{"HC Width 1", stored}, {"HC Width 2", stored}}), w);
        QCOMPARE(w.sections[0], width);
        QCOMPARE(w.sections[1], width);
    }

    // A boolean is the integer read with default 1 or 0; only a change of
    // state runs the toggle's handler.
    void booleans_data()
    {
        // One text is stored for two toggles with opposite defaults. A text that parses gives both
        // the same state; one that does not parse leaves them apart, true and false, which shows
        // that the default was used.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("charMap");   // default true
        QTest::addColumn<bool>("bold");      // default false
        QTest::newRow("2") << "2" << true << true;
        QTest::newRow("-1") << "-1" << true << true;
        QTest::newRow("0") << "0" << false << false;
        QTest::newRow("hex 1") << "$1" << true << true;
        QTest::newRow("a word") << "yes" << true << false;
        QTest::newRow("empty") << "" << true << false;
    }
    void booleans()
    {
        QFETCH(QString, stored);
        QFETCH(bool, charMap);
        QFETCH(bool, bold);
        FakeWindow w;
        Settings::apply(storeWithTexts({{"Char Map", stored}, {"Bold", stored}}), w);
        QCOMPARE(w.checks[int(Toggle::CharMap)], charMap);
        QCOMPARE(w.checks[int(Toggle::Bold)], bold);
        // Char Map starts on and Bold starts off, so a click is expected just where the result
        // differs from that start. Applying a state already in place must not run the handler.
        QCOMPARE(w.log.count("click Char Map"), charMap ? 0 : 1);
        QCOMPARE(w.log.count("click Bold"), bold ? 1 : 0);
    }

    // The match is with the exact word Maximized, including case and without trimming. Any other
    // text gives a normal window and counts as a valid value, not as an error.
    void windowState_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("maximized");
        QTest::newRow("Maximized") << "Maximized" << true;
        QTest::newRow("lower case") << "maximized" << false;
        QTest::newRow("trailing blank") << "Maximized " << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("Normal") << "Normal" << false;
    }
    void windowState()
    {
        QFETCH(QString, stored);
        QFETCH(bool, maximized);
        FakeWindow w;
        Settings::apply(storeWithTexts({{"Window State", stored}}), w);
        QCOMPARE(w.maximized, maximized);
    }

    // These rows pin the number syntax: blanks before the digits are skipped, blanks after them
    // make the text invalid, and $ starts a hexadecimal number. The box shows the parsed number
    // and not the stored text, so " 14" appears as "14".
    void sampleSize_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("box");
        QTest::newRow("letters") << "big" << 12 << "12";
        QTest::newRow("leading blank") << " 14" << 14 << "14";
        QTest::newRow("trailing blank") << "14 " << 12 << "12";
        QTest::newRow("hexadecimal") << "$10" << 16 << "16";
        QTest::newRow("empty") << "" << 12 << "12";
        QTest::newRow("negative, unbounded") << "-3" << -3 << "-3";
        // One more than the largest int counts as a failed parse and gives 12; it does not wrap to
        // a negative size.
        QTest::newRow("out of range") << "2147483648" << 12 << "12";
    }
    void sampleSize()
    {
        QFETCH(QString, stored);
        QFETCH(int, size);
        QFETCH(QString, box);
        FakeWindow w;
        Settings::apply(storeWithTexts({{"Sample Size", stored}}), w);
        QCOMPARE(w.size, size);
        QCOMPARE(w.sizeBox, box);
    }

    // The code keeps the low eight bits of the number: -1 becomes 255 and 260 becomes 260 - 256 =
    // 4. The row is looked up from the code afterwards, and a code without a row selects row 1
    // while the code itself is kept.
    void charset_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("row");
        QTest::newRow("204 is Cyrillic") << "204" << 204 << 15;
        QTest::newRow("5 is no row") << "5" << 5 << 1;
        QTest::newRow("-1 is OEM") << "-1" << 255 << 18;
        QTest::newRow("260 is 4") << "260" << 4 << 1;
        QTest::newRow("0 is ANSI") << "0" << 0 << 0;
        QTest::newRow("bad text") << "x" << 1 << 1;
    }
    void charset()
    {
        QFETCH(QString, stored);
        QFETCH(int, code);
        QFETCH(int, row);
        FakeWindow w;
        Settings::apply(storeWithTexts({{"Charset", stored}}), w);
        QCOMPARE(int(w.code), code);
        QCOMPARE(w.row, row);
    }

    // A failed parse gives the current value, not a fixed one.
    void pointSizes()
    {
        FakeWindow w;
        // Set to something other than the initial 12, so that the bad "z" can be seen to keep the
        // current 20. The 0 in the last value is accepted, as these sizes have no lower limit on
        // reading.
        w.points[1] = 20;
        Settings::apply(storeWithTexts({{"FSFontSample", "40"}, {"FSCharMap", "z"}, {"FSPopupChar", "0"}}), w);
        QCOMPARE(QList<int>(std::begin(w.points), std::end(w.points)), QList<int>({40, 20, 0}));
    }

    // Strings up to the first zero; expandable strings are not expanded;
    // zero-size data of any type is empty text.
    void stringData()
    {
        FakeWindow w;
        // The lengths are given because the data holds zeros: "%PATH%" and its terminator make 7
        // bytes, and "Maximized", a zero, "junk" and the literal's own zero make 15. "20" has no
        // terminator and must still be read in full.
        Settings::apply(storeWith({{"Sample Text", Value{2, QByteArray("%PATH%\0", 7)}},
                                   {"Window State", Value{1, QByteArray("Maximized\0junk", 15)}},
                                   {"Bold", Value{4, QByteArray()}},
                                   {"Sample Size", Value{1, QByteArray("20")}}}),
                        w);
        QCOMPARE(w.text, QStringLiteral("%PATH%"));
        QVERIFY(w.maximized);
        QCOMPARE(w.checks[int(Toggle::Bold)], false);
        QCOMPARE(w.size, 20);   // read on after the empty dword
    }

    // "Bold" of another type ends the read there: what came before stays.
    void boldAsNumber()
    {
        // The twelve values read before Bold, each different from its default or from the fake's
        // start, so that the checks below show they were really applied.
        const Pairs before = {{"Window Height", "500"}, {"Window Width", "700"}, {"Window Left", "10"},
                              {"Window Top", "20"}, {"FontSample Height", "90"}, {"CharMap Height", "150"},
                              {"HC Width 1", "200"}, {"HC Width 2", "250"}, {"Always On Top", "1"},
                              {"Tools Panel", "0"}, {"Char Map", "0"}, {"Font Sample", "0"}};
        // These would all be valid and visible if applied. They sit in the store before Bold is
        // added, which shows that the read follows its own table and not the order of the store.
        RegistryHive store = storeWithTexts(before + Pairs{{"Italic", "1"}, {"Underline", "1"},
                                                            {"Strike Out", "1"}, {"Window State", "Maximized"},
                                                            {"Sample Text", "abc"}, {"Sample Size", "30"},
                                                            {"FSFontSample", "50"}, {"FSCharMap", "30"},
                                                            {"FSPopupChar", "60"}, {"Charset", "204"}});
        // A dword with four bytes of data, unlike the empty one in stringData, which passes as
        // empty text and lets the read go on.
        store.setValue(Settings::SectionKey, QStringLiteral("Bold"), Value{4, QByteArray("\1\0\0\0", 4)});
        FakeWindow w;
        // Stops at the thirteenth value, so twelve are counted. Bold itself is not set to a
        // default either.
        QCOMPARE(Settings::apply(store, w), 12);
        QCOMPARE(w.bounds, QRect(10, 20, 700, 500));
        QCOMPARE(w.panes[0], 90);
        QCOMPARE(w.panes[1], 150);
        QCOMPARE(w.sections[0], 200);
        QCOMPARE(w.sections[1], 250);
        QCOMPARE(QList<bool>(std::begin(w.checks), std::end(w.checks)),
                 QList<bool>({true, false, false, false, false, false, false, false, true}));
        QVERIFY(!w.maximized);
        QCOMPARE(w.text, QString());
        QCOMPARE(w.size, 12);
        QCOMPARE(QList<int>(std::begin(w.points), std::end(w.points)), QList<int>({32, 12, 32}));
        QCOMPARE(w.code, 1);
    }

    // A line that is not valid syntax reads as a value of an unknown type:
    // at "Window Height" nothing is applied and the window keeps its layout.
    void malformedLineEndsRead()
    {
        RegistryHive store;
        // The closing quote of "Window Height" is missing. It is the first value read, so the
        // valid width on the next line is not reached.
        store.parse("REGEDIT4\n\n[" + Settings::SectionKey.toUtf8() + "]\n\"Window Height\"=\"50\n"
                    "\"Window Width\"=\"300\"\n");
        FakeWindow w;
        QCOMPARE(Settings::apply(store, w), 0);
        // The fake's bounds before any read. They differ from the centred default, so this shows
        // that no defaults were applied.
        QCOMPARE(w.bounds, QRect(195, 109, 666, 400));
        QVERIFY(w.log.isEmpty());
    }

    // The texts at exit, in the write order; while maximized, the bounds the
    // window reports are those of the maximized window.
    void writtenValues()
    {
        FakeWindow w;
        w.bounds = QRect(-4, -4, 1032, 776);
        w.maximized = true;
        w.panes[1] = 77;
        w.checks[int(Toggle::CharMap)] = false;
        w.checks[int(Toggle::Bold)] = true;
        // The quotes and the umlaut come out of Settings::values as plain text; escaping them is
        // left to the writing of the file.
        w.text = QStringLiteral("Über \"x\"");
        w.size = -2;
        w.code = 204;
        w.points[2] = 48;
        // The write order is not the read order: left and top come first here, and Charset comes
        // before the three point sizes. The later cases pick values by these positions: 0 to 3 are
        // the bounds, 16 is the window state, 19 is the charset. Nothing is clamped on the way
        // out, hence 1032 on a 1024 screen.
        QCOMPARE(Settings::values(w),
                 Pairs({{"Window Left", "-4"}, {"Window Top", "-4"}, {"Window Width", "1032"},
                        {"Window Height", "776"}, {"FontSample Height", "60"}, {"CharMap Height", "77"},
                        {"HC Width 1", "300"}, {"HC Width 2", "350"}, {"Always On Top", "0"},
                        {"Tools Panel", "1"}, {"Char Map", "0"}, {"Font Sample", "1"}, {"Bold", "1"},
                        {"Italic", "0"}, {"Underline", "0"}, {"Strike Out", "0"},
                        {"Window State", "Maximized"}, {"Sample Text", "Über \"x\""}, {"Sample Size", "-2"},
                        {"Charset", "204"}, {"FSFontSample", "32"}, {"FSCharMap", "12"}, {"FSPopupChar", "48"},
                        {"Own Script Samples", "1"}}));
    }

    // ------------------------------------------------------- the store file

    // Starting creates the directory and the program key, and nothing else.
    void startCreatesProgramKey()
    {
        const QString dir = TestSupport::freshConfigHome();
        FakeWindow w;
        Settings::read(storePath(), w);
        // Compared byte for byte: the program key is there but no settings section, so the
        // defaults given to the window were not stored by the start.
        QCOMPARE(readFile(dir + "/Ostrakane/Quorvel.reg"),
                 QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Ostrakane\\Quorvel]\n"));
        // A second start finds the key and writes nothing: every write puts
        // a new file in the old one's place.
        const auto inode = [] {
            struct stat st;
            // The comparison above has already shown that the file exists, so the first number
            // taken is a real inode and a later 0 cannot match it.
            return ::stat(QFile::encodeName(storePath()), &st) == 0 ? st.st_ino : 0;
        };
        const auto before = inode();
        Settings::read(storePath(), w);
        QCOMPARE(inode(), before);
    }

    // A store that cannot be read at all gives the defaults; it is moved
    // aside, kept, and a fresh file takes its place at the start and the exit.
    void unreadableStoreMovedAside()
    {
        TestSupport::freshConfigHome();
        // The inner directory serves as a marker: finding it again under the new name shows that
        // the old entry was renamed and not deleted.
        QVERIFY(QDir().mkpath(storePath() + QStringLiteral("/inside")));   // a directory in the file's place
        FakeWindow w;
        QCOMPARE(Settings::read(storePath(), w), 24);
        QCOMPARE(w.bounds, QRect(256, 192, 512, 384));
        QVERIFY(QFileInfo(storePath() + QStringLiteral(".unread/inside")).isDir());
        QCOMPARE(readFile(storePath()), QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Ostrakane\\Quorvel]\n"));
        QVERIFY(Settings::write(storePath(), w));
        QCOMPARE(storedValues(storePath()), Settings::values(w));

        // One that becomes unreadable during the run is moved aside at the exit.
        QVERIFY(QFile::remove(storePath()));
        // Opening a FIFO for reading normally blocks until a writer appears, so the exit would
        // hang here if it simply opened whatever has the store's name.
        QVERIFY(::mkfifo(QFile::encodeName(storePath()), 0600) == 0);
        QVERIFY(Settings::write(storePath(), w));
        // The name ending in .unread is still taken by the directory from the first half, so the
        // next one gets a number and nothing set aside earlier is overwritten.
        QVERIFY(QFileInfo(storePath() + QStringLiteral(".unread.2")).exists());
        QCOMPARE(storedValues(storePath()), Settings::values(w));
    }

    // A read-only file is read and never written, at the start or the exit.
    void readOnlyStore()
    {
        TestSupport::freshConfigHome();
        QDir().mkpath(QFileInfo(storePath()).path());
        const QByteArray before = "REGEDIT4\n\n[" + Settings::SectionKey.toUtf8() + "]\n\"Bold\"=\"1\"\n";
        QFile f(storePath());
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
        f.close();
        // The directory stays writable, so putting a new file in the old one's place would still
        // be possible. The refusal has to come from the file's own mode.
        QVERIFY(::chmod(QFile::encodeName(storePath()), 0444) == 0);
        FakeWindow w;
        Settings::read(storePath(), w);   // the program key is missing: still not written
        QVERIFY(w.checks[int(Toggle::Bold)]);
        // The refusal is reported by the return value, and the comparison below shows that the
        // contents did not change.
        QVERIFY(!Settings::write(storePath(), w));
        QCOMPARE(readFile(storePath()), before);
    }

    // The exit writes the section again, keeping everything else in the file,
    // and makes the program key again when it was deleted meanwhile.
    void writeKeepsOtherKeys()
    {
        TestSupport::freshConfigHome();
        const QByteArray other = "[HKEY_CURRENT_USER\\Software\\Ostrakane\\Other]\n\"Mine\"=hex:01\n";
        QDir().mkpath(QFileInfo(storePath()).path());
        QFile f(storePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Bold is stored as a dword here, the type that ends a read. Writing must turn it into a
        // string in its old place, after the unknown "Extra".
        f.write("REGEDIT4\n\n" + other + "\n[" + Settings::SectionKey.toUtf8() + "]\n\"Extra\"=\"kept\"\n"
                "\"Bold\"=dword:00000001\n");
        f.close();
        FakeWindow w;
        // The fake has not read this file, so the toggle is set by hand; what is written comes
        // from the window alone.
        w.checks[int(Toggle::Bold)] = true;
        QVERIFY(Settings::write(storePath(), w));
        const QByteArray text = readFile(storePath());
        QVERIFY(text.startsWith("REGEDIT4\n\n" + other));
        QVERIFY(text.contains("\"Extra\"=\"kept\"\n\"Bold\"=\"1\"\n"));
        // 24 + 1: had the dword been kept beside the new string, or "Extra" been dropped, the
        // count would be different.
        QCOMPARE(storedValues(storePath()).size(), 25);   // the values and "Extra"

        // With the file gone, the write must build everything itself. "Extra" is lost with it, so
        // the list now equals the window's values exactly, order included.
        QFile::remove(storePath());
        QVERIFY(Settings::write(storePath(), w));
        QCOMPARE(storedValues(storePath()), Settings::values(w));
    }

    // --------------------------------------------------- the real window

    void realWindowFirstRun()
    {
        TestSupport::freshConfigHome();
        // The constructor reads the store, so the stored or default layout can be checked before
        // the window is shown.
        auto form = std::make_unique<TMainForm>();
        QCOMPARE(outer(form.get()), QRect(256, 192, 512, 384));
        QCOMPARE(form->MainSplitter->paneHeight(), 60);
        QCOMPARE(form->SubSplitter->paneHeight(), 103);
        QCOMPARE(form->HeaderControl->sectionSize(0), 329);
        QCOMPARE(form->HeaderControl->sectionSize(1), 329);
        QCOMPARE(form->SampleSizeBox->currentText(), QStringLiteral("12"));
        QCOMPARE(form->CharsetBox->currentText(), QStringLiteral("Default"));
        QVERIFY(form->AllFontsBox->count() > 1);   // the list was loaded after the read
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Showing the window must not move or resize it: the frame's bounds are the ones applied
        // before the show.
        QCOMPARE(form->frameGeometry(), QRect(256, 192, 512, 384));
        QVERIFY(!form->CharMap->isHidden());
        QVERIFY(!form->BoldButton->isChecked());
        // Destroying the form is what writes the values. The file has to be looked at after this,
        // and whatever is needed from the form must be taken before it.
        form.reset();
        const Pairs stored = storedValues(storePath());
        QCOMPARE(stored.size(), 24);
        QCOMPARE(stored.first(), (QPair<QString, QString>("Window Left", "256")));
        QCOMPARE(stored.at(3), (QPair<QString, QString>("Window Height", "384")));
        QCOMPARE(stored.at(6), (QPair<QString, QString>("HC Width 1", "329")));
        QCOMPARE(stored.at(19), (QPair<QString, QString>("Charset", "1")));
    }

    // "Own Script Samples" came after the other values: a file written
    // before it holds none and reads with the toggle on.
    void ownScriptSamples_data()
    {
        // The rows without a usable value expect true, the default. The older settings beside it
        // are there to show that they are read as before.
        QTest::addColumn<Pairs>("stored");
        QTest::addColumn<bool>("checked");
        const Pairs older = {{"Window Height", "500"}, {"Bold", "1"}, {"Charset", "204"}};
        QTest::newRow("older file without it") << older << true;
        QTest::newRow("stored off") << older + Pairs{{"Own Script Samples", "0"}} << false;
        QTest::newRow("stored on") << older + Pairs{{"Own Script Samples", "1"}} << true;
        QTest::newRow("not a boolean") << older + Pairs{{"Own Script Samples", "maybe"}} << true;
    }
    void ownScriptSamples()
    {
        QFETCH(Pairs, stored);
        QFETCH(bool, checked);
        // Starts from both states. With the toggle off beforehand, a file without the value must
        // switch it on, not leave it as it is; the handler runs in just those runs where the state
        // changes.
        for (const bool before : {false, true}) {
            FakeWindow w;
            w.checks[int(Toggle::OwnScriptSamples)] = before;
            QCOMPARE(Settings::apply(storeWithTexts(stored), w), 24);
            QCOMPARE(w.checks[int(Toggle::OwnScriptSamples)], checked);
            QCOMPARE(w.log.contains("click Own Script Samples"), before != checked);
            QCOMPARE(w.code, 204);
        }
    }

    // The View toggle is written at exit and comes back at the next start.
    void realWindowOwnScriptSamples()
    {
        TestSupport::freshConfigHome();
        auto form = std::make_unique<TMainForm>();
        QVERIFY(form->OwnScriptItem->isChecked());
        // Triggering the action flips its check mark, as a click in the menu would.
        form->OwnScriptItem->trigger();
        QVERIFY(!form->OwnScriptItem->isChecked());
        form.reset();
        QCOMPARE(storedValues(storePath()).last(), (QPair<QString, QString>("Own Script Samples", "0")));

        // The first form is already destroyed, so its write is complete before this one reads the
        // same file. Two forms alive together would each write their own state on destruction, and
        // the last one would win.
        form = std::make_unique<TMainForm>();
        QVERIFY(!form->OwnScriptItem->isChecked());
        form->OwnScriptItem->trigger();
        form.reset();
        QCOMPARE(storedValues(storePath()).last(), (QPair<QString, QString>("Own Script Samples", "1")));
    }

    // Stored toggles run their handlers before the window is first shown.
    void realWindowToggles()
    {
        TestSupport::freshConfigHome();
        // Each text differs from its default. " 14", "5" and "20000" also need the parsing, the
        // row lookup and the clamp to work in the real window.
        Pairs stored = {{"Char Map", "0"}, {"Tools Panel", "0"}, {"Bold", "1"}, {"Always On Top", "1"},
                        {"Charset", "5"}, {"Sample Size", " 14"}, {"Sample Text", "Hello"},
                        {"HC Width 1", "20000"}};
        RegistryHive store = storeWithTexts(stored);
        // The program key is put in as well, so the file looks like one that a start has already
        // gone through.
        store.createKey(Settings::ProgramKey);
        RegistryHive loaded;
        // Makes sure that the fresh config home holds no store yet, so what the form reads below
        // is what this case saved.
        QVERIFY(SettingsFile(storePath()).load(loaded) == SettingsFile::LoadResult::Missing);
        QVERIFY(SettingsFile(storePath()).save(store));

        TMainForm form;
        // isHidden is asked because the form has not been shown: isVisible would be false for each
        // child whatever the handlers had done.
        QVERIFY(form.CharMap->isHidden());
        QVERIFY(form.SubSplitter->bar()->isHidden());
        // One stored value has to reach all that shows it: the map, its splitter bar and the popup
        // menu's item here, and for Bold both the menu item and the button.
        QVERIFY(!form.CharMapPopupItem->isChecked());
        QVERIFY(form.ToolBar->isHidden());
        QVERIFY(!form.ToolBarShowItem->isChecked());
        QVERIFY(form.BoldItem->isChecked());
        QVERIFY(form.BoldButton->isChecked());
        QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
        // The code without a row is kept although the box shows "Default", so closing the program
        // without a change does not lose it.
        QCOMPARE(int(form.FCharset), 5);
        QCOMPARE(form.CharsetBox->currentText(), QStringLiteral("Default"));
        QCOMPARE(form.FSampleSize, 14);
        QCOMPARE(form.SampleSizeBox->currentText(), QStringLiteral("14"));
        QCOMPARE(form.SampleTextEdit->text(), QStringLiteral("Hello"));
        QCOMPARE(form.HeaderControl->sectionSize(0), 10000);
    }

    // Closed maximized: stored as the maximized window's bounds; they come
    // back clamped, the window shows maximized and restores to about the
    // whole screen.
    void realWindowMaximized()
    {
        TestSupport::freshConfigHome();
        auto form = std::make_unique<TMainForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->showMaximized();
        // Maximizing may take effect some time after the call, so both the state and the new
        // bounds are waited for. Taking the bounds too early would record those of the normal
        // window.
        QTRY_VERIFY(form->isMaximized() && form->frameGeometry() != QRect(256, 192, 512, 384));
        const QRect maximized = form->frameGeometry();
        form.reset();
        const Pairs stored = storedValues(storePath());
        QCOMPARE(stored.mid(0, 4), Pairs({{"Window Left", QString::number(maximized.left())},
                                           {"Window Top", QString::number(maximized.top())},
                                           {"Window Width", QString::number(maximized.width())},
                                           {"Window Height", QString::number(maximized.height())}}));
        QCOMPARE(stored.at(16), (QPair<QString, QString>("Window State", "Maximized")));

        // The bounds a desktop with a frame reports for a maximized window.
        SettingsFile file(storePath());
        // The file is loaded and only the four bounds are replaced, so "Maximized" and the other
        // values from the first run stay in it.
        RegistryHive hive;
        QCOMPARE(file.load(hive), SettingsFile::LoadResult::Loaded);
        for (const auto &[name, text] : Pairs{{"Window Left", "-4"}, {"Window Top", "-4"},
                                             {"Window Width", "1032"}, {"Window Height", "776"}})
            hive.setValue(Settings::SectionKey, name, RegistryHive::stringValue(text));
        QVERIFY(file.save(hive));
        form = std::make_unique<TMainForm>();
        // 1032 x 776 is cut to the screen's 1024 x 768, while the position of -4, -4 is kept, as
        // in the "closed maximized" row of geometry.
        QCOMPARE(outer(form.get()), QRect(-4, -4, 1024, 768));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(form->isMaximized());
        // What restoring brings back (the offscreen platform itself does not
        // move the window back).
        const QRect frame = form->frameGeometry(), client = form->geometry();
        // normalGeometry leaves out the frame while the stored bounds include it, so the frame's
        // width on each side is added before comparing. QRect's right and bottom lie one less than
        // left plus width and top plus height, but that cancels out in the differences.
        const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                               frame.right() - client.right(), frame.bottom() - client.bottom());
        QCOMPARE(form->normalGeometry().marginsAdded(margins), QRect(-4, -4, 1024, 768));
    }

    // Junk in the file: the window comes up, the list is loaded, and the exit
    // writes the values while keeping the lines it could not read.
    void realWindowOverJunk()
    {
        TestSupport::freshConfigHome();
        QDir().mkpath(QFileInfo(storePath()).path());
        // The literal is split after \x7f because the E that follows is a hex digit and would be
        // taken into the escape. The first line is not a valid header, and the zero bytes stand
        // both in it and in the cut-off width.
        static const char bytes[] = "\x7f" "ELF\x01\x00\xff\xfe junk\n"
                                    "[HKEY_CURRENT_USER\\Software\\Ostrakane\\Quorvel\\Settings]\n"
                                    "\"Window Height\"=\"300\"\n\"Window Width\"=\"4\x00\x01\n\"Bold\"=\"1\"\n";
        // The length comes from the array, less its final zero, because a length found by
        // searching for a zero would stop inside the first line.
        const QByteArray junk(bytes, sizeof bytes - 1);
        QFile f(storePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(junk);
        f.close();
        auto form = std::make_unique<TMainForm>();
        // The read stopped at the cut-off "Window Width": the height was
        // applied, the width and Bold were not.
        QCOMPARE(outer(form.get()).height(), 300);
        QVERIFY(!form->BoldItem->isChecked());
        QVERIFY(form->AllFontsBox->count() > 1);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form.reset();
        const QByteArray text = readFile(storePath());
        // The missing header is added in front and the unreadable first line follows unchanged.
        QVERIFY(text.startsWith("REGEDIT4\n\n\x7f" "ELF\x01"));
        QCOMPARE(storedValues(storePath()).size(), 24);
        // The cut-off line named a value the exit writes: it is replaced.
        QVERIFY(!text.contains(QByteArray("\"4\x00\x01", 4)));
    }

    // A valid file of 10 MB, nearly all of it the sample text: the values
    // before and after it are applied, the text is cut at the edit box's
    // limit, and the exit writes the file anew, keeping the old one beside it.
    void realWindowHugeSampleText()
    {
        TestSupport::freshConfigHome();
        QDir().mkpath(QFileInfo(storePath()).path());
        const QByteArray huge(10 * 1024 * 1024, 'q');
        // Bold stands before the huge text, the size and the charset after it, so finding all
        // three applied shows that the text did not end the read.
        const QByteArray file = "REGEDIT4\n\n[" + Settings::SectionKey.toUtf8() + "]\n\"Bold\"=\"1\"\n"
                                "\"Sample Text\"=\"" + huge + "\"\n\"Sample Size\"=\"20\"\n\"Charset\"=\"204\"\n";
        QFile f(storePath());
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
        f.close();
        auto form = std::make_unique<TMainForm>();
        QVERIFY(form->BoldItem->isChecked());
        // The limit is taken from the box's own validator instead of being repeated here. The
        // check that follows guards against a validator of another type, for which the cast gives
        // null.
        const auto *limit = qobject_cast<const TextLimitValidator *>(form->SampleTextEdit->validator());
        QVERIFY(limit);
        QCOMPARE(form->FSampleText.size(), limit->limit());
        QCOMPARE(form->SampleTextEdit->text(), form->FSampleText);
        QCOMPARE(form->FSampleSize, 20);
        QCOMPARE(int(form->FCharset), 204);
        // Taken while the form still exists, since the next step destroys it.
        Pairs before = Settings::values(MainFormSettings(form.get()));
        form.reset();
        Pairs stored = storedValues(storePath());
        // Values already in the file keep their places when it is rewritten, so Bold and the
        // others from the file do not stand in the usual write order. Sorting both lists compares
        // the contents alone.
        std::sort(before.begin(), before.end());
        std::sort(stored.begin(), stored.end());
        QCOMPARE(stored, before);
        QCOMPARE(readFile(storePath() + QStringLiteral(".unread")), file);
    }

    // A stored sample text longer than the box holds is cut before the first
    // character cluster that does not fit whole: the box shows, and the exit
    // stores, text that ends on a whole cluster. A cluster longer than the
    // box (a letter with 100,000 marks) is cut between code points.
    void sampleTextCutOnClusters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        // Counted in UTF-16 units, as QString counts them, and not in characters: an emoji takes
        // two.
        constexpr int Limit = 32767;
        QString emoji;
        for (int i = 0; i < 20000; ++i)
            emoji += QStringLiteral("\U0001F600");
        // The limit is odd and each emoji has two units, so 32766 units, or 16383 emoji, are the
        // most that fit whole.
        QTest::newRow("20,000 emoji") << emoji << emoji.left(Limit - 1);
        const QString marks = 'x' + QString(100000, QChar(0x0301));
        // The whole text is one cluster, and keeping whole clusters would leave nothing. It is cut
        // at the limit itself, which is harmless here because each mark is a single unit.
        QTest::newRow("a letter with 100,000 combining marks") << marks << marks.left(Limit);
        // Four emoji of two units and three joiners make 11 units. With room for 5 the first two
        // emoji would fit, but the family is one cluster and goes as a whole, together with the
        // "tail" after it.
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
        QTest::newRow("a ZWJ sequence across the cut")
            << QString(Limit - 5, 'a') + family + "tail" << QString(Limit - 5, 'a');
        // A flag is two letters of two units each. Room for 2 would keep the first letter alone,
        // which is no longer a flag, so both are dropped.
        QTest::newRow("a flag across the cut")
            << QString(Limit - 2, 'a') + QStringLiteral("\U0001F1E9\U0001F1EA") << QString(Limit - 2, 'a');
        // The "e" would take the last unit and lose its mark, so it is dropped too and one unit
        // stays free.
        QTest::newRow("a mark after the last unit")
            << QString(Limit - 1, 'a') + QStringLiteral("e\u0301") << QString(Limit - 1, 'a');
        // Exactly at the limit: 32765 letters and one emoji of two units make 32767, and nothing
        // may be cut.
        QTest::newRow("a text that fits") << QString(Limit - 2, 'a') + family.left(2) << QString(Limit - 2, 'a') + family.left(2);
    }
    void sampleTextCutOnClusters()
    {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        TestSupport::freshConfigHome();
        QDir().mkpath(QFileInfo(storePath()).path());
        QFile f(storePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The texts hold no quotes or backslashes, so they can stand in the file without escaping.
        f.write("REGEDIT4\n\n[" + Settings::SectionKey.toUtf8() + "]\n\"Sample Text\"=\"" + text.toUtf8() + "\"\n");
        f.close();
        auto form = std::make_unique<TMainForm>();
        // The lengths are compared first: a wrong cut then shows up as two numbers and ends the
        // case before the very long texts are compared.
        QCOMPARE(form->SampleTextEdit->text().size(), kept.size());
        QCOMPARE(form->SampleTextEdit->text(), kept);
        QCOMPARE(form->FSampleText, kept);
        form.reset();
        RegistryHive store;
        QCOMPARE(SettingsFile(storePath()).load(store), SettingsFile::LoadResult::Loaded);
        const auto stored = store.value(Settings::SectionKey, QStringLiteral("Sample Text"));
        QVERIFY(stored);
        QCOMPARE(QString::fromUtf8(stored->data.chopped(1)), kept);
    }

    // What is typed, pasted or picked from the char map into a box that is
    // full or nearly so is cut, not the text around it: a full box stays as
    // it was, and a paste keeps the whole clusters that fit.
    void sampleTextInsertionsCut()
    {
        constexpr int Limit = 32767;
        const QString emoji = QStringLiteral("\U0001F600");
        MainFormFixture f;
        QLineEdit *box = f->SampleTextEdit;
        // The two brackets mark the ends of a text that fills the box exactly. If an insertion
        // pushed text out at either end, the comparison would show it.
        const QString full = "<" + QString(Limit - 2, 'a') + ">";
        box->setText(full);
        box->setFocus();
        box->setCursorPosition(10);
        QTest::keyClicks(box, QStringLiteral("typed"));
        QCOMPARE(box->text(), full);
        // Calls the handler for a picked cell directly, so that characters from the map meet the
        // same limit as typed ones.
        f->CharsPaintBox->onPickCell('A');
        QCOMPARE(box->text(), full);

        const QString room = "<" + QString(Limit - 5, 'a') + ">";   // room for 3 units
        box->setText(room);
        box->setCursorPosition(10);
        QApplication::clipboard()->setText(emoji + emoji + emoji);
        QTest::keySequence(box, QKeySequence::Paste);
        // Three emoji need 6 units and there is room for 3. One fits, a second would need 4, so
        // one is inserted at position 10 and one unit stays free.
        QCOMPARE(box->text(), room.left(10) + emoji + room.mid(10));
        QCOMPARE(box->cursorPosition(), 12);
        QCOMPARE(f->FSampleText, box->text());
        // A single unit still fits at the cursor, which stands at 12 after the paste, so the
        // letter lands there and fills the box.
        f->CharsPaintBox->onPickCell('A');      // the last unit of room
        QCOMPARE(box->text().size(), Limit);
        QCOMPARE(box->text().at(12), QLatin1Char('A'));
        QVERIFY(box->text().endsWith('>'));
    }

    // A session manager ends the session with a message that Qt turns into
    // its quit: with the Options dialog open the run still ends as Exit
    // ends it, and the exit writes what changed.
    void realWindowSessionManagerQuit()
    {
        TestSupport::freshConfigHome();
        auto form = std::make_unique<TMainForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // A change made before the quit, so that the stored value at the end shows that the exit
        // wrote the current state and not just the defaults.
        QTest::mouseClick(form->BoldButton, Qt::LeftButton);
        bool closed = false;
        // OptionsItemClick does not return while its dialog is open, so the quit has to be sent
        // from the second function, which runs meanwhile and is given the dialog.
        QVERIFY(whileModal([&] { form->OptionsItemClick(); },
                           [&](QDialog *dialog) {
                               // sendEvent delivers the event before it returns and does not take
                               // ownership, so it can live on the stack, and the dialog's state
                               // can be read on the next line.
                               QEvent quit(QEvent::Quit);
                               QCoreApplication::sendEvent(qApp, &quit);
                               closed = !dialog->isVisible();
                           }));
        QVERIFY(closed);
        QVERIFY(!form->isVisible());
        form.reset();
        QVERIFY(storedValues(storePath()).contains(QPair<QString, QString>("Bold", "1")));
    }

    // Everything changed in one run is back in the next.
    void realWindowRoundTrip()
    {
        TestSupport::freshConfigHome();
        auto form = std::make_unique<TMainForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->setGeometry(QRect(40, 30, 700, 500));
        form->MainSplitter->setPaneHeight(90);
        form->SubSplitter->setPaneHeight(130);
        form->HeaderControl->resizeSection(0, 210);
        form->HeaderControl->resizeSection(1, 420);
        QTest::mouseClick(form->BoldButton, Qt::LeftButton);
        QTest::mouseClick(form->StrikeoutButton, Qt::LeftButton);
        // Switches the char map off after its height was set to 130; the check of the written
        // values below shows that a hidden pane keeps its height.
        form->CharMapItem->trigger();
        form->FontSampleItem->trigger();
        form->AlwaysOnTopItem->trigger();
        // Percent signs and quotes are included because they must come back literally, neither
        // expanded nor cut at the quote.
        QTest::keyClicks(form->SampleTextEdit, QStringLiteral("Quick %HOME% \"x\""));
        form->SampleSizeBox->setEditText(QStringLiteral("20"));
        form->CharsetBox->setCurrentIndex(15);
        // Changing the index from code does not send activated, which Qt keeps for the user's
        // choice. Without this line the box would show Cyrillic while the form kept its old
        // charset.
        emit form->CharsetBox->activated(15);
        form->FFontSampleSize = 40;
        form->FCharMapSize = 14;
        form->FPopupCharSize = 50;
        form->ToolsPanelItem->trigger();
        const Pairs before = Settings::values(MainFormSettings(form.get()));
        QCOMPARE(before.at(2).second, QString::number(form->frameGeometry().width()));
        QCOMPARE(before.at(5).second, QStringLiteral("130"));   // hidden, still written
        QCOMPARE(before.at(19).second, QStringLiteral("204"));
        form.reset();
        QCOMPARE(storedValues(storePath()), before);

        form = std::make_unique<TMainForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Compares all the values at once after the second start, bounds included, so a frame
        // counted twice or left out between writing and reading would show up here.
        QCOMPARE(Settings::values(MainFormSettings(form.get())), before);
        QCOMPARE(form->CharsetBox->currentText(), QStringLiteral("Cyrillic"));
        QCOMPARE(form->SampleSizeBox->currentText(), QStringLiteral("20"));
    }
};

int main(int argc, char **argv)
{
    // A 1024 x 768 primary screen, as the stored bounds of these cases expect.
    QTemporaryDir dir;
    // The directory is declared before the application object and is therefore removed after it,
    // so the screen file exists for as long as the application runs.
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly)
        || f.write(R"({"screens": [{"name": "XGA", "x": 0, "y": 0, "width": 1024, "height": 768}]})") < 0)
        return 1;
    // Closing writes out what is still buffered; the platform plugin opens the file by its name
    // and would otherwise find it incomplete.
    f.close();
    // Must come before the application object, because Qt chooses and loads its platform plugin
    // while that is being built. It also replaces a platform set in the caller's environment, so
    // the cases do not depend on a real display.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    Application app(argc, argv);
    TestSettings t;
    // qExec returns the number of failed tests, so the process ends with 0 when all of them pass.
    return QTest::qExec(&t, argc, argv);
}

#include "test_settings.moc"
