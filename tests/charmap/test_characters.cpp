// Every character of a face: what the page reads from a face's character
// map (checked against fontTools' reading of the same file), the grid under
// the mouse and the keyboard, the pick and the copy, the block list, and
// the grid as a screen reader reads it. The fonts made here (tens of
// thousands of ideographs, characters above U+FFFF) are installed for this
// process beside DejaVu and the symbol fixture.
#include "charmap/CharacterGridBox.h"
#include "charmap/CharactersPage.h"
#include "charmap/FontCharacters.h"
#include "platform/Application.h"
#include "text/FontSystem.h"
#include "text/TextEngineTesting.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Tests the character page and its grid on real font files, in a font set built for this process.
// main makes the fonts and points fontconfig at them before the Application exists, so that family
// names resolve within that set. Most tests then open a fresh page through showPage, drive it with
// simulated keys, clicks or accessibility actions, and compare the grid, the status label, the
// block list and the clipboard. The expected counts and blocks come from a Python script run on
// the same file, so the reader under test is not measured against itself.
QTemporaryDir *fontDir()
{
    // Made on first use and kept until the process ends, when its destructor removes the fonts,
    // the configuration and the cache together.
    static QTemporaryDir dir;
    return &dir;
}

// A folder below the temporary one, so that the configuration and the cache, which lie beside it,
// are not in the folder fontconfig searches for fonts.
QString fontsFolder()
{
    return fontDir()->filePath(QStringLiteral("fonts"));
}

// Needs QUORVEL_SOURCE_DIR in the environment. Without it the path starts at /tests, python3 finds
// no script there, and installFonts returns false.
QString script()
{
    return qEnvironmentVariable("QUORVEL_SOURCE_DIR") + QStringLiteral("/tests/charmap/character-fonts.py");
}

// Optional: where the file is absent it is not linked into the font set and its table row is not
// added, and the other tests run as usual.
const QString NotoEmoji = QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");

// Makes the fonts and a font set of them, DejaVu and the symbol fixture,
// and points fontconfig at it; false on failure.
bool installFonts()
{
    if (!fontDir()->isValid() || !QDir().mkpath(fontsFolder()))
        return false;
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {script(), QStringLiteral("make"), fontsFolder()});
    // waitForFinished also returns false when python3 could not be started or is still running
    // after 60 seconds; the other two conditions catch a crash and an error the script reports
    // through its exit code.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return false;
    }
    const QString symbol = qEnvironmentVariable("QUORVEL_SOURCE_DIR") + QStringLiteral("/tests/text/fixtures/SymbolTest.ttf");
    // QFile::copy does not overwrite and returns false if the target exists, which a fresh
    // temporary folder rules out.
    if (!QFile::copy(symbol, fontsFolder() + QStringLiteral("/SymbolTest.ttf")))
        return false;
    if (QFile::exists(NotoEmoji))
        QFile::link(NotoEmoji, fontsFolder() + QStringLiteral("/NotoColorEmoji.ttf"));
    QFile conf(fontDir()->filePath(QStringLiteral("fonts.conf")));
    if (!conf.open(QIODevice::WriteOnly))
        return false;
    // The two folders named here are the whole font set, so a font installed elsewhere on the
    // machine cannot stand in for a family the tests ask for. The alias settles what sans-serif
    // means, and the cache stays inside the temporary folder.
    conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                              "<fontconfig>\n  <dir>%1</dir>\n  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                              "  <cachedir>%2</cachedir>\n"
                              "  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>\n"
                              "</fontconfig>\n")
                   .arg(fontsFolder(), fontDir()->filePath(QStringLiteral("cache")))
                   .toUtf8());
    // Closing writes out what QFile still buffers, so fontconfig finds the whole file.
    conf.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(conf.fileName()));
    return true;
}

// What fontTools reads from the file: the count and, in code point order,
// each block's name and count.
struct Expected {
    // Stays -1 when the script fails, so the test's lower bound fails instead of an empty reading
    // being compared.
    int count = -1;
    QList<QPair<QString, int>> blocks;
};

