// Geometry of the character grid and the magnifier against a canvas with
// fixed text extents, so every number is checked exactly.
#include "charmap/CellMetrics.h"
#include "charmap/CharGrid.h"
#include "charmap/Magnifier.h"
#include "support/RecordingCanvas.h"

#include <QApplication>
#include <QTest>

namespace {

// A scroll box whose positions clamp to 0..(range - visible), as a real one
// does, logging each scroll step and refresh.
struct FakeScrollBox {
    // The whole scrolled content. Together with visible it sets the range of positions, e.g. 418 -
    // 296 = 122 across.
    QSize box;
    QSize visible;
    QPoint pos;
    QStringList log;

    // The lambdas capture this, so the scroll box must outlive the callbacks and stay at its
    // address. They read box and pos at each call, so a size changed between two calls counts from
    // the next one.
    Magnifier::ScrollBox callbacks()
    {
        // The initialisers are positional: box size, the two positions, the two scroll steps, then
        // the refresh.
        return {
            [this] { return box; },
            [this] { return pos.x(); },
            [this] { return pos.y(); },
            [this](int v) { pos.setX(std::clamp(v, 0, std::max(0, box.width() - visible.width())));
                            // The log holds the position reached, not the one asked for: a request
                            // for 131 in a range of 122 logs h=122.
                            log << QStringLiteral("h=%1").arg(pos.x()); },
            [this](int v) { pos.setY(std::clamp(v, 0, std::max(0, box.height() - visible.height())));
                            log << QStringLiteral("v=%1").arg(pos.y()); },
            [this] { log << QStringLiteral("refresh"); },
        };
    }
};

} // namespace

class TestCharMapGeometry : public QObject {
    Q_OBJECT
private slots:
    // A cell is 3 pixels larger each way than the largest extents, and the box holds 32 columns
    // and 7 rows plus 2 pixels. For 10 x 16 that gives 13 x 19, then 32 * 13 + 2 = 418 and 7 * 19
    // + 2 = 135.
    void cellSize_data()
    {
        QTest::addColumn<int>("wideCode");
        QTest::addColumn<int>("wideWidth");
        QTest::addColumn<int>("tallCode");
        QTest::addColumn<int>("tallHeight");
        QTest::addColumn<QSize>("cell");
        QTest::addColumn<QSize>("box");

        QTest::newRow("largest 10 x 16") << int('W') << 10 << int('g') << 16 << QSize(13, 19) << QSize(418, 135);
        // Codes below the grid still size it.
        QTest::newRow("wide control code 5") << 5 << 20 << int('g') << 16 << QSize(23, 19) << QSize(738, 135);
        QTest::newRow("tall code 0") << int('W') << 10 << 0 << 30 << QSize(13, 33) << QSize(418, 233);
        // The top code is measured too, and one code may set both maxima: 11 + 3 = 14 and 17 + 3 =
        // 20.
        QTest::newRow("code 255 counts") << 255 << 11 << 255 << 17 << QSize(14, 20) << QSize(450, 142);
    }

    void cellSize()
    {
        QFETCH(int, wideCode);
        QFETCH(int, wideWidth);
        QFETCH(int, tallCode);
        QFETCH(int, tallHeight);
        QFETCH(QSize, cell);
        QFETCH(QSize, box);

        RecordingCanvas canvas;
        // The strings come from the canvas's own conversion, so that extent below can tell the two
        // codes by their text.
        const QString wide = canvas.oneCharString(wideCode);
        const QString tall = canvas.oneCharString(tallCode);
        // Any other character is 4 x 9, so the maxima may come from two characters: W at 10 x 9
        // and g at 4 x 16 must measure as 10 x 16.
        canvas.extent = [&](const FontSpec &, const QString &t) {
            return QSize(t == wide ? wideWidth : 4, t == tall ? tallHeight : 9);
        };
        QCOMPARE(CellMetrics::measure(canvas), cell);
        QCOMPARE(CharGrid(cell).boxSize(), box);
    }

