/*
 * Each test builds a main form, turns the sample text filter on through its menu item and compares
 * the rows of the font list with families computed independently by the helpers at the top. They
 * cover the item itself, the narrowing for several scripts, the delay while text is typed, and the
 * ways the filter ends. Families are compared as sorted lists, because their order is not the
 * subject here.
 */
#include "support/MainFormFixture.h"

#include "app/FontList.h"
#include "platform/OwnerDrawListBox.h"
#include "text/FontSystem.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <fontconfig/fontconfig.h>

// View > Fonts That Have the Sample Text against the tests' font set. The
// fonts expected are worked out here from fontconfig alone: the face it
// matches for each family at regular weight, upright, and whether that
// face's character set holds each character that is not white space.
namespace {

// The set returned belongs to the pattern stored in keep, so the caller may use it only until it
// destroys that pattern. The result is null when nothing matches or the match has no character
// set; keep may be filled even then.
FcCharSet *regularCharset(const QString &family, FcPattern **keep)
{
    FcPattern *p = FcPatternCreate();
    const QByteArray name = family.toUtf8();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.constData()));
    FcPatternAddInteger(p, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, FC_SLANT_ROMAN);
    // Both substitutions have to come before FcFontMatch: the first applies the configured rules,
    // the second fills in what the pattern still leaves open.
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    *keep = FcFontMatch(nullptr, p, &result);
    FcPatternDestroy(p);
    FcCharSet *set = nullptr;
    if (*keep && FcPatternGetCharSet(*keep, FC_CHARSET, 0, &set) != FcResultMatch)
        set = nullptr;
    return set;
}

// The installed families fontconfig lists, each once, and "Default".
QStringList listedFamilies()
{
    QStringList names{QStringLiteral("Default")};
    FcPattern *all = FcPatternCreate();
    FcObjectSet *os = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr);
    FcFontSet *set = FcFontList(nullptr, all, os);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8 *family = nullptr;
        FcChar8 *lang = nullptr;
        // One font may carry its family name in several languages, and the name and its language
        // share the index k. The loop ends at the first index without a name.
        for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k) {
            // A name without a language counts as English. Names in other languages are skipped,
            // or one family would be expected as several rows. The language is read only after the
            // lookup has filled it.
            const bool english = FcPatternGetString(set->fonts[i], FC_FAMILYLANG, k, &lang) != FcResultMatch
                || QByteArray(reinterpret_cast<const char *>(lang)).startsWith("en");
            const QString n = QString::fromUtf8(reinterpret_cast<const char *>(family));
            if (english && !names.contains(n))
                names.append(n);
        }
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcPatternDestroy(all);
    return names;
}

QStringList expectedFor(const QString &text)
{
    QStringList found;
    for (const QString &family : listedFamilies()) {
        FcPattern *match = nullptr;
        // "Default" is a row of the list and not a family fontconfig knows, so the family behind
        // it is looked up instead.
        FcCharSet *set = regularCharset(
            family == QLatin1String("Default") ? FontSystem::instance().defaultFamily() : family, &match);
        bool all = true;
        // Converting to UCS-4 joins surrogate pairs, so a character beyond the BMP is looked up
        // once as a whole. White space is passed over; a text of blanks alone therefore leaves all
        // true and keeps every family.
        for (const char32_t c : text.toUcs4())
            if (!QChar::isSpace(c) && !(set && FcCharSetHasChar(set, c)))
                all = false;
        if (all)
            found.append(family);
        // Released only after the last lookup, because set points into this pattern.
        if (match)
            FcPatternDestroy(match);
    }
    return found;
}

QString found(int n)
{
    return QStringLiteral("Found %1 font(s)").arg(n);
}

} // namespace

class TestSampleFonts : public QObject {
    Q_OBJECT

