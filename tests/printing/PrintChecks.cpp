/*
 * Reads printouts back by running command-line PDF tools and picking apart what they produce.
 * Text, document info and word boxes come from captured standard output, while renderPage goes
 * through an image file, whose pixels lineRows can scan with a colour test such as isBlue. A
 * failed tool gives empty text, so the lookups built on it match nothing and return an empty
 * value.
 */
#include "PrintChecks.h"

#include <QProcess>
#include <QRegularExpression>
#include <algorithm>

namespace PrintChecks {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // waitForFinished is also false when the program cannot start, so a missing tool ends here
    // just like a timeout.
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString &pdf) { return run("pdftotext", {"-layout", pdf, "-"}); }

QString pdfInfo(const QString &pdf, const QString &key)
{
    // The key enters the pattern unescaped; multiline mode lets ^ and $ match at each line of the
    // report.
    const QRegularExpression re("^" + key + ":\\s*(.*)$", QRegularExpression::MultilineOption);
    return re.match(run("pdfinfo", {pdf})).captured(1).trimmed();
}

QRectF wordBox(const QString &pdf, const QString &word)
{
    const QRegularExpression re(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">" +
        QRegularExpression::escape(word) + "</word>");
    const auto m = re.match(run("pdftotext", {"-bbox", pdf, "-"}));
    if (!m.hasMatch())
        return QRectF();
    return QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                  QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
}

double wordHeight(const QString &pdf, const QString &word)
{
    const QRectF box = wordBox(pdf, word);
    return box.isEmpty() ? -1 : box.height();
}

QImage renderPage(const QString &pdf, int dpi)
{
    const QString base = pdf + QStringLiteral("-%1").arg(dpi);
    run("pdftoppm", {"-r", QString::number(dpi), "-f", "1", "-l", "1", "-singlefile", pdf, base});
    return QImage(base + ".ppm").convertToFormat(QImage::Format_RGB32);
}

bool isBlue(QRgb p) { return qBlue(p) > 200 && qRed(p) < 128 && qGreen(p) < 128; }
bool isDark(QRgb p) { return qRed(p) < 128 && qGreen(p) < 128 && qBlue(p) < 128; }

QList<int> lineRows(const QImage &image, bool (*kind)(QRgb))
{
    QList<int> rows;
    // A 100-pixel width is scanned from column 20 to 79.
    const int from = image.width() / 5, to = image.width() * 4 / 5;
    for (int y = 0; y < image.height(); ++y) {
        int gap = 0, longest = 0;
        for (int x = from; x < to; ++x) {
            gap = kind(image.pixel(x, y)) ? 0 : gap + 1;
            longest = std::max(longest, gap);
        }
        // A gap of 3 pixels passes and one of 4 does not, which lets dotted lines count.
        if (longest <= 3)
            rows << y;
    }
    return rows;
}

QString show(const QList<int> &values)
{
    QStringList s;
    for (int v : values)
        s << QString::number(v);
    return s.join(' ');
}

}
