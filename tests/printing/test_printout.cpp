/*
 * Checks the printed font list by running FontPrintout against a printer that records the drawing
 * operations. The tests build a Fixture, fill in the input and the sample heights they need, and
 * print; the recorded jobs, their pages and the operations on them are then compared with
 * positions worked out by hand. Text has fixed extents, so margins, rounding, row heights and page
 * breaks can be pinned to the pixel. The helpers ahead of the test class pick a page's operations
 * by kind and separate the rows from the header.
 */
#include "RecordingPrinter.h"
#include "printing/FontPrintout.h"
#include "fontlist/OwnScriptSample.h"

#include <QHash>
#include <QTest>

using Op = RecordingCanvas::Op;
using Page = RecordingPrinter::Page;

namespace {

// Fixed extents: every character 7 pixels wide; "Aq" as high as the font's
// family says (header 30, info 14, name column 12, samples per family).
constexpr int CharWidth = 7;
constexpr int HeaderH = 30, InfoH = 14, NameH = 12;

// Ties the printer, the printout's input and the table of sample heights together. The extent
// function set in the constructor keeps a pointer to this object, so a Fixture must stay where it
// was built: the printer of a copy would still read the heights of the original.
struct Fixture {
    explicit Fixture(int width = 805, int height = 1010) : printer(width, height)
    {
        printer.surface.extent = [this](const FontSpec &f, const QString &text) {
            // Looked up when text is measured, so a test may fill sampleHeights after building the
            // fixture. A family without an entry is 16 high. The three names below override the
            // table.
            int h = sampleHeights.value(f.family, 16);
            if (f.family == "Arial")
                h = HeaderH;
            else if (f.family == "Courier")
                h = InfoH;
            else if (f.family == "MS Sans Serif")
                h = NameH;
            return QSize(CharWidth * int(text.size()), h);
        };
        input.charsetCaption = "Default";
        input.sampleSize = 12;
        input.charset = 1;
    }

    // Returns a reference to the printer's own list, which lives as long as the fixture and grows
    // with further jobs.
    const QList<RecordingPrinter::Job> &print(int copies = 1)
    {
        FontPrintout(printer, input).print(copies);
        return printer.jobs;
    }

    RecordingPrinter printer;
    FontPrintout::Input input;
    QHash<QString, int> sampleHeights;
};

// Keeps the drawing order, so that the tests can address operations by index.
QList<Op> ofKind(const Page &page, Op::Kind kind)
{
    QList<Op> r;
    for (const Op &o : page)
        if (o.kind == kind)
            r.append(o);
    return r;
}

// The text cells of the rows on a page: what is drawn clipped below the
// page's rule, in list order (name, sample, name, sample, ...).
QList<Op> rowCells(const Page &page)
{
    QList<Op> cells = ofKind(page, Op::TextRect);
    // Page 1 opens with the Arial header and three info lines, later pages with a single Courier
    // line. The font of the first cell tells them apart, so the page must hold a text cell:
    // first() may not be called on an empty list.
    const int skip = ofKind(page, Op::TextRect).first().font.family == "Arial" ? 4 : 1;
    return cells.mid(skip);
}

QList<Op> rowLines(const Page &page)
{
    QList<Op> lines = ofKind(page, Op::Line);
    return lines.mid(1);   // the rule comes first
}

const QColor Blue(0, 0, 255);

} // namespace