    // The extents are those of the font on the canvas when measuring.
    void cellSizeFollowsTheCanvasFont()
    {
        RecordingCanvas canvas;
        canvas.extent = [](const FontSpec &f, const QString &) {
            return f.style.bold ? QSize(12, 16) : QSize(10, 16);
        };
        CharGrid::setFont(canvas, QStringLiteral("DejaVu Sans"), 12, 204, FontStyle{});
        QCOMPARE(CellMetrics::measure(canvas), QSize(13, 19));
        CharGrid::setFont(canvas, QStringLiteral("DejaVu Sans"), 12, 204, FontStyle{true});
        // Only the style changed since the last measurement, so a size kept from the regular font
        // would show here as 13 instead of 12 + 3 = 15.
        QCOMPARE(CellMetrics::measure(canvas), QSize(15, 19));
        QCOMPARE(canvas.font().family, QStringLiteral("DejaVu Sans"));
        QCOMPARE(canvas.font().charset, std::uint8_t(204));
        QCOMPARE(canvas.font().color, QColor(Qt::black));
    }

    void paintSteps()
    {
        RecordingCanvas canvas;
        const CharGrid grid(QSize(13, 19));
        grid.drawCharacters(canvas);
        grid.drawHorizontalLines(canvas);
        grid.drawVerticalLines(canvas);

        const auto texts = canvas.textOps();
        // One text for each code from 32 to 255, 7 rows of 32, drawn in code order so that a
        // code's index is code - 32.
        QCOMPARE(texts.size(), 224);
        QCOMPARE(texts.first().text, QStringLiteral(" "));
        QCOMPARE(texts.first().at, QPoint(2, 0));
        QCOMPARE(texts.at(65 - 32).text, QStringLiteral("A"));
        // Index 33 is row 1, column 1. Text starts 2 pixels right of the cell's left edge and at
        // its top: 13 + 2 = 15 and 19.
        QCOMPARE(texts.at(65 - 32).at, QPoint(15, 19));
        QCOMPARE(texts.at(31).at, QPoint(31 * 13 + 2, 0));        // code 63, end of row 0
        QCOMPARE(texts.at(32).at, QPoint(2, 19));                 // code 64 starts row 1
        QCOMPARE(texts.last().text, QStringLiteral("\u00FF"));
        QCOMPARE(texts.last().at, QPoint(31 * 13 + 2, 6 * 19));

        // The lines come after every character, horizontal ones first.
        const auto lines = canvas.lineOps();
        // Both outer edges are drawn, so 7 rows take 8 lines and 32 columns take 33.
        QCOMPARE(lines.size(), 8 + 33);
        for (int i = 0; i < 224; ++i)
            QCOMPARE(canvas.ops.at(i).kind, RecordingCanvas::Op::TextOut);
        // The rectangle only carries the two end points of a line. Lines end at 32 * 13 = 416 and
        // 7 * 19 = 133, short of the box's 418 x 135.
        for (int i = 0; i < 8; ++i)
            QCOMPARE(lines.at(i).rect, QRect(QPoint(0, i * 19), QPoint(416, i * 19)));
        for (int i = 0; i < 33; ++i)
            QCOMPARE(lines.at(8 + i).rect, QRect(QPoint(i * 13, 0), QPoint(i * 13, 133)));
    }