    static void sameFamilies(const QStringList &shown, const QStringList &expected)
    {
        // Copies are sorted so the caller's lists stay as they are. A mismatch fails the test but
        // returns from this helper only, and the caller runs on.
        QStringList a = shown, b = expected;
        a.sort();
        b.sort();
        QCOMPARE(a, b);
    }

private slots:
    void theItem()
    {
        MainFormFixture f;
        QAction *item = f->findChild<QAction *>(QStringLiteral("SampleFontsItem"));
        QVERIFY(item);
        QVERIFY(item->isCheckable());
        QVERIFY(!item->isChecked());
        const QList<QAction *> view = f->ViewMenu->actions();
        // The new item has to stand directly below the one that shows all fonts.
        QCOMPARE(view.indexOf(item), view.indexOf(f->AllFontsItem) + 1);
        // No shortcut, so none that another item uses.
        QVERIFY(item->shortcut().isEmpty());
    }

    void narrowing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("some");   // some families, not all, have it
        QTest::newRow("Latin") << "Quorvel" << false;
        QTest::newRow("Greek") << "Αλφάβητο" << true;
        QTest::newRow("Hebrew") << "שלום" << true;
        QTest::newRow("Arabic") << "سلام" << true;
        QTest::newRow("box drawing") << "┌─┐" << true;
        QTest::newRow("mixed scripts") << "Aж ש ∑" << true;
        QTest::newRow("beyond the BMP") << "𝔸𝕓" << true;
        QTest::newRow("no font has it") << "漢字" << true;
        QTest::newRow("blanks only") << " \t " << false;
        // This text has 200001 characters. It shows that a long repetition is handled and that the
        // one Hebrew letter at the start still decides the result.
        QTest::newRow("huge text") << QStringLiteral("ש") + QStringLiteral("ab").repeated(100000) << true;
    }

    void narrowing()
    {
        QFETCH(QString, text);
        QFETCH(bool, some);
        MainFormFixture f;
        const int all = f->AllFontsBox->count();
        f->SampleTextEdit->setText(text);
        // What the box holds, as far as it takes a huge text.
        const QStringList expected = expectedFor(f->FSampleText);
        // Guards the test data: if the font set changed so that all families had the text, the row
        // would pass without testing any narrowing.
        if (some)
            QVERIFY2(expected.size() < all, "a row that narrows nothing");
        f->SampleFontsItem->trigger();
        QVERIFY(f->SampleFontsItem->isChecked());
        sameFamilies(f->AllFontsBox->items(), expected);
        QCOMPARE(f->StatusPanel0->text(), found(expected.size()));
        QCOMPARE(f->StatusPanel1->text(), f->currentFont());
        QVERIFY(f->AllFontsItem->isEnabled());
        QVERIFY(f->AllFontsButton->isEnabled());

        // The form must return to its starting state: full list and count, the filter item
        // unchecked, and the item that shows all disabled as there is nothing left to undo.
        f->AllFontsItem->trigger();
        QCOMPARE(f->AllFontsBox->count(), all);
        QCOMPARE(f->StatusPanel0->text(), found(all));
        QVERIFY(!f->SampleFontsItem->isChecked());
        QVERIFY(!f->AllFontsItem->isEnabled());
    }

    void followsTheTextAfterAPause()
    {
        MainFormFixture f;
        const int all = f->AllFontsBox->count();
        f->SampleFontsItem->trigger();
        // The text the form starts with is in every family, so turning the filter on removes
        // nothing yet. What narrows the list later is the typing.
        QCOMPARE(f->AllFontsBox->count(), all);
        f->AllFontsBox->setItemIndex(int(f->AllFontsBox->items().indexOf(QStringLiteral("Liberation Serif"))));

        auto *timer = f->findChild<QTimer *>(QStringLiteral("SampleFontsTimer"));
        QVERIFY(timer);
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), 300);
        f->SampleTextEdit->setFocus();
        QTest::keyClicks(f->SampleTextEdit, "ab");
        // keyClicks takes plain ASCII when given a C string, so the Greek and Hebrew letters are
        // sent as events that carry their text and no known key.
        QTest::sendKeyEvent(QTest::Click, f->SampleTextEdit, Qt::Key_unknown, QStringLiteral("ω"), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Click, f->SampleTextEdit, Qt::Key_unknown, QStringLiteral("ש"), Qt::NoModifier);
        // The keystrokes repaint the list; it narrows once typing pauses.
        QVERIFY(timer->isActive());
        QCOMPARE(f->AllFontsBox->count(), all);
        const QStringList expected = expectedFor(QStringLiteral("abωש"));
        QVERIFY(expected.size() < all);
        // The retry runs the event loop, which is what lets the 300 ms timer fire. A plain
        // comparison would still see the full list.
        QTRY_COMPARE(f->AllFontsBox->count(), int(expected.size()));
        sameFamilies(f->AllFontsBox->items(), expected);
        QCOMPARE(f->StatusPanel0->text(), found(expected.size()));
        QVERIFY(f->SampleTextEdit->hasFocus());
        // The caret family stays while it has the text.
        QVERIFY(expected.contains(QStringLiteral("Liberation Serif")));
        QCOMPARE(f->currentFont(), QStringLiteral("Liberation Serif"));

        // Deleting brings back what has the shorter text.
        QTest::keyClick(f->SampleTextEdit, Qt::Key_Backspace);
        QTRY_COMPARE(f->AllFontsBox->items().size(), expectedFor(QStringLiteral("abω")).size());
        QVERIFY(f->SampleFontsItem->isChecked());

        // Pressed in the text box, Ctrl+A shows all fonts and ends the filter. It must also stop a
        // timer still waiting, or the list would narrow again a moment later.
        QTest::keyClick(f->SampleTextEdit, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(f->AllFontsBox->count(), all);
        QVERIFY(!f->SampleFontsItem->isChecked());
        QVERIFY(!timer->isActive());
        // Typing no longer narrows.
        QTest::keyClicks(f->SampleTextEdit, "x");
        QVERIFY(!timer->isActive());
    }

    void uncheckingShowsAll()
    {
        MainFormFixture f;
        const int all = f->AllFontsBox->count();
        f->SampleTextEdit->setText(QStringLiteral("ש"));
        f->SampleFontsItem->trigger();
        QVERIFY(f->AllFontsBox->count() < all);
        // A second trigger unchecks the item, which has to act like asking for all fonts and not
        // run the filter again.
        f->SampleFontsItem->trigger();
        QVERIFY(!f->SampleFontsItem->isChecked());
        QCOMPARE(f->AllFontsBox->count(), all);
        QVERIFY(!f->AllFontsItem->isEnabled());
    }

    void anotherNarrowingEndsIt()
    {
        MainFormFixture f;
        f->SampleTextEdit->setText(QStringLiteral("ω"));
        f->SampleFontsItem->trigger();
        // Two rows of the narrowed list are selected, so the next step replaces one narrowing by
        // another and exactly those two must remain.
        f->AllFontsBox->setSelected(0, true);
        f->AllFontsBox->setSelected(1, true);
        f->SelectedFontsItemClick();
        QCOMPARE(f->AllFontsBox->count(), 2);
        QVERIFY(!f->SampleFontsItem->isChecked());
        // The selection stays whatever the text becomes.
        f->SampleTextEdit->setText(QStringLiteral("漢"));
        QCOMPARE(f->AllFontsBox->count(), 2);
        // Had the filter stayed active, the new text would have started the timer and the two rows
        // could change after the count above was taken.
        QVERIFY(!f->findChild<QTimer *>(QStringLiteral("SampleFontsTimer"))->isActive());
    }
};

// The form is made of widgets, so a full application object is needed here.
QTEST_MAIN(TestSampleFonts)
#include "test_samplefonts.moc"
