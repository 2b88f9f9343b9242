#pragma once

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

// What the printing tests read back from a printout, and how they answer
// the dialogs a command shows.
namespace PrintChecks {

// The program's standard output, or "" when it fails.
QString run(const QString &program, const QStringList &args);

QString pdfText(const QString &pdf);
// The value of one line of pdfinfo's report ("Pages", "Page size", ...).
QString pdfInfo(const QString &pdf, const QString &key);
// The first word box reading `word` (pdftotext -bbox), in points; empty
// when there is none.
QRectF wordBox(const QString &pdf, const QString &word);
double wordHeight(const QString &pdf, const QString &word);

// Page 1 of a PDF rendered at dpi.
QImage renderPage(const QString &pdf, int dpi);
bool isBlue(QRgb p);
bool isDark(QRgb p);
// The rows of the image across whose middle three fifths a line of such
// pixels runs without a break longer than a dot's gap.
QList<int> lineRows(const QImage &image, bool (*kind)(QRgb));
QString show(const QList<int> &values);

// Runs `inspect` on the modal dialog of type D once it is shown.
template <typename D> void whenShown(std::function<void(D *)> inspect)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, inspect] {
        if (auto *d = qobject_cast<D *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            inspect(d);
            // A failed check returns early; never leave the dialog open.
            if (d->isVisible())
                d->reject();
        }
    });
    timer->start();
}

}