// Runs the script in its "read" mode and parses its lines, "count N" and "block NAME N"; lines
// that start otherwise are skipped. A failure is logged and returns the initial Expected.
Expected readWithFontTools(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {script(), QStringLiteral("read"), file});
    Expected e;
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return e;
    }
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("count ")))
            e.count = line.mid(6).toInt();
        else if (line.startsWith(QLatin1String("block "))) {
            // A block name may hold spaces, so the number is split off at the last one. In "block
            // Basic Latin 95" that is position 17: the name is the 11 characters from position 6,
            // the count what follows position 17.
            const qsizetype space = line.lastIndexOf(u' ');
            e.blocks.append({line.mid(6, space - 6), line.mid(space + 1).toInt()});
        }
    }
    return e;
}

// Unicode's block names ("Latin-1 Supplement") and ICU's ("Latin 1
// Supplement") differ only in punctuation and case.
QString blockKey(const QString &name)
{
    // Both spellings of the example become "latin1supplement".
    return name.toLower().remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
}

// Owns the window through page; the other pointers are children of it, found by object name, and
// are valid only as long as this struct lives. The unique_ptr makes it movable but not copyable.
struct Page {
    std::unique_ptr<CharactersPage> page;
    CharacterGridBox *grid = nullptr;
    QListWidget *blocks = nullptr;
    QLabel *status = nullptr;
    QPushButton *insert = nullptr;
};

// Opens a new page at a fixed size, so no current cell or scroll position carries over from
// another test. The column count still depends on the cell size, so tests ask the grid for it
// rather than assume a number.
Page showPage(const QString &family)
{
    Page p;
    p.page = std::make_unique<CharactersPage>(family, FontStyle{});
    p.page->resize(640, 420);
    p.page->show();
    p.page->activateWindow();
    // Keyboard focus needs an active window, and the checks of the focus widget and of the focused
    // state rest on it. This only warns, so that a failure there can be traced back to its cause.
    if (!QTest::qWaitForWindowActive(p.page.get()))
        qWarning("the page did not become the active window");
    p.grid = p.page->findChild<CharacterGridBox *>(QStringLiteral("characterGrid"));
    p.blocks = p.page->findChild<QListWidget *>(QStringLiteral("blockList"));
    p.status = p.page->findChild<QLabel *>(QStringLiteral("characterStatus"));
    p.insert = p.page->findChild<QPushButton *>(QStringLiteral("insertButton"));
    return p;
}

// A code point above U+FFFF becomes a surrogate pair: 0x1F600 gives a string of length 2.
QString character(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

} // namespace

