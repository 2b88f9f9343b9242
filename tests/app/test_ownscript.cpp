// A face that lacks most of the sample text shows a line of its own script,
// greyed, in the list, the sample pane and the printout; a face that has the
// text is drawn as before. Real faces of the test font set, and copies of
// installed Noto files opened for the run.
#include "support/MainFormFixture.h"
#include "support/TestSupport.h"

#include "app/FontList.h"
#include "fontlist/OwnScriptSample.h"
#include "fontlist/ScriptSamples.h"
#include "platform/Application.h"
#include "platform/OwnerDrawListBox.h"
#include "platform/PaintBox.h"
#include "text/CoverageIndex.h"
#include "text/FontSystem.h"

#include <QAction>
#include <QFile>
#include <QAbstractItemModel>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Devanagari = QStringLiteral("Noto Sans Devanagari");
const QString Cjk = QStringLiteral("Droid Sans Fallback");
const QString Latin = QStringLiteral("DejaVu Sans");

QString line(const char16_t *script)
{
    for (const ScriptSample &s : ScriptSamples::all())
        if (QStringView(s.script) == QStringView(script))
            return s.sample().toString();
    return QStringLiteral("<no such script>");
}

// A copy of an installed Noto file in a folder of the test's own: the test
// font set accepts only one face of the Noto folder.
QString notoCopy(const QString &file)
{
    static QTemporaryDir dir;
    const QString copy = dir.path() + '/' + file;
    if (!QFile::exists(copy))
        QFile::copy(QStringLiteral("/usr/share/fonts/truetype/noto/") + file, copy);
    return copy;
}

QString openedFamily(const QString &file)
{
    const QStringList families = FontSystem::instance().openFontFile(notoCopy(file));
    return families.isEmpty() ? QString() : families.first();
}

// A row's sample cell as the list draws it.
QImage sampleCell(MainFormFixture &f, int row)
{
    f->AllFontsBox->setTopIndex(row);
    f->AllFontsBox->repaintNow();
    const QImage all = f->AllFontsBox->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int left = f->HeaderControl->sectionSize(0) + 2;
    const QRect rect = f->AllFontsBox->visualRect(f->AllFontsBox->model()->index(row, 0));
    return all.copy(left, rect.y(), f->HeaderControl->sectionSize(1) - 4, rect.height());
}

QSet<QRgb> colours(const QImage &img)
{
    QSet<QRgb> set;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            set.insert(img.pixel(x, y) & 0xffffff);
    return set;
}

} // namespace

class TestOwnScript : public QObject {
    Q_OBJECT
private slots:
    // What each kind of face shows in place of a text, over the faces'
    // real character sets.
    void replacement_data()
    {
        QTest::addColumn<QString>("family");   // "file:" a Noto file opened for the run
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString none;
        QTest::newRow("Devanagari face, Latin text") << Devanagari << "Hello" << line(u"Devanagari");
        QTest::newRow("Devanagari face, its own name") << Devanagari << Devanagari << line(u"Devanagari");
        QTest::newRow("Devanagari face, Devanagari text") << Devanagari << QStringLiteral("नमस्ते") << none;
        QTest::newRow("CJK face: ideographs before kana and hangul") << Cjk << "Hello" << line(u"CJK Ideographs");
        QTest::newRow("Latin face keeps Latin text") << Latin << "Hello" << none;
        QTest::newRow("Latin face, Devanagari text: Latin first") << Latin << QStringLiteral("नमस्ते") << line(u"Latin");
        QTest::newRow("half the characters mapped keeps the text") << Latin << QStringLiteral("ab नम") << none;
        QTest::newRow("fewer than half replaces it") << Latin << QStringLiteral("a नमस") << line(u"Latin");
        QTest::newRow("repeats count once") << Latin << QStringLiteral("aaaaaa नम") << line(u"Latin");
        QTest::newRow("white space only keeps it") << Devanagari << "  \t " << none;
        QTest::newRow("no such family") << "No Such Family Anywhere" << "Hello" << none;
        QTest::newRow("Thai face") << "file:NotoSansThai-Regular.ttf" << "Hello" << line(u"Thai");
        QTest::newRow("Armenian face") << "file:NotoSansArmenian-Regular.ttf" << "Hello" << line(u"Armenian");
        QTest::newRow("Ogham face: first letters") << "file:NotoSansOgham-Regular.ttf" << "Hello" << line(u"Ogham");
        // No script's letters: its first mapped characters, those that draw
        // something, in code point order.
        QTest::newRow("symbol face") << "file:NotoSansSymbols2-Regular.ttf" << "Hello"
                                     << QStringLiteral("#*0123456789•⃢⃣↯");
    }
    void replacement()
    {
        QFETCH(QString, family);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        if (family.startsWith("file:")) {
            family = openedFamily(family.mid(5));
            QVERIFY(!family.isEmpty());
        }
        OwnScriptSample own;
        QCOMPARE(own.replacement(family, text), shown);
        // Asked again, from what was kept.
        QCOMPARE(own.replacement(family, text), shown);
        own.setEnabled(false);
        QCOMPARE(own.replacement(family, text), QString());
    }

