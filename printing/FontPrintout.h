#pragma once

#include "platform/Canvas.h"
#include "text/FontSpec.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <utility>

class Printer;

// The printout of the shown font list: a header with the count and the
// display parameters, then one row per family with its name and a sample
// in that family, with page breaks and page numbers. Each copy is a job of
// its own, numbered from page 1.
class FontPrintout {
public:
    // What the printout reads from the rest of the program.
    struct Input {
        QStringList entries;       // the shown list, in list order
        QString charsetCaption;    // the text the charset box shows
        int sampleSize = 12;       // points
        std::uint8_t charset = 1;
        QString sampleText;
        FontStyle style;
        // The line a family whose face lacks most of its sample shows in
        // its place, in grey; empty for the sample itself. None: always it.
        std::function<QString(const QString &family, const QString &sample)> ownSample;
    };

    // The geometry of one job, in device pixels, read from the printer and
    // the fonts once the job is open.
    struct Layout {
        int W = 0, H = 0;   // printable area
        int MX = 0, MY = 0; // side and top margins
        int H1 = 0, H2 = 0; // heights of "Aq" in the header and info fonts
        int C = 0;          // column split

        static constexpr int RuleGap = 5;      // from the header block to the rule
        static constexpr int RowsGap = 18;     // from the header block to the first row
        static constexpr int NumberGap = 10;   // from the page number to the page's bottom

        // Everything but H2, which is measured once the info font is set.
        static Layout measure(int width, int height, int headerHeight);
        // Lower limit of the row area, also the top of the page number on
        // every page but the last.
        int rowAreaBottom() const { return H - H2 - NumberGap - MY; }
        int lastPageNumberTop() const { return H - H2 - NumberGap; }
        int firstPageRuleY() const { return MY + H1 + 3 * H2 + RuleGap; }
        int firstPageRowsTop() const { return MY + H1 + 3 * H2 + RowsGap; }
        int continuationRuleY() const { return MY + H2 + RuleGap; }
        int continuationRowsTop() const { return MY + H2 + RowsGap; }
    };

    static const QString Title;    // the document name of every job

    FontPrintout(Printer &printer, const Input &input);

    // Asked before each row with the number of the page being printed;
    // when it answers false, the job ends there with nothing more drawn,
    // and no further copy is printed.
    using Proceed = std::function<bool(int page)>;

    // Prints `copies` separate jobs; none when copies is below 1. False when
    // `proceed` stopped the printout.
    bool print(int copies, const Proceed &proceed = {});

private:
    static constexpr int RowLineGap = 3;

    bool printCopy(const Proceed &proceed);
    void drawHeader(int top, int height);
    void drawInfoLines();
    void drawRule(int y);
    void drawRow(const QString &family);
    int rowHeight(const QString &family);
    void breakPage();
    void drawPageNumber(int top);
    QString headerText() const;
    FontSpec sampleFont(const QString &family) const;
    QString sampleText(const QString &family) const;
    // What the row's sample column shows, and its colour.
    std::pair<QString, QColor> shownSample(const QString &family) const;
    QRect sampleCell(int top, int bottom) const;
    void selectSampleFont(const QString &family);
    void renderAhead(qsizetype from, qsizetype to);

    Printer &m_printer;
    const Input &m_input;
    const FontSpec m_headerFont;
    const FontSpec m_infoFont;
    const FontSpec m_nameFont;
    Layout m_layout;
    int m_y = 0;
};