    // Cells 13 x 19 (box 418 x 135), magnifier 40 x 52, the scroll box at
    // (0, 150), 300 x 103 outside, arrows of 16 pixels: usable 284 x 87.
    // Its viewport is taken as 296 x 99 (a 2-pixel border each side), so the
    // positions reach 418 - 296 = 122 and 135 - 99 = 36.
    void magnifier_data()
    {
        QTest::addColumn<QPoint>("scrollBefore");
        // In box coordinates, so the scroll position is already part of it. It may lie outside the
        // box, as in a drag that has left the map.
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QPoint>("scrollAfter");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<int>("code");
        // The expected values fit the cell's centre rounded half to even, less half the panel.
        // Column 0 has its centre at 6.5, taken as 6, and 6 - 20 = -14; column 1 has it at 19.5,
        // taken as 20, which gives 0. A change of rounding moves some columns and not others.
        QTest::addColumn<QPoint>("panelAt");

        const QStringList none;
        QTest::newRow("press on A") << QPoint(0, 0) << QPoint(20, 25) << QPoint(0, 0) << none
                                    << QPoint(1, 1) << 65 << QPoint(0, 152);
        // 300 lies past the usable width of 284, so the box scrolls by the excess, 16. The cell
        // comes from the unscrolled point: 300 / 13 is column 23.
        QTest::newRow("drag right to 300") << QPoint(0, 0) << QPoint(300, 25) << QPoint(16, 0)
                                           << QStringList{"h=16", "refresh"}
                                           << QPoint(23, 1) << 32 + 32 + 23 << QPoint(270, 152);
        // -5 clamps to 0, which lies left of position 16, so the box scrolls back to 0. The panel
        // may stick out at the left.
        QTest::newRow("drag back to -5") << QPoint(16, 0) << QPoint(-5, 25) << QPoint(0, 0)
                                         << QStringList{"h=0", "refresh"}
                                         << QPoint(0, 1) << 64 << QPoint(-14, 152);
        // x clamps to 418 - 3 = 415, which keeps it in column 31, where 416 / 13 would give 32.
        // The scroll asks for 415 - 284 = 131 and the range stops it at 122.
        QTest::newRow("last vertical line") << QPoint(0, 0) << QPoint(416, 0) << QPoint(122, 0)
                                            << QStringList{"h=122", "refresh"}
                                            << QPoint(31, 0) << 63 << QPoint(268, 134);
        QTest::newRow("margin beyond") << QPoint(0, 0) << QPoint(417, 0) << QPoint(122, 0)
                                       << QStringList{"h=122", "refresh"}
                                       << QPoint(31, 0) << 63 << QPoint(268, 134);
        QTest::newRow("far past the right end") << QPoint(0, 0) << QPoint(5000, 0) << QPoint(122, 0)
                                                << QStringList{"h=122", "refresh"}
                                                << QPoint(31, 0) << 63 << QPoint(268, 134);
        // Down: y clamps to 132, 132 > 0 + 87 scrolls to 45, but the range
        // ends at 135 - 99 = 36.
        QTest::newRow("below the grid") << QPoint(0, 0) << QPoint(20, 500) << QPoint(0, 36)
                                        << QStringList{"v=36", "refresh"}
                                        << QPoint(1, 6) << 32 + 6 * 32 + 1 << QPoint(0, 212);
        QTest::newRow("above, scrolled down") << QPoint(0, 36) << QPoint(20, -40) << QPoint(0, 0)
                                              << QStringList{"v=0", "refresh"}
                                              << QPoint(1, 0) << 33 << QPoint(0, 134);
        // The horizontal step and its refresh are complete before the vertical step starts.
        QTest::newRow("both ways") << QPoint(0, 0) << QPoint(9000, 9000) << QPoint(122, 36)
                                   << QStringList{"h=122", "refresh", "v=36", "refresh"}
                                   << QPoint(31, 6) << 255 << QPoint(268, 212);
    }

