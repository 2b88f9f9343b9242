// The installed fonts read past the start's bound (fontconfig held up, as by
// a FIFO in a font folder or a slow disk): the window opens with an empty
// list that says so, and fills with every family when the read ends.
#include "support/MainFormFixture.h"

#include "fontlist/ListNarrowing.h"
#include "platform/Application.h"
#include "platform/ElidedLabel.h"
#include "platform/OwnerDrawListBox.h"
#include "text/FontSystemTesting.h"

#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

class TestLateFonts : public QObject {
    Q_OBJECT
private slots:
    void listFillsWhenTheReadEnds()
    {
        QSemaphore release;
        FontSystemTestAccess::setReadStarts([&release] { release.acquire(); });
        const auto unhook = qScopeGuard([&] {
            release.release(10);
            FontSystemTestAccess::setReadStarts({});
        });
        MainFormFixture f;
        QVERIFY(!FontSystem::instance().fontsRead());
        QCOMPARE(f->StatusPanel0->text(), ListNarrowing::readingText());
        QVERIFY(f->AllFontsBox->count() <= 1);
        // The window answers meanwhile.
        QTest::keyClicks(f->SampleTextEdit, QStringLiteral("Ab"));
        QCOMPARE(f->FSampleText, QStringLiteral("Ab"));

        release.release();
        QTRY_VERIFY_WITH_TIMEOUT(FontSystem::instance().fontsRead(), 10000);
        QTRY_VERIFY(f->AllFontsBox->count() > 5);
        QCOMPARE(f->StatusPanel0->text(), ListNarrowing::foundText().arg(f->AllFontsBox->count()));
        QVERIFY(f->AllFontsBox->items().contains(QStringLiteral("DejaVu Sans")));
        QCOMPARE(f->StatusPanel1->text(), f->currentFont());
        QCOMPARE(f->FSampleText, QStringLiteral("Ab"));
    }
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestLateFonts t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_latefonts.moc"
