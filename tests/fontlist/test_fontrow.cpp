// One row of the font list without a window: its cells against fixed text
// extents, and the clip edges with a real canvas on an image.
#include "fontlist/FontRow.h"
#include "fontlist/SamplePane.h"
#include "support/RecordingCanvas.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

using Op = RecordingCanvas::Op;

namespace {

const FontSpec Sample = FontSpec::sample(QStringLiteral("DejaVu Serif"), 20, 204, FontStyle{false, true});

// The columns of an image that hold a pixel darker than mid grey.
QList<int> inkedColumns(const QImage &img)
{
    QList<int> columns;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (qGray(img.pixel(x, y)) < 128) {
                columns.append(x);
                break;
            }
    return columns;
}

} // namespace

class TestFontRow : public QObject {
    Q_OBJECT
private slots:
    // Cells in list coordinates: the name from the row's left edge to 2
    // short of the split, the sample from 2 past it to 2 short of the end of
    // the second section; a section narrower than the gaps gives an empty cell.
    void cells_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<int>("w0");
        QTest::addColumn<int>("w1");
        QTest::addColumn<QRect>("name");
        QTest::addColumn<QRect>("sample");
        QTest::newRow("first row") << QRect(0, 0, 650, 16) << 300 << 350
                                   << QRect(0, 0, 298, 16) << QRect(302, 0, 346, 16);
        QTest::newRow("lower row") << QRect(0, 48, 650, 20) << 300 << 350
                                   << QRect(0, 48, 298, 20) << QRect(302, 48, 346, 20);
        QTest::newRow("row wider than the sections") << QRect(0, 0, 900, 16) << 100 << 200
                                                     << QRect(0, 0, 98, 16) << QRect(102, 0, 196, 16);
        QTest::newRow("W0 of 3 keeps one column") << QRect(0, 0, 650, 16) << 3 << 350
                                                  << QRect(0, 0, 1, 16) << QRect(5, 0, 346, 16);
        QTest::newRow("W0 of 2 shows no name") << QRect(0, 0, 650, 16) << 2 << 350
                                               << QRect(0, 0, 0, 16) << QRect(4, 0, 346, 16);
        QTest::newRow("W0 of 0") << QRect(0, 0, 650, 16) << 0 << 350
                                 << QRect(0, 0, -2, 16) << QRect(2, 0, 346, 16);
        QTest::newRow("W1 of 5 keeps one column") << QRect(0, 0, 650, 16) << 300 << 5
                                                  << QRect(0, 0, 298, 16) << QRect(302, 0, 1, 16);
        QTest::newRow("W1 of 4 shows no sample") << QRect(0, 0, 650, 16) << 300 << 4
                                                 << QRect(0, 0, 298, 16) << QRect(302, 0, 0, 16);
        QTest::newRow("W1 of 0") << QRect(0, 0, 650, 16) << 300 << 0
                                 << QRect(0, 0, 298, 16) << QRect(302, 0, -4, 16);
    }
    void cells()
    {
        QFETCH(QRect, rect);
        QFETCH(int, w0);
        QFETCH(int, w1);
        QFETCH(QRect, name);
        QFETCH(QRect, sample);
        const FontRow row(rect, w0, w1);
        QCOMPARE(row.nameCell(), name);
        QCOMPARE(row.sampleCell(), sample);
        QCOMPARE(row.nameOrigin(), rect.topLeft());
        QCOMPARE(row.sampleOrigin(), QPoint(w0 + 2, rect.y()));

        // Drawn: the whole row filled, then the name in the interface font,
        // then the sample in the sample font, each clipped to its cell.
        RecordingCanvas canvas;
        row.draw(canvas, QStringLiteral("DejaVu Serif"), Sample, QStringLiteral("Quick"));
        QCOMPARE(canvas.ops.size(), 3);
        QCOMPARE(canvas.ops[0].kind, Op::Fill);
        QCOMPARE(canvas.ops[0].rect, rect);
        QCOMPARE(canvas.ops[1].rect, name);
        QCOMPARE(canvas.ops[1].text, QStringLiteral("DejaVu Serif"));
        QCOMPARE(canvas.ops[1].font, FontSpec::interfaceFont());
        QCOMPARE(canvas.ops[2].rect, sample);
        QCOMPARE(canvas.ops[2].at, row.sampleOrigin());
        QCOMPARE(canvas.ops[2].text, QStringLiteral("Quick"));
        QCOMPARE(canvas.ops[2].font, Sample);
    }

    // The row's height is the taller of "Aq" in the interface font and the
    // sample text in the sample font; an empty text is measured as "Aq", not
    // as the family's name it shows.
    void measure_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("sampleHeight");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("measured");
        QTest::newRow("sample taller") << "Quick" << 30 << 30 << "Quick";
        QTest::newRow("interface taller") << "Quick" << 9 << 13 << "Quick";
        QTest::newRow("empty text") << "" << 30 << 30 << "Aq";
    }
    void measure()
    {
        QFETCH(QString, text);
        QFETCH(int, sampleHeight);
        QFETCH(int, expected);
        QFETCH(QString, measured);
        RecordingCanvas canvas;
        QStringList sampleTexts;
        canvas.extent = [&](const FontSpec &f, const QString &t) {
            if (f.family == FontSpec::interfaceFont().family)
                return QSize(10, 13);
            sampleTexts << t;
            return QSize(10, sampleHeight);
        };
        canvas.font().color = Qt::red;
        QCOMPARE(FontRow::measure(canvas, Sample, text), expected);
        QCOMPARE(sampleTexts, QStringList{measured});
        // The sample font stays selected, in the canvas's own colour.
        QCOMPARE(canvas.font().family, Sample.family);
        QCOMPARE(canvas.font().color, QColor(Qt::red));
    }

    // With real fonts on an image: the name and a sample far longer than its
    // cell leave ink only inside their cells; sections narrower than the
    // gaps draw nothing at all.
    void clipEdges_data()
    {
        QTest::addColumn<int>("w0");
        QTest::addColumn<int>("w1");
        QTest::newRow("both cells") << 120 << 200;
        QTest::newRow("W0 and W1 narrower than the gaps") << 1 << 4;
        QTest::newRow("W0 of 0, a sample") << 0 << 150;
        QTest::newRow("a name, W1 of 3") << 120 << 3;
    }
    void clipEdges()
    {
        QFETCH(int, w0);
        QFETCH(int, w1);
        QImage img(500, 40, QImage::Format_RGB32);
        img.fill(Qt::gray);
        Canvas canvas(96);
        {
            QPainter painter(&img);
            canvas.begin(&painter, img.rect());
            FontRow(img.rect(), w0, w1).draw(canvas, QStringLiteral("DejaVu Sans Mono Long Name"),
                                             FontSpec::sample(QStringLiteral("DejaVu Sans"), 20, 1, {}),
                                             QString(40, QLatin1Char('W')));
            canvas.end();
        }
        QCOMPARE(QColor(img.pixel(img.width() - 1, 0)), QColor(Qt::white));
        const QList<int> ink = inkedColumns(img);
        const auto inside = [](int x, int from, int to) { return x >= from && x < to; };
        bool name = false, sample = false;
        for (int x : ink) {
            QVERIFY2(inside(x, 0, w0 - 2) || inside(x, w0 + 2, w0 + w1 - 2), qPrintable(QString::number(x)));
            name = name || inside(x, 0, w0 - 2);
            sample = sample || inside(x, w0 + 2, w0 + w1 - 2);
        }
        QCOMPARE(name, w0 > 10);
        QCOMPARE(sample, w1 > 10);
    }

    // The sample pane: the text, or the family's name while it is empty, at
    // the clip's corner; only the background with no current entry.
    void samplePane()
    {
        RecordingCanvas canvas;
        canvas.begin(nullptr, QRect(0, 0, 200, 60));
        SamplePane::paint(canvas, Sample, QString());
        SamplePane::paint(canvas, Sample, QStringLiteral("Quick"));
        SamplePane::paint(canvas, std::nullopt, QStringLiteral("Quick"));
        canvas.end();
        QCOMPARE(canvas.ops.size(), 5);
        QCOMPARE(canvas.ops[0].kind, Op::Fill);
        QCOMPARE(canvas.ops[0].rect, QRect(0, 0, 200, 60));
        QCOMPARE(canvas.ops[1].kind, Op::TextOut);
        QCOMPARE(canvas.ops[1].text, Sample.family);
        QCOMPARE(canvas.ops[1].font.size, 20);
        QCOMPARE(canvas.ops[3].text, QStringLiteral("Quick"));
        QCOMPARE(canvas.ops[3].at, QPoint(0, 0));
        QCOMPARE(canvas.ops[4].kind, Op::Fill);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestFontRow t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_fontrow.moc"