    void magnifier()
    {
        QFETCH(QPoint, scrollBefore);
        QFETCH(QPoint, pointer);
        QFETCH(QPoint, scrollAfter);
        QFETCH(QStringList, steps);
        QFETCH(QPoint, cell);
        QFETCH(int, code);
        QFETCH(QPoint, panelAt);

        const CharGrid grid(QSize(13, 19));
        FakeScrollBox scroll{grid.boxSize(), QSize(296, 99), scrollBefore, {}};
        const QSize usable(300 - 16, 103 - 16);

        // Returns the pointer clamped to the box, still in box coordinates, so it can go straight
        // to cellAt.
        const QPoint at = Magnifier::followPointer(pointer, usable, scroll.callbacks());
        QCOMPARE(scroll.pos, scrollAfter);
        QCOMPARE(scroll.log, steps);
        const QPoint c = grid.cellAt(at);
        QCOMPARE(c, cell);
        // codeAt takes the row first, so y comes before x.
        QCOMPARE(CharGrid::codeAt(c.y(), c.x()), code);
        // The pick, which does not scroll, finds the same cell.
        QCOMPARE(grid.cellAt(CharGrid::clampToBox(pointer, grid.boxSize())), cell);

        // The position is read after followPointer has scrolled; the one from before would put the
        // panel off by the scrolled distance.
        const QRect panel = Magnifier::panelRect(c, grid.cell(), QSize(40, 52), QPoint(0, 150), scroll.pos);
        QCOMPARE(panel, QRect(panelAt, QSize(40, 52)));
    }

    // Each scroll step is refreshed before the next reads the position, so
    // a refresh that resizes the box is seen by the clamp that follows.
    void autoScrollReadsTheBoxAfterEachRefresh()
    {
        FakeScrollBox scroll{QSize(418, 135), QSize(296, 99), QPoint(50, 0), {}};
        Magnifier::ScrollBox box = scroll.callbacks();
        box.refreshAfterScroll = [&] { scroll.box = QSize(200, 135); scroll.log << "refresh"; };
        // -1 clamps to 0, left of position 50, so the box scrolls and the refresh narrows it to
        // 200. y = 10 is in view, so no vertical step is logged.
        const QPoint at = Magnifier::followPointer(QPoint(-1, 10), QSize(284, 87), box);
        QCOMPARE(at, QPoint(0, 10));
        QCOMPARE(scroll.log, (QStringList{"h=0", "refresh"}));
        // The clamp now works with the narrowed box: 200 - 3 = 197. With the old width it would be
        // 415.
        const QPoint far = Magnifier::followPointer(QPoint(1000, 10), QSize(284, 87), box);
        QCOMPARE(far, QPoint(197, 10));
    }

    void magnifierFont()
    {
        const FontSpec f = FontSpec::sample(QStringLiteral("Liberation Serif"), 200, 204, FontStyle{false, true});
        QCOMPARE(f.family, QStringLiteral("Liberation Serif"));
        QCOMPARE(f.size, 200);
        QCOMPARE(f.pixelHeight, 0);
        QCOMPARE(f.charset, std::uint8_t(204));
        // The first member is bold, so this style must arrive with bold off and the second flag
        // on.
        QCOMPARE(f.style, (FontStyle{false, true}));
        QCOMPARE(f.color, QColor(Qt::black));
    }

    // A byte with no character (a lead byte of a double-byte code page) is
    // measured and drawn as the missing glyph but picks nothing.
    void pickText_data()
    {
        QTest::addColumn<int>("charset");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Default A") << 1 << 65 << "A";
        QTest::newRow("Default space") << 1 << 32 << " ";
        QTest::newRow("Cyrillic 0xC0") << 204 << 0xC0 << QStringLiteral("\u0410");
        // A null QString compares equal to an empty one, so this row accepts either as no pick.
        QTest::newRow("ANSI unassigned 0x81") << 0 << 0x81 << QString();
        QTest::newRow("Shift-JIS lead byte") << 128 << 0x82 << QString();
        QTest::newRow("Shift-JIS katakana") << 128 << 0xB1 << QStringLiteral("\uFF71");
    }

    void pickText()
    {
        QFETCH(int, charset);
        QFETCH(int, code);
        QFETCH(QString, expected);
        RecordingCanvas canvas;
        canvas.font().charset = std::uint8_t(charset);
        QCOMPARE(CharGrid::pickText(canvas, code), expected);
        // Even where the pick is empty, the string for drawing has one character, so the cell has
        // something to measure and draw.
        QCOMPARE(canvas.oneCharString(code).size(), 1);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestCharMapGeometry t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_charmap_geometry.moc"