    // A decision follows its text: the same family asked about another text
    // is decided afresh.
    void decisionFollowsText()
    {
        OwnScriptSample own;
        QCOMPARE(own.replacement(Latin, QStringLiteral("नमस्ते")), line(u"Latin"));
        QCOMPARE(own.replacement(Latin, QStringLiteral("Hello")), QString());
        QCOMPARE(own.replacement(Latin, QStringLiteral("नमस्ते")), line(u"Latin"));
        // A huge text is decided without a hang.
        QCOMPARE(own.replacement(Devanagari, QString(2'000'000, u'x')), line(u"Devanagari"));
    }

    // Every line of the table is one a face of its script draws: Noto's
    // face for the script maps every character of it.
    void tableLinesAreDrawable_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("script");
        QTest::newRow("Devanagari") << "NotoSansDevanagari-Regular.ttf" << "Devanagari";
        QTest::newRow("Bengali") << "NotoSansBengali-Regular.ttf" << "Bengali";
        QTest::newRow("Tamil") << "NotoSansTamil-Regular.ttf" << "Tamil";
        QTest::newRow("Georgian") << "NotoSansGeorgian-Regular.ttf" << "Georgian";
        QTest::newRow("Hebrew") << "NotoSansHebrew-Regular.ttf" << "Hebrew";
        QTest::newRow("Arabic") << "NotoSansArabic-Regular.ttf" << "Arabic";
        QTest::newRow("Ethiopic") << "NotoSansEthiopic-Regular.ttf" << "Ethiopic";
        QTest::newRow("Tifinagh") << "NotoSansTifinagh-Regular.ttf" << "Tifinagh";
    }
    void tableLinesAreDrawable()
    {
        QFETCH(QString, file);
        QFETCH(QString, script);
        const QString family = openedFamily(file);
        QVERIFY(!family.isEmpty());
        OwnScriptSample own;
        QCOMPARE(own.replacement(family, QStringLiteral("Hello")),
                 line(reinterpret_cast<const char16_t *>(script.utf16())));
    }

    // The list's row of a face without Latin draws glyphs of its script in
    // the disabled text colour, not missing-glyph boxes in the text colour;
    // a Latin face's row is drawn pixel for pixel as without the toggle.
    void listRows()
    {
        MainFormFixture f;
        f->resize(900, 600);
        f->SampleTextEdit->setText(QStringLiteral("Hello"));
        QCoreApplication::processEvents();
        const QStringList items = f->AllFontsBox->items();
        const int devanagari = int(items.indexOf(Devanagari)), cjk = int(items.indexOf(Cjk)),
                  latin = int(items.indexOf(Latin));
        QVERIFY(devanagari >= 0 && cjk >= 0 && latin >= 0);
        f->AllFontsBox->setItemIndex(latin == 0 ? 1 : 0);   // the caret row is not drawn highlighted below
        const QRgb disabled = OwnScriptSample::screenColour().rgb() & 0xffffff;
        QVERIFY(f->OwnScriptItem->isChecked());

        const QImage ownDevanagari = sampleCell(f, devanagari), ownCjk = sampleCell(f, cjk),
                     ownLatin = sampleCell(f, latin);
        f->OwnScriptItem->trigger();
        QVERIFY(!f->OwnScriptItem->isChecked());
        const QImage boxesDevanagari = sampleCell(f, devanagari), boxesCjk = sampleCell(f, cjk),
                     plainLatin = sampleCell(f, latin);

        QCOMPARE(ownLatin, plainLatin);
        for (const auto &[own, boxes] : {std::pair(ownDevanagari, boxesDevanagari), std::pair(ownCjk, boxesCjk)}) {
            QVERIFY(own != boxes);
            QVERIFY(colours(own).contains(disabled));
            QVERIFY(!colours(boxes).contains(disabled));
            QVERIFY(colours(own).size() > 2);   // ink, not an empty cell
        }

        // Back on, the rows show their own lines again.
        f->OwnScriptItem->trigger();
        QCOMPARE(sampleCell(f, devanagari), ownDevanagari);
    }

    // The sample pane shows the current face's own line, greyed, and a
    // screen reader reads that line.
    void samplePane()
    {
        MainFormFixture f;
        f->SampleTextEdit->setText(QStringLiteral("Hello"));
        f->AllFontsBox->setItemIndex(int(f->AllFontsBox->items().indexOf(Devanagari)));
        f->AllFontsBoxClick();
        QCoreApplication::processEvents();
        QCOMPARE(f->FontPaintBox->accessibleName(), line(u"Devanagari"));
        const QImage own = f->FontPaintBox->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(colours(own).contains(OwnScriptSample::screenColour().rgb() & 0xffffff));

        f->OwnScriptItem->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(f->FontPaintBox->accessibleName(), QStringLiteral("Hello"));
        const QImage boxes = f->FontPaintBox->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(own != boxes);
    }
};

QTEST_MAIN(TestOwnScript)
#include "test_ownscript.moc"
