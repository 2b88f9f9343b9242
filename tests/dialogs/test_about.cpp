// The About box: its layout and texts, its two links, how it closes.
#include "ModalDriver.h"
#include "support/MainFormFixture.h"

#include "app/FontList.h"
#include "dialogs/AboutUnit.h"
#include "platform/GlyphButton.h"
#include "platform/Application.h"

#include <QAction>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QTest>

class TestAbout : public QObject {
    Q_OBJECT

private slots:
    void layoutAndTexts()
    {
        TAboutBox a;
        QCOMPARE(a.windowTitle(), QStringLiteral("About Quorvel"));
        QVERIFY(a.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(a.windowFlags() & (Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint)));
        QCOMPARE(a.minimumSize(), a.maximumSize());

        // Where the fonts in use are wider than the layout's, the box grows
        // (fitsItsFonts checks how); the positions are never less than drawn.
        const int grow = a.width() - 332, down = a.height() - 183;
        QVERIFY(grow >= 0 && down >= 0);
        const struct { QLabel *label; QPoint at; QString text; } labels[] = {
            {a.ProductName, {48, 8}, "Quorvel"},
            {a.Version, {48, 48}, "Version 3.1"},
            {a.WebLabel, {48, 108}, "Visit My Home Page "},
            {a.MailLabel, {48, 132}, "Or Mail Me"},
            {a.HTMLLabel, {152, 106}, "https://quorvel.example.org/"},
            {a.MailtoLabel, {152, 130}, "quorvel@example.org"},
            {a.Copyright, {48, 64}, ""},
            {a.Freeware, {48, 84}, ""},
        };
        for (const auto &l : labels) {
            QCOMPARE(l.label->x() == 48, l.at.x() == 48);
            QVERIFY(l.label->x() >= l.at.x() && l.label->y() >= l.at.y());
            if (!l.text.isEmpty())
                QCOMPARE(l.label->text(), l.text);
            QCOMPARE(l.label->size(), l.label->sizeHint());   // the size of its text
            QVERIFY(a.rect().contains(l.label->geometry()));
        }
        QVERIFY(a.Copyright->text().startsWith(QStringLiteral("Copyright \u00a9")));
        QVERIFY(a.Freeware->text().contains(QStringLiteral("freeware")));
        QVERIFY(a.HTMLLabel->geometry().right() + 14 <= a.width());
        QCOMPARE(a.ProgramIcon->geometry(), QRect(8, 8, 32, 32));
        QCOMPARE(a.OkButton->geometry(), QRect(248 + grow, 154 + down, 77, 25));
        QCOMPARE(a.OkButton->text(), QStringLiteral("OK"));
        QVERIFY(a.OkButton->isDefault());

        // Links: bold, underlined, blue, with the hand pointer.
        for (QLabel *link : {a.HTMLLabel, a.MailtoLabel}) {
            QVERIFY(QFontInfo(link->font()).bold());
            QVERIFY(link->font().underline());
            QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
            QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        }
        QVERIFY(QFontInfo(a.ProductName->font()).bold());
        QVERIFY(!QFontInfo(a.Version->font()).bold());
        QCOMPARE(a.WebLabel->cursor().shape(), Qt::ArrowCursor);
    }