class TestCharacters : public QObject {
    Q_OBJECT

private slots:
    void readsWhatTheFaceMaps_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("file");
        // A lower bound on the script's count. Without it, two readers that both found next to
        // nothing would agree and pass.
        QTest::addColumn<int>("atLeast");
        QTest::newRow("Latin") << "DejaVu Sans" << "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" << 3000;
        QTest::newRow("ideographs") << "Quorvel Ideographs" << fontsFolder() + "/QuorvelIdeographs.ttf" << 20000;
        QTest::newRow("symbol") << "Quorvel Symbol Test" << fontsFolder() + "/SymbolTest.ttf" << 95;
        QTest::newRow("above U+FFFF") << "Quorvel Astral" << fontsFolder() + "/QuorvelAstral.ttf" << 400;
        if (QFile::exists(NotoEmoji))
            QTest::newRow("colour emoji") << "Noto Color Emoji" << NotoEmoji << 1000;
    }
    void readsWhatTheFaceMaps()
    {
        QFETCH(QString, family);
        QFETCH(QString, file);
        QFETCH(int, atLeast);
        // The page reads the face the family resolves to.
        const auto face = FontSystem::instance().resolve(FontSpec::sample(family, 20, 1, FontStyle{}));
        // Canonical paths resolve symbolic links. The emoji font is linked into the made folder
        // while the table names the file itself, and both must compare equal.
        QCOMPARE(QFileInfo(face.file).canonicalFilePath(), QFileInfo(file).canonicalFilePath());

        const Expected expected = readWithFontTools(file);
        QVERIFY(expected.count >= atLeast);
        const Page p = showPage(family);
        const FontCharacters &chars = p.page->characters();
        QCOMPARE(chars.count(), expected.count);
        // In code point order the characters of a block are neighbours, so a start index and a
        // count are enough to describe it.
        QVERIFY(std::is_sorted(chars.codes().begin(), chars.codes().end()));

        QStringList got, want;
        // The sum of the counts so far. After a first block of 95 characters the next must start
        // at index 95, so a gap or an overlap between blocks fails.
        int start = 0;
        for (const FontCharacters::Block &b : chars.blocks()) {
            got.append(QStringLiteral("%1 %2").arg(blockKey(b.name)).arg(b.count));
            // Each block's characters lie in its range, one after the other.
            QCOMPARE(b.start, start);
            // The codes are sorted, so testing the first and the last character of the block
            // covers those between them.
            QVERIFY(chars.at(b.start) >= b.first && chars.at(b.start + b.count - 1) <= b.last);
            // The address of b less that of the first block is the block's number. The lookup is
            // tried on the block's last character, where an error of one would give the next
            // block.
            QCOMPARE(chars.blockOfIndex(b.start + b.count - 1), int(&b - chars.blocks().data()));
            start += b.count;
        }
        for (const auto &[name, n] : expected.blocks)
            want.append(QStringLiteral("%1 %2").arg(blockKey(name)).arg(n));
        // The lists are compared in order, so a missing, extra or misplaced block fails as well as
        // a wrong count.
        QCOMPARE(got, want);

        // The list offers every block, with its count.
        QCOMPARE(p.blocks->count(), int(chars.blocks().size()));
        QCOMPARE(p.blocks->item(0)->text(),
                 QStringLiteral("%1 (%2)").arg(chars.blocks()[0].name, QLocale().toString(chars.blocks()[0].count)));
        // The grid holds them all.
        QCOMPARE(p.grid->characters().count(), chars.count());
        // The last row may be partly empty, so there may be more places than characters but not
        // fewer.
        QVERIFY(qint64(p.grid->rows()) * p.grid->columns() >= chars.count());
    }

    // A file that is not a font, or only the start of one, maps nothing and
    // stops nothing.
    void unreadableFilesMapNothing()
    {
        QTemporaryDir dir;
        QFile dejavu(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        QVERIFY(dejavu.open(QIODevice::ReadOnly));
        const QByteArray whole = dejavu.readAll();
        // The text is 1,800 bytes long, so its size alone does not give it away. The cut font
        // begins with a real font's first 200 bytes, so its signature is right and the data runs
        // out only further on.
        const QList<QPair<QString, QByteArray>> files = {
            {"empty.ttf", QByteArray()},
            {"text.ttf", QByteArray("not a font at all\n").repeated(100)},
            {"head-only.ttf", whole.left(200)},
        };
        for (const auto &[name, bytes] : files) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            f.close();
            QVERIFY2(FontCharacters::read(f.fileName(), 0).isEmpty(), qPrintable(name));
        }
        QVERIFY(FontCharacters::read(dir.filePath("missing.ttf"), 0).isEmpty());
        // The file holds a single face, number 0, so a good file with a face number it does not
        // have must read as empty too.
        QVERIFY(FontCharacters::read(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), 7).isEmpty());

        // A grid with nothing in it: no cell, no pick, no copy.
        CharacterGridBox grid;
        grid.resize(300, 200);
        grid.show();
        QSignalSpy picked(&grid, &CharacterGridBox::picked);
        // A known text on the clipboard makes any copy visible, even one of an empty string.
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        // With no characters there is no first or last index to move to, so current() has to stay
        // at -1 through all of these.
        for (const int key : {Qt::Key_Right, Qt::Key_End, Qt::Key_Return})
            QTest::keyClick(&grid, Qt::Key(key));
        QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(grid.current(), -1);
        QCOMPARE(picked.count(), 0);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
        QVERIFY(grid.grab().width() > 0);   // and it paints
    }

    void statusNamesTheCurrentCharacter()
    {
        QCOMPARE(FontCharacters::describe(0x0928), QStringLiteral("U+0928 DEVANAGARI LETTER NA"));
        const Page p = showPage(QStringLiteral("Quorvel Astral"));
        // A new page already has a current cell, the face's first character, named before any key
        // or click.
        QCOMPARE(p.status->text(), QStringLiteral("U+0020 SPACE"));
        p.grid->setCurrent(p.page->characters().indexOf(0x1F600));
        QCOMPARE(p.status->text(), QStringLiteral("U+1F600 GRINNING FACE"));
        p.grid->setCurrent(p.page->characters().indexOf(0x20000));
        // Unicode forms the names of these ideographs from a fixed prefix and the code point in
        // hex.
        QCOMPARE(p.status->text(), QStringLiteral("U+20000 CJK UNIFIED IDEOGRAPH-20000"));
    }

    void picks_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<uint>("code");
        // The double-click goes to another character than the current U+1F600, so picking the old
        // current cell instead of the one under the mouse fails.
        QTest::newRow("double-click") << "double-click" << 0x1F603u;
        QTest::newRow("Enter") << "Enter" << 0x1F600u;
        QTest::newRow("keypad Enter") << "keypad Enter" << 0x1F600u;
        QTest::newRow("Space") << "Space" << 0x1F600u;
        QTest::newRow("Insert") << "Insert" << 0x1F600u;
        QTest::newRow("accessible press") << "press" << 0x1F600u;
    }
    void picks()
    {
        QFETCH(QString, how);
        QFETCH(uint, code);
        const Page p = showPage(QStringLiteral("Quorvel Astral"));
        const FontCharacters &chars = p.page->characters();
        p.grid->setFocus();
        p.grid->setCurrent(chars.indexOf(0x1F600));
        // cellRect moves with the scroll position, and a simulated click must fall inside the
        // viewport to hit a cell, so the neighbourhood is scrolled into view first.
        p.grid->ensureVisible(p.grid->current());
        QSignalSpy picked(p.page.get(), &CharactersPage::picked);
        const int index = chars.indexOf(code);
        if (how == QLatin1String("double-click")) {
            QTest::mouseDClick(p.grid->viewport(), Qt::LeftButton, {}, p.grid->cellRect(index).center());
        } else if (how == QLatin1String("Enter")) {
            QTest::keyClick(p.grid, Qt::Key_Return);
        } else if (how == QLatin1String("keypad Enter")) {
            // A real keypad Enter carries this modifier, so a handler that accepts only unmodified
            // keys would miss it.
            QTest::keyClick(p.grid, Qt::Key_Enter, Qt::KeypadModifier);
        } else if (how == QLatin1String("Space")) {
            QTest::keyClick(p.grid, Qt::Key_Space);
        } else if (how == QLatin1String("Insert")) {
            QVERIFY(p.insert->isEnabled());
            QTest::mouseClick(p.insert, Qt::LeftButton);
        } else {
            // The press goes straight to the cell's interface, with no mouse or key involved. The
            // grid's accessible children are numbered like its characters, so the character index
            // serves as the child index.
            QAccessibleInterface *cell = QAccessible::queryAccessibleInterface(p.grid)->child(index);
            QVERIFY(cell && cell->actionInterface());
            cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
        // A double-click arrives as a series of presses and releases, which together may pick only
        // once.
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.at(0).at(0).toString(), character(code));
        QCOMPARE(p.grid->current(), index);
    }

    // Copying takes the current character and leaves the pick alone, hence the count of 0 at the
    // end. U+1D400 has to arrive as a whole surrogate pair, and the "A" after it shows that a
    // second copy replaces the first.
    void copies()
    {
        const Page p = showPage(QStringLiteral("Quorvel Astral"));
        QSignalSpy picked(p.page.get(), &CharactersPage::picked);
        p.grid->setFocus();
        p.grid->setCurrent(p.page->characters().indexOf(0x1D400));
        QTest::keyClick(p.grid, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), character(0x1D400));
        p.grid->setCurrent(p.page->characters().indexOf(U'A'));
        QTest::keyClick(p.grid, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("A"));
        QCOMPARE(picked.count(), 0);
    }

    void clickSelects()
    {
        const Page p = showPage(QStringLiteral("DejaVu Sans"));
        QSignalSpy picked(p.page.get(), &CharactersPage::picked);
        // The third cell of that row: index 18 with 16 columns. A mix-up of rows and columns would
        // select a different cell.
        const int index = p.grid->columns() + 2;   // second row
        QTest::mouseClick(p.grid->viewport(), Qt::LeftButton, {}, p.grid->cellRect(index).center());
        QCOMPARE(p.grid->current(), index);
        QCOMPARE(p.grid, QApplication::focusWidget());
        QCOMPARE(p.status->text(), FontCharacters::describe(p.page->characters().at(index)));
        QCOMPARE(picked.count(), 0);
        // Beyond the last cell of the last row there is nothing to pick.
        const int last = p.page->characters().count() - 1;
        p.grid->setCurrent(last);
        p.grid->ensureVisible(last);
        // A full last row has no empty place beside its last cell, so the check is skipped then.
        // With 16 columns and a last index of 99, 99 % 16 is 3, not 15, and the place to the right
        // is empty.
        if (last % p.grid->columns() != p.grid->columns() - 1) {
            const QPoint past = p.grid->cellRect(last).center() + QPoint(p.grid->cellSize().width(), 0);
            QCOMPARE(p.grid->indexAt(past), -1);
            QTest::mouseDClick(p.grid->viewport(), Qt::LeftButton, {}, past);
            QCOMPARE(picked.count(), 0);
        }
    }

    void keys_data()
    {
        QTest::addColumn<int>("from");    // a cell index, or -1 for the last
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("to");  // an expression of c (columns), p (page rows), l (last)
        QTest::newRow("Right") << 0 << int(Qt::Key_Right) << 0 << "1";
        QTest::newRow("Left at the first") << 0 << int(Qt::Key_Left) << 0 << "0";
        QTest::newRow("Right at the last") << -1 << int(Qt::Key_Right) << 0 << "l";
        // Left is plain index arithmetic, 100 - 1, whether or not cell 100 starts a row at the
        // column count of the day.
        QTest::newRow("Left into the row above") << 100 << int(Qt::Key_Left) << 0 << "99";
        QTest::newRow("Down") << 3 << int(Qt::Key_Down) << 0 << "c+3";
        QTest::newRow("Up at the top") << 3 << int(Qt::Key_Up) << 0 << "3";
        // A page moves by whole rows and keeps the column: with 16 columns and 10 rows in view,
        // cell 1 goes to 161.
        QTest::newRow("Page Down") << 1 << int(Qt::Key_PageDown) << 0 << "p*c+1";
        QTest::newRow("Page Down at the bottom") << -1 << int(Qt::Key_PageDown) << 0 << "l";
        QTest::newRow("End") << 1 << int(Qt::Key_End) << 0 << "c-1";
        // 100 % c is the column of cell 100. With 16 columns it is 4, so Home goes to 96, the
        // start of that row.
        QTest::newRow("Home") << 100 << int(Qt::Key_Home) << 0 << "100-100%c";
        QTest::newRow("Ctrl+End") << 0 << int(Qt::Key_End) << int(Qt::ControlModifier) << "l";
        QTest::newRow("Ctrl+Home") << -1 << int(Qt::Key_Home) << int(Qt::ControlModifier) << "0";
        // Left to the tabs around the grid.
        QTest::newRow("Ctrl+Page Down") << 1 << int(Qt::Key_PageDown) << int(Qt::ControlModifier) << "1";
        // Shift does not pass for a plain arrow: the current cell stays where it is.
        QTest::newRow("Shift+Down") << 1 << int(Qt::Key_Down) << int(Qt::ShiftModifier) << "1";
    }
    void keys()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, to);
        // This face has at least 20,000 characters, as readsWhatTheFaceMaps checks, so cell 100
        // and the cell a page further down both exist.
        const Page p = showPage(QStringLiteral("Quorvel Ideographs"));
        const int c = p.grid->columns(), rowsInView = p.grid->pageRows();
        const int last = p.page->characters().count() - 1;
        // The table relies on both. With three columns or fewer, cell 3 would not be in the top
        // row, and with one row in view Page Down would equal Down.
        QVERIFY(c > 3 && rowsInView > 1);
        const int start = from < 0 ? last : from;
        // The expressions of the table, as plain arithmetic.
        const QHash<QString, int> targets = {
            {"0", 0}, {"1", 1}, {"3", 3}, {"99", 99}, {"l", last}, {"c+3", c + 3}, {"p*c+1", rowsInView * c + 1},
            {"c-1", c - 1}, {"100-100%c", 100 - 100 % c},
        };
        // QHash::value gives 0 for an unknown key, so a mistyped expression in the table would
        // otherwise pass for cell 0.
        QVERIFY(targets.contains(to));
        p.grid->setFocus();
        p.grid->setCurrent(start);
        p.grid->ensureVisible(start);
        QTest::keyClick(p.grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(p.grid->current(), targets.value(to));
        // The current cell is in view, and named below the grid.
        QVERIFY(p.grid->viewport()->rect().contains(p.grid->cellRect(p.grid->current())));
        QCOMPARE(p.status->text(), FontCharacters::describe(p.page->characters().at(p.grid->current())));
    }

    void blockListJumps()
    {
        const Page p = showPage(QStringLiteral("DejaVu Sans"));
        const FontCharacters &chars = p.page->characters();
        const auto found = std::find_if(chars.blocks().begin(), chars.blocks().end(),
                                        [](const FontCharacters::Block &b) { return b.name == "Cyrillic"; });
        QVERIFY(found != chars.blocks().end());
        // The list has one row for each block in the same order, so the block's number is also its
        // row.
        const int row = int(found - chars.blocks().begin());
        QListWidgetItem *item = p.blocks->item(row);
        // The click below uses the item's rectangle in the list's viewport, which can be hit only
        // once the item is scrolled into view.
        p.blocks->scrollToItem(item);
        QTest::mouseClick(p.blocks->viewport(), Qt::LeftButton, {}, p.blocks->visualItemRect(item).center());
        QCOMPARE(p.grid->current(), found->start);
        QCOMPARE(chars.at(found->start), char32_t(0x0400));
        QCOMPARE(p.status->text(), QStringLiteral("U+0400 CYRILLIC CAPITAL LETTER IE WITH GRAVE"));
        // The block's first row at the top of the grid.
        QCOMPARE(p.grid->cellRect(found->start).top(), 0);
        // Shows that the grid scrolled: a block that starts in the very first row would have its
        // top at 0 without any jump.
        QVERIFY(p.grid->verticalScrollBar()->value() > 0);

        // Moving on in the grid moves the list along, to the block before.
        p.grid->setFocus();
        // From the first Cyrillic character Left steps to the last one of the block before, so the
        // list has to follow by one row.
        QTest::keyClick(p.grid, Qt::Key_Left);
        QCOMPARE(p.blocks->currentRow(), row - 1);
        QCOMPARE(p.grid->current(), found->start - 1);
        // The keyboard reaches the list and jumps from it too.
        p.blocks->setFocus();
        // Home selects the first row of the list, and the change of row alone takes the grid back
        // to its first cell, with no click or Enter.
        QTest::keyClick(p.blocks, Qt::Key_Home);
        QCOMPARE(p.grid->current(), 0);
        QCOMPARE(p.grid->verticalScrollBar()->value(), 0);
        // Enter there goes on into the grid, at the block's first character.
        QTest::keyClick(p.blocks, Qt::Key_Down);
        QTest::keyClick(p.blocks, Qt::Key_Right);   // moves nothing in a list
        QTest::keyClick(p.blocks, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), p.grid);
        QCOMPARE(p.grid->current(), chars.blocks()[1].start);
        // The key that did nothing in the list now moves by one cell, which shows that the grid
        // really receives the keys.
        QTest::keyClick(p.grid, Qt::Key_Right);
        QCOMPARE(p.grid->current(), chars.blocks()[1].start + 1);
    }

    void accessibleCells_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("Latin") << "DejaVu Sans" << 0x41u << "U+0041 LATIN CAPITAL LETTER A";
        QTest::newRow("ideograph") << "Quorvel Ideographs" << 0x9FA5u << "U+9FA5 CJK UNIFIED IDEOGRAPH-9FA5";
        QTest::newRow("above U+FFFF") << "Quorvel Astral" << 0x1F64Fu
                                      << "U+1F64F PERSON WITH FOLDED HANDS";
        // The code lies in the private use area, so a screen reader gets the bracketed label in
        // place of a character name.
        QTest::newRow("symbol") << "Quorvel Symbol Test" << 0xF041u << "U+F041 <private use area-F041>";
    }
    void accessibleCells()
    {
        QFETCH(QString, family);
        QFETCH(uint, code);
        QFETCH(QString, name);
        const Page p = showPage(family);
        const FontCharacters &chars = p.page->characters();
        const int index = chars.indexOf(code);
        QVERIFY(index >= 0);
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(p.grid);
        QVERIFY(grid);
        QCOMPARE(grid->role(), QAccessible::Table);
        QCOMPARE(grid->childCount(), chars.count());
        QAccessibleTableInterface *table = grid->tableInterface();
        QVERIFY(table);
        const int columns = table->columnCount();
        QCOMPARE(columns, p.grid->columns());
        // Rounded up to count a partly filled last row: 100 characters in 16 columns give (100 +
        // 15) / 16 = 7 rows.
        QCOMPARE(table->rowCount(), (chars.count() + columns - 1) / columns);
        // Row and column of the character: index 100 in 16 columns is row 6, column 4.
        // indexOfChild below has to lead back to the same index.
        QAccessibleInterface *cell = table->cellAt(index / columns, index % columns);
        QVERIFY(cell);
        QCOMPARE(cell->role(), QAccessible::Cell);
        QCOMPARE(cell->text(QAccessible::Name), name);
        QCOMPARE(grid->indexOfChild(cell), index);
        // Rows count from 0, so rowCount() is the first row past the end and has no cell.
        QVERIFY(!table->cellAt(table->rowCount(), 0));

        // Making the cell current selects it, and it has the focus while
        // the grid has.
        QVERIFY(!cell->state().selected);
        cell->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
        QCOMPARE(p.grid->current(), index);
        p.grid->setFocus();
        QVERIFY(cell->state().selected);
        QVERIFY(cell->state().focused);
        // A cell below the first view is on screen only if the focus action scrolled to it.
        QVERIFY(!cell->state().offscreen);
        // This compares pointers, so the grid has to give out the same interface object each time
        // it is asked for a cell, not a new one per query.
        QCOMPARE(grid->focusChild(), cell);
        QCOMPARE(table->selectedCells(), QList<QAccessibleInterface *>{cell});
        // Found at its place on the screen.
        QCOMPARE(grid->childAt(cell->rect().center().x(), cell->rect().center().y()), cell);
    }

    // Only the rows in view are drawn: a paint renders no more glyphs than
    // the cells it shows, at the top of the grid and at its end.
    void drawsOnlyWhatIsInView()
    {
        TextEngine &engine = FontSystem::instance().engine();
        // The engine is shared by the whole process. The guard takes the thread count before it is
        // changed below and puts it back on every way out, including the early return of a failed
        // check.
        const auto restoreThreads = qScopeGuard([&engine, was = TextEngineTestAccess::threads(engine)] {
            TextEngineTestAccess::setThreads(engine, was);
        });
        TextEngineTestAccess::setThreads(engine, 1);   // every glyph rendered where it is drawn, and counted
        const Page p = showPage(QStringLiteral("DejaVu Sans"));
        FontSpec font = p.grid->drawingFont();
        // Glyphs kept from an earlier draw at the same size would not be rendered again, and the
        // count would come out too low.
        font.size = 23;   // a size no other test draws
        p.grid->setCharacters(p.page->characters(), font);
        // The two extra rows allow for rows cut off at the top and bottom edges. With 16 columns
        // and 10 full rows the limit is 192 cells.
        const int inView = p.grid->columns() * (p.grid->pageRows() + 2);
        // The face must have over four views of characters, or rendering all of them would hardly
        // differ from rendering what is in view.
        QVERIFY(inView * 4 < p.page->characters().count());
        for (const int index : {0, p.page->characters().count() - 1}) {
            p.grid->scrollToTop(index);
            const int before = TextEngineTestAccess::rendersHere(engine);
            // repaint() paints before it returns, whereas update() would wait for the event loop,
            // so the difference of the two counts belongs to this paint.
            p.grid->viewport()->repaint();
            const int rendered = TextEngineTestAccess::rendersHere(engine) - before;
            // The lower bound shows that the paint did render glyphs, and leaves room for a last
            // row that is not full. With a limit of 192, the count must be from 49 to 192.
            QVERIFY2(rendered > inView / 4 && rendered <= inView, qPrintable(QString::number(rendered)));
        }
    }

    // Each cell shows its own character in the face: the made ideographs
    // cycle through four glyphs, a bar, two posts, a cross and a block.
    void drawsTheFace()
    {
        const Page p = showPage(QStringLiteral("Quorvel Ideographs"));
        p.grid->setCurrent(p.grid->columns() * 2);   // the highlight off the first row
        const QImage image = p.grid->viewport()->grab().toImage();
        // Counts the dark pixels of a cell, those with a grey value under 128. The rectangle is
        // drawn in by 2 pixels on each side to keep the cell's border out of the count.
        const auto ink = [&](int index) {
            const QRect r = p.grid->cellRect(index).adjusted(2, 2, -2, -2);
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    n += qGray(image.pixel(x, y)) < 128;
            return n;
        };
        const int bar = ink(0), posts = ink(1), cross = ink(2), block = ink(3);
        // The four shapes are told apart by their amount of ink relative to each other, so no
        // exact pixel count is fixed. With 40 dark pixels for the posts, the block needs more than
        // 80.
        QVERIFY2(bar > 0 && posts > bar && cross > 0 && block > 2 * posts,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(bar).arg(posts).arg(cross).arg(block)));
        // The cycle starts again at index 4, which must show the bar with exactly as much ink as
        // index 0.
        QCOMPARE(ink(4), bar);
        // A page down, drawn from what was rendered ahead while the event
        // loop ran; and far down the grid, after a jump.
        const auto blockInView = [&] {
            const QImage later = p.grid->viewport()->grab().toImage();
            // A point one cell height below the top edge, in the first column. It avoids the
            // topmost row, which may be cut off.
            const int top = p.grid->indexAt(QPoint(p.grid->gridLeft() + 1, p.grid->cellSize().height()));
            // Goes to the cell in the same group of four whose remainder is 3, a block: 162 - 2 +
            // 3 = 163, and 163 % 4 is 3.
            const int cell = top - top % 4 + 3;
            const QRect r = p.grid->cellRect(cell).adjusted(2, 2, -2, -2);
            // The highlight would change the ink of the current cell, and a cell not fully in view
            // cannot be counted. The -1 equals no ink count, so the comparison fails instead of
            // passing by chance.
            if (cell == p.grid->current() || !p.grid->viewport()->rect().contains(r))
                return -1;
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    n += qGray(later.pixel(x, y)) < 128;
            return n;
        };
        p.grid->setFocus();
        // Waits with the event loop running, which a plain sleep would not do, so that work queued
        // there gets its turn before the key.
        QTest::qWait(50);
        QTest::keyClick(p.grid, Qt::Key_PageDown);
        // Makes sure that the page moved; otherwise the next check would look at the rows already
        // seen.
        QVERIFY(p.grid->verticalScrollBar()->value() > 0);
        QCOMPARE(blockInView(), block);
        p.grid->scrollToTop(p.page->characters().count() - 200);
        QCOMPARE(blockInView(), block);
    }
};

int main(int argc, char **argv)
{
    // Has to come before the Application: fontconfig reads FONTCONFIG_FILE when it is first set
    // up, and a later change would not reach it. The script can run this early because
    // waitForFinished needs no event loop.
    if (!installFonts())
        return 1;
    Application app(argc, argv);
    TestCharacters t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_characters.moc"