// Qt Test runs a slot once for each row that its _data partner adds. Each run builds its own
// Fixture, so no recorded job carries over to the next.
class TestPrintout : public QObject {
    Q_OBJECT
private slots:
    // The margins decide where the header line goes.
    void margins_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("mx");
        QTest::addColumn<int>("my");
        // The margins are a tenth of the width and a twentieth of the height, with halves rounded
        // to the even number. Here 80.5 gives 80 and 50.5 gives 50; in the next row 81.5 gives 82
        // and 51.5 gives 52. Together the two rows rule out both rounding halves up and cutting
        // them off.
        QTest::newRow("W 805, H 1010") << 805 << 1010 << 80 << 50;
        QTest::newRow("W 815, H 1030") << 815 << 1030 << 82 << 52;
        QTest::newRow("W 4960, H 7016") << 4960 << 7016 << 496 << 351;
    }
    void margins()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, mx);
        QFETCH(int, my);
        Fixture f(width, height);
        const Page page = f.print().at(0).pages.at(0);
        const Op header = ofKind(page, Op::TextRect).at(0);
        QCOMPARE(header.rect, rectLTRB(mx, my, width - mx, my + HeaderH + 2));
        QCOMPARE(header.at, QPoint(mx, my));
        const Op number = ofKind(page, Op::TextOut).at(0);
        // The number ends at the right margin, so a single digit starts one character width before
        // it. In the first data row that is 805 - 80 - 7 = 718, with y at 1010 - 14 - 10 = 986.
        QCOMPARE(number.at, QPoint(width - mx - CharWidth, height - InfoH - 10));
    }

    // A face that lacks most of the sample prints its own line in grey;
    // the others print the sample in black. Over the faces' real coverage.
    void ownScriptSamples()
    {
        Fixture f;
        OwnScriptSample own;
        f.input.entries = {"DejaVu Sans", "Noto Sans Devanagari"};
        f.input.sampleText = "Hello";
        // Holds own by reference, so own has to outlive the call to print.
        f.input.ownSample = [&own](const QString &family, const QString &text) {
            return own.replacement(family, text);
        };
        const auto &jobs = f.print();
        QList<Op> samples;
        // The name cells are text cells too; the isSample mark picks out the second column.
        for (const Op &op : ofKind(jobs[0].pages[0], Op::TextRect))
            if (op.font.isSample)
                samples.append(op);
        QCOMPARE(samples.size(), 2);
        QCOMPARE(samples[0].text, QString("Hello"));
        QCOMPARE(samples[0].font.color, QColor(Qt::black));
        QCOMPARE(samples[1].text, own.replacement("Noto Sans Devanagari", "Hello"));
        // The expected line comes from the same call the printout uses, so without this check an
        // empty line on both sides would pass the comparison above.
        QVERIFY(!samples[1].text.isEmpty());
        QCOMPARE(samples[1].font.color, QColor(128, 128, 128));
    }

    // Follows one page from top to bottom. Size, charset and style are set away from the fixture's
    // defaults to show that they reach the sample's font, while the info lines and the name keep
    // fonts of their own.
    void firstPage()
    {
        Fixture f;   // W 805, H 1010: MX 80, MY 50, C 402
        f.input.entries = {"Alpha Family"};
        f.input.sampleSize = 20;
        f.input.charset = 204;
        f.input.style.bold = true;
        f.input.style.underline = true;
        f.input.charsetCaption = "Cyrillic";
        f.input.sampleText = "The sample";
        f.sampleHeights["Alpha Family"] = 25;
        const auto &jobs = f.print();
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs[0].title, QString("Quorvel - Printing Fonts"));
        QCOMPARE(jobs[0].pages.size(), 1);
        const Page &page = jobs[0].pages[0];

        const QList<Op> texts = ofKind(page, Op::TextRect);
        QCOMPARE(texts.size(), 6);
        const Op &header = texts[0];
        QCOMPARE(header.text, QString("Quorvel - 1 fonts"));
        QCOMPARE(header.font.family, QString("Arial"));
        QCOMPARE(header.font.size, 20);
        QCOMPARE(header.font.charset, std::uint8_t(1));
        QVERIFY(header.font.style.bold);
        QCOMPARE(header.font.color, Blue);

        const QStringList info = {"Charset: Cyrillic", "Size:    20", "Sample:  The sample"};
        // The lines start at 80, 94 and 108. They advance by the font's 14 pixels although a cell
        // is 16 high, so each cell reaches 2 pixels into what follows.
        for (int k = 0; k < 3; ++k) {
            const Op &line = texts[1 + k];
            const int y = 50 + HeaderH + k * InfoH;
            QCOMPARE(line.text, info[k]);
            QCOMPARE(line.rect, rectLTRB(80, y, 725, y + InfoH + 2));
            QCOMPARE(line.at, QPoint(80, y));
            QCOMPARE(line.font.family, QString("Courier"));
            QCOMPARE(line.font.size, 12);
            QCOMPARE(line.font.style, FontStyle());
            QCOMPARE(line.font.color, Blue);
        }

        const QList<Op> lines = ofKind(page, Op::Line);
        QCOMPARE(lines.size(), 2);
        // 50 + 30 + 42 + 5 = 127, which leaves 13 pixels between the rule and the first row.
        const int ruleY = 50 + HeaderH + 3 * InfoH + 5;
        QCOMPARE(lines[0].rect, QRect(QPoint(80, ruleY), QPoint(725, ruleY)));
        QCOMPARE(lines[0].pen, (Canvas::Pen{Blue, 3, Qt::SolidLine}));

        const int top = 50 + HeaderH + 3 * InfoH + 18;   // 140
        const Op &name = texts[4];
        QCOMPARE(name.text, QString("Alpha Family"));
        // The columns keep 5 pixels clear of the page's middle at 402: the name ends at 397 and
        // the sample starts at 407. Both cells take the row's height of 25, although the name font
        // is only 12 high.
        QCOMPARE(name.rect, rectLTRB(80, top, 402 - 5, top + 25 + 2));
        QCOMPARE(name.at, QPoint(80, top));
        QCOMPARE(name.font, (FontSpec{"MS Sans Serif", 12, 0, 1, {}, Qt::black}));

        const Op &sample = texts[5];
        QCOMPARE(sample.text, QString("The sample"));
        QCOMPARE(sample.rect, rectLTRB(402 + 5, top, 725, top + 25 + 2));
        QCOMPARE(sample.at, QPoint(407, top));
        FontStyle style;
        style.bold = style.underline = true;
        QCOMPARE(sample.font, (FontSpec{"Alpha Family", 20, 0, 204, style, Qt::black, true}));

        const int lineY = top + 28;   // round(25 x 1.1) = 28 (27.5, to even)
        QCOMPARE(lines[1].rect, QRect(QPoint(80, lineY), QPoint(725, lineY)));
        QCOMPARE(lines[1].pen, (Canvas::Pen{Qt::black, 1, Qt::DotLine}));

        const QList<Op> numbers = ofKind(page, Op::TextOut);
        QCOMPARE(numbers.size(), 1);
        QCOMPARE(numbers[0].text, QString("1"));
        QCOMPARE(numbers[0].at, QPoint(725 - CharWidth, 1010 - InfoH - 10));
        QCOMPARE(numbers[0].font.family, QString("Courier"));
        QCOMPARE(numbers[0].font.color, Blue);
    }

    // The row height is the taller of the two fonts; each row moves the
    // next one down by round(R x 1.1), then 3 below its line.
    void rowAdvance_data()
    {
        QTest::addColumn<int>("sampleHeight");
        QTest::addColumn<int>("lineOffset");
        // Halves go to the even number: 16.5 gives 16 and 27.5 gives 28, while 49.5 gives 50 and
        // 60.5 gives 60.
        QTest::newRow("R 15") << 15 << 16;
        QTest::newRow("R 25") << 25 << 28;
        QTest::newRow("R 45") << 45 << 50;
        QTest::newRow("R 55") << 55 << 60;
        QTest::newRow("R 100") << 100 << 110;
        // The sample is 8 high but the name is 12, so the row counts as 12, and 13.2 rounds to 13.
        QTest::newRow("name font taller: R 12") << 8 << 13;
    }
    void rowAdvance()
    {
        QFETCH(int, sampleHeight);
        QFETCH(int, lineOffset);
        Fixture f;
        f.input.entries = {"Row", "Row", "Row"};
        f.sampleHeights["Row"] = sampleHeight;
        const Page page = f.print().at(0).pages.at(0);
        const QList<Op> cells = rowCells(page);
        const QList<Op> lines = rowLines(page);
        QCOMPARE(cells.size(), 6);
        QCOMPARE(lines.size(), 3);
        int top = 140;
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(cells[2 * row].at.y(), top);
            QCOMPARE(cells[2 * row + 1].at.y(), top);
            QCOMPARE(lines[row].rect.top(), top + lineOffset);
            // With R 15 the tops are 140, 159 and 178, so an error in the advance would add up
            // from row to row.
            top += lineOffset + 3;
        }
    }

    // Page 1 of a row that does not fit below the info block carries only
    // the header, the info lines, the rule and its number.
    void rowThatDoesNotFitMovesToPage2()
    {
        Fixture f;   // the row area ends at H - H2 - 10 - MY = 936
        f.input.entries = {"Big"};
        // One pixel too high: 140 + 797 = 937. On page 2 the rows start at 82, where the same row
        // ends at 879 and fits.
        f.sampleHeights["Big"] = 936 - 140 + 1;
        const auto pages = f.print().at(0).pages;
        QCOMPARE(pages.size(), 2);

        const Page &first = pages[0];
        QCOMPARE(ofKind(first, Op::TextRect).size(), 4);
        QCOMPARE(ofKind(first, Op::Line).size(), 1);
        const QList<Op> firstNumber = ofKind(first, Op::TextOut);
        QCOMPARE(firstNumber.size(), 1);
        QCOMPARE(firstNumber[0].text, QString("1"));
        // A page that is followed by another carries its number one top margin higher than the
        // last page does: 936 here, 986 on page 2.
        QCOMPARE(firstNumber[0].at, QPoint(725 - CharWidth, 1010 - 50 - InfoH - 10));

        const Page &second = pages[1];
        const QList<Op> texts = ofKind(second, Op::TextRect);
        QCOMPARE(texts.size(), 3);
        QCOMPARE(texts[0].text, QString("Quorvel - 1 fonts"));
        // Later pages repeat the title in the small font and leave out the info lines, so their
        // rows start at 50 + 14 + 18 = 82.
        QCOMPARE(texts[0].font.family, QString("Courier"));
        QCOMPARE(texts[0].rect, rectLTRB(80, 50, 725, 50 + InfoH + 2));
        QCOMPARE(texts[1].text, QString("Big"));
        QCOMPARE(texts[1].at, QPoint(80, 50 + InfoH + 18));
        const QList<Op> lines = ofKind(second, Op::Line);
        QCOMPARE(lines[0].rect.top(), 50 + InfoH + 5);
        QCOMPARE(lines[0].pen, (Canvas::Pen{Blue, 3, Qt::SolidLine}));
        QCOMPARE(lines[1].pen, (Canvas::Pen{Qt::black, 1, Qt::DotLine}));
        const QList<Op> number = ofKind(second, Op::TextOut);
        QCOMPARE(number.size(), 1);
        QCOMPARE(number[0].text, QString("2"));
        QCOMPARE(number[0].at, QPoint(725 - CharWidth, 1010 - InfoH - 10));
    }

    void fitTest_data()
    {
        QTest::addColumn<int>("rowHeight");
        QTest::addColumn<int>("pages");
        // A bottom exactly on the limit still fits. What counts is the plain row height of 796,
        // not the advance of round(796 x 1.1) = 876.
        QTest::newRow("bottom on the limit") << 936 - 140 << 1;
        QTest::newRow("one pixel below") << 936 - 140 + 1 << 2;
    }
    void fitTest()
    {
        QFETCH(int, rowHeight);
        QFETCH(int, pages);
        Fixture f;
        f.input.entries = {"Row"};
        f.sampleHeights["Row"] = rowHeight;
        QCOMPARE(f.print().at(0).pages.size(), pages);
    }

    void pagesAndPageNumbers()
    {
        Fixture f;
        for (int i = 0; i < 20; ++i)
            f.input.entries << QString("Family %1").arg(i, 2, 10, QChar('0'));
        for (const QString &e : f.input.entries)
            f.sampleHeights[e] = 100;   // each row takes 113
        const auto pages = f.print().at(0).pages;

        // Page 1 rows start at 140, later pages at 82; a row fits while its
        // bottom stays at or above 936.
        const QList<int> rowsPerPage = {7, 7, 6};
        QCOMPARE(pages.size(), rowsPerPage.size());
        // Runs on across the pages, so a row lost or repeated at a break would shift the names
        // after it.
        int entry = 0;
        for (int p = 0; p < pages.size(); ++p) {
            const Page &page = pages[p];
            const QList<Op> cells = rowCells(page);
            QCOMPARE(cells.size(), 2 * rowsPerPage[p]);
            const int firstTop = p == 0 ? 140 : 50 + InfoH + 18;
            for (int r = 0; r < rowsPerPage[p]; ++r, ++entry) {
                QCOMPARE(cells[2 * r].text, f.input.entries[entry]);
                QCOMPARE(cells[2 * r].at.y(), firstTop + r * 113);
            }
            if (p > 0) {
                const Op header = ofKind(page, Op::TextRect).first();
                // The count is that of the whole list, not of the page.
                QCOMPARE(header.text, QString("Quorvel - 20 fonts"));
                QCOMPARE(header.font.family, QString("Courier"));
                QCOMPARE(ofKind(page, Op::Line).first().rect.top(), 50 + InfoH + 5);
            }
            const QList<Op> number = ofKind(page, Op::TextOut);
            QCOMPARE(number.size(), 1);
            QCOMPARE(number[0].text, QString::number(p + 1));
            const bool last = p == pages.size() - 1;
            QCOMPARE(number[0].at.y(), last ? 1010 - InfoH - 10 : 1010 - 50 - InfoH - 10);
        }
        QCOMPARE(entry, 20);
    }

    // Rows taller than a fresh page each get a page of their own, cut off
    // by the page, and the printout still ends.
    void rowsTallerThanAPage()
    {
        Fixture f;
        f.input.entries = {"Huge A", "Huge B"};
        // Neither 140 + 5000 nor 82 + 5000 stays within 936. Page 1 is therefore left without
        // rows, but the first row after a page break is drawn whatever its height; otherwise each
        // new page would only lead to another.
        f.sampleHeights["Huge A"] = f.sampleHeights["Huge B"] = 5000;
        const auto pages = f.print().at(0).pages;
        QCOMPARE(pages.size(), 3);
        QVERIFY(rowCells(pages[0]).isEmpty());
        QCOMPARE(rowCells(pages[1]).at(0).text, QString("Huge A"));
        QCOMPARE(rowCells(pages[2]).at(0).text, QString("Huge B"));
        QCOMPARE(rowCells(pages[2]).at(0).at.y(), 50 + InfoH + 18);
    }

    // An empty list still gives a page with title, info lines and rule. It is also the last page,
    // so its number stands in the lower place.
    void emptyList()
    {
        Fixture f;
        const auto &jobs = f.print();
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs[0].pages.size(), 1);
        const Page &page = jobs[0].pages[0];
        const QList<Op> texts = ofKind(page, Op::TextRect);
        QCOMPARE(texts.size(), 4);
        QCOMPARE(texts[0].text, QString("Quorvel - 0 fonts"));
        QCOMPARE(ofKind(page, Op::Line).size(), 1);
        const QList<Op> number = ofKind(page, Op::TextOut);
        QCOMPARE(number.size(), 1);
        QCOMPARE(number[0].text, QString("1"));
        QCOMPARE(number[0].at, QPoint(725 - CharWidth, 1010 - InfoH - 10));
    }

    void sampleText_data()
    {
        QTest::addColumn<QString>("sampleText");
        QTest::addColumn<QString>("infoLine");
        QTest::addColumn<QStringList>("samples");
        QTest::newRow("empty: each family's own name")
            << QString() << "Sample:  " << QStringList{"One", "Two"};
        QTest::newRow("text") << "Hello" << "Sample:  Hello" << QStringList{"Hello", "Hello"};
    }
    void sampleText()
    {
        QFETCH(QString, sampleText);
        QFETCH(QString, infoLine);
        QFETCH(QStringList, samples);
        Fixture f;
        f.input.entries = {"One", "Two"};
        f.input.sampleText = sampleText;
        const Page page = f.print().at(0).pages.at(0);
        // Index 3 is the last info line. It shows the text as entered, not the family names that
        // stand in for an empty one.
        QCOMPARE(ofKind(page, Op::TextRect).at(3).text, infoLine);
        const QList<Op> cells = rowCells(page);
        QCOMPARE(cells[1].text, samples[0]);
        QCOMPARE(cells[1].font.family, QString("One"));
        QCOMPARE(cells[3].text, samples[1]);
        QCOMPARE(cells[3].font.family, QString("Two"));
    }

    void copies_data()
    {
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("jobs");
        QTest::newRow("three") << 3 << 3;
        // With a count of zero or less no job is started, so the loop in the test has nothing to
        // go over and the job count is the whole check.
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("negative") << -2 << 0;
    }
    void copies()
    {
        QFETCH(int, copies);
        QFETCH(int, jobs);
        Fixture f;
        f.input.entries = {"A", "B"};
        // A ends at 640; B would start at 140 + 550 + 3 = 693 and end at 1193.
        f.sampleHeights["A"] = f.sampleHeights["B"] = 500;   // a break after A
        const auto &printed = f.print(copies);
        QCOMPARE(printed.size(), jobs);
        // Each copy is a complete job of its own, with page numbers that start again at 1.
        for (const auto &job : printed) {
            QCOMPARE(job.title, QString("Quorvel - Printing Fonts"));
            QCOMPARE(job.pages.size(), 2);
            QCOMPARE(ofKind(job.pages[0], Op::TextRect).size(), 6);   // full header first
            QCOMPARE(ofKind(job.pages[0], Op::TextOut).at(0).text, QString("1"));
            QCOMPARE(ofKind(job.pages[1], Op::TextOut).at(0).text, QString("2"));
        }
    }

    // Asked before every row with the page being printed; once it says no,
    // the job ends where it is, with no further row, no page number and no
    // further copy.
    void stopsWhenAsked()
    {
        Fixture f;
        f.input.entries = {"A", "B", "C"};
        f.sampleHeights["A"] = f.sampleHeights["B"] = f.sampleHeights["C"] = 500;   // a page each
        QList<int> asked;
        // The answers are yes, yes and no; print returns false when it was stopped.
        const bool done = FontPrintout(f.printer, f.input).print(3, [&](int page) {
            asked << page;
            return asked.size() < 3;
        });
        QVERIFY(!done);
        // The question comes before the page break: B is asked about with page 1 although it is
        // printed on page 2, and C with page 2. The third answer thus ends the job before page 3
        // begins.
        QCOMPARE(asked, (QList<int>{1, 1, 2}));
        const auto &jobs = f.printer.jobs;
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs[0].pages.size(), 2);
        const QList<Op> second = jobs[0].pages[1];
        QCOMPARE(rowCells(second).size(), 2);   // B alone
        QCOMPARE(rowCells(second).at(0).text, QString("B"));
        QVERIFY(ofKind(second, Op::TextOut).isEmpty());   // no page number
        // The same printer takes a new job after a stopped one. Since jobs is a reference, the new
        // job shows up in it below.
        QVERIFY(FontPrintout(f.printer, f.input).print(1, [](int) { return true; }));
        QCOMPARE(jobs.size(), 2);
        QCOMPARE(jobs[1].pages.size(), 3);
    }
};

// The main function made here sets up no GUI application, so the tests must not come to need one.
// The moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPrintout)
#include "test_printout.moc"