    // With fonts wider or taller than the layout was drawn for, no text
    // runs under another, each shows whole and the box holds them all; with
    // a narrow font everything stays exactly where the layout puts it.
    void fitsItsFonts_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("percent");   // of each label's own pixel size
        QTest::addColumn<bool>("asDrawn");
        QTest::newRow("DejaVu Sans at the tests' sizes") << "DejaVu Sans" << 100 << false;
        QTest::newRow("DejaVu Sans half as large again") << "DejaVu Sans" << 150 << false;
        QTest::newRow("narrow") << "DejaVu Sans Condensed" << 70 << true;
    }
    void fitsItsFonts()
    {
        QFETCH(QString, family);
        QFETCH(int, percent);
        QFETCH(bool, asDrawn);
        TAboutBox a;
        QList<QWidget *> texts;
        for (QLabel *l : a.findChildren<QLabel *>())
            if (l != a.ProgramIcon)
                texts << l;
        texts << a.OkButton;
        for (QWidget *w : texts) {
            QFont f(family);
            f.setPixelSize(QFontInfo(w->font()).pixelSize() * percent / 100);
            f.setBold(w->font().bold());
            f.setUnderline(w->font().underline());
            w->setFont(f);
            QCOMPARE(QFontInfo(w->font()).family(), family);
        }
        a.show();
        QVERIFY(QTest::qWaitForWindowExposed(&a));

        if (asDrawn) {
            QCOMPARE(a.size(), QSize(332, 183));
            QCOMPARE(a.WebLabel->pos(), QPoint(48, 108));
            QCOMPARE(a.HTMLLabel->pos(), QPoint(152, 106));
            QCOMPARE(a.MailtoLabel->pos(), QPoint(152, 130));
            QCOMPARE(a.Version->pos(), QPoint(48, 48));
            QCOMPARE(a.Copyright->pos(), QPoint(48, 64));
            QCOMPARE(a.OkButton->geometry(), QRect(248, 154, 77, 25));
        } else {
            QVERIFY2(a.HTMLLabel->x() > 152 || a.Copyright->y() > 64, "nothing had to move");
        }
        for (QWidget *w : texts) {
            QVERIFY2(a.rect().contains(w->geometry()), qPrintable(w->objectName()));
            if (auto *l = qobject_cast<QLabel *>(w))
                QVERIFY2(QFontMetrics(l->font()).horizontalAdvance(l->text()) <= l->contentsRect().width(),
                         qPrintable(l->objectName()));
            for (QWidget *other : texts)
                QVERIFY2(w == other || !w->geometry().intersects(other->geometry()),
                         qPrintable(w->objectName() + " runs under " + other->objectName()));
        }
    }

    // The OK button's glyph sits 2 pixels from its left edge, the caption
    // centred in the space to its right.
    void okGlyphAtTheLeft()
    {
        TAboutBox a;
        a.show();
        QVERIFY(QTest::qWaitForWindowExposed(&a));
        const GlyphButton::Layout l = a.OkButton->layoutFor(a.OkButton->size());
        QCOMPARE(l.glyph.left(), 2);
        QCOMPARE(l.caption.left(), l.glyph.right() + 1);
        QCOMPARE(l.caption.right(), a.OkButton->width() - 1);

        // The glyph is painted where the layout puts it.
        const QImage shot = a.OkButton->grab().toImage();
        const QImage glyph = a.OkButton->icon().pixmap(l.glyph.size()).toImage();
        int opaque = 0, matches = 0;
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x)
                if (qAlpha(glyph.pixel(x, y)) == 255) {
                    ++opaque;
                    matches += shot.pixel(l.glyph.left() + x, l.glyph.top() + y) == glyph.pixel(x, y);
                }
        QVERIFY(opaque > 20);
        QVERIFY2(matches * 4 >= opaque * 3, qPrintable(QStringLiteral("%1 of %2").arg(matches).arg(opaque)));
    }

    // Clicks on the links hand their targets to the desktop; the labels
    // beside them do nothing, and a press that leaves the link is no click.
    void links_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("releaseOutside");
        QTest::addColumn<QString>("opened");   // "" for nothing
        QTest::newRow("home page") << "HTMLLabel" << false << "https://quorvel.example.org/";
        QTest::newRow("mail") << "MailtoLabel" << false << "mailto:quorvel@example.org";
        QTest::newRow("text beside the home page") << "WebLabel" << false << "";
        QTest::newRow("text beside the mail") << "MailLabel" << false << "";
        QTest::newRow("pressed on the link, released off it") << "HTMLLabel" << true << "";
    }
    void links()
    {
        QFETCH(QString, label);
        QFETCH(bool, releaseOutside);
        QFETCH(QString, opened);
        MainFormFixture form;
        TAboutBox about;
        form->AboutBox = &about;
        QStringList seen;
        about.openUrl = [&](const QUrl &url) {
            seen << url.toString();
            return false;   // the desktop could not open it
        };
        QVERIFY(whileModal([&] { form->AboutItem->trigger(); }, [&](QDialog *d) {
            auto *l = d->findChild<QLabel *>(label);
            QVERIFY(l);
            const QPoint inside = l->rect().center();
            QTest::mousePress(l, Qt::LeftButton, {}, inside);
            QTest::mouseRelease(l, Qt::LeftButton, {}, releaseOutside ? QPoint(l->width() + 5, inside.y()) : inside);
            // A link that fails leaves the box as it was, with no message.
            QVERIFY(d->isVisible());
            QCOMPARE(QApplication::activeModalWidget(), d);
        }));
        QCOMPARE(seen, opened.isEmpty() ? QStringList() : QStringList{opened});
    }

    // The links are reached with Tab from the OK button and opened with
    // Enter or Space, which then neither close the box nor press OK; the
    // focused link shows a focus rectangle.
    void linksByKeyboard()
    {
        MainFormFixture form;
        TAboutBox about;
        form->AboutBox = &about;
        QStringList seen;
        about.openUrl = [&](const QUrl &url) {
            seen << url.toString();
            return true;
        };
        QVERIFY(whileModal([&] { form->AboutItem->trigger(); }, [&](QDialog *d) {
            const QImage unfocused = about.HTMLLabel->grab().toImage();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), about.HTMLLabel);
            QVERIFY(about.HTMLLabel->grab().toImage() != unfocused);
            QTest::keyClick(about.HTMLLabel, Qt::Key_Return);
            QTest::keyClick(about.HTMLLabel, Qt::Key_Space);
            QVERIFY(d->isVisible());
            QTest::keyClick(about.HTMLLabel, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), about.MailtoLabel);
            QTest::keyClick(about.MailtoLabel, Qt::Key_Enter, Qt::KeypadModifier);
            QTest::keyClick(about.MailtoLabel, Qt::Key_Space, Qt::ControlModifier);   // not a link key
            QTest::keyClick(about.MailtoLabel, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), about.OkButton);
            QVERIFY(d->isVisible());
        }));
        QCOMPARE(seen, (QStringList{"https://quorvel.example.org/", "https://quorvel.example.org/",
                                    "mailto:quorvel@example.org"}));
        QCOMPARE(about.result(), int(QDialog::Rejected));
    }

    // Enter and the OK button close the box, as does its close button; Esc
    // does not, there being no Cancel button.
    void closing()
    {
        MainFormFixture form;
        TAboutBox about;
        form->AboutBox = &about;
        QVERIFY(whileModal([&] { form->AboutItem->trigger(); }, [&](QDialog *d) {
            QCOMPARE(QApplication::focusWidget(), about.OkButton);
            QVERIFY(!about.ProgramIcon->pixmap().isNull());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(d->isVisible());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QVERIFY(!d->isVisible());
        }));
        QCOMPARE(about.result(), int(QDialog::Accepted));
        QVERIFY(whileModal([&] { form->AboutItem->trigger(); }, [&](QDialog *d) {
            QVERIFY(d->close());
        }));
        QVERIFY(!about.isVisible());
    }
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestAbout t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_about.moc"
