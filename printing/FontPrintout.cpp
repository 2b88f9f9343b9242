#include "FontPrintout.h"

#include "text/FontSystem.h"
#include "platform/Printer.h"
#include "platform/Rounding.h"

#include <algorithm>
#include <optional>

namespace {

const QColor Blue(0, 0, 255);
const QColor Black(0, 0, 0);
// A face's own line in place of a sample it cannot show.
const QColor Grey(128, 128, 128);

// The text every font is measured with: its cell height, ascent plus descent.
const QString HeightProbe = QStringLiteral("Aq");

constexpr int CellSlack = 2;         // a text cell reaches this far below the font's height
constexpr int CellGap = 5;           // between the column split and each cell

// Rows whose samples the font system's helper threads render at once while
// this thread lays out and writes the rows before them. Each run of rows is
// a rendering session of its own, so the faces it opened are let go after.
constexpr qsizetype RowsAhead = 32;

// The header, info and name fonts: text in an interface font, so that a
// PDF of the catalog can be searched by family name.
FontSpec makeFont(const QString &family, int size, bool bold, const QColor &color)
{
    FontSpec f;
    f.family = family;
    f.size = size;
    f.style.bold = bold;
    f.color = color;
    return f;
}

const Canvas::Pen RulePen{Blue, 3, Qt::SolidLine};
const Canvas::Pen RowPen{Black, 1, Qt::DotLine};

} // namespace

const QString FontPrintout::Title = QStringLiteral("Quorvel - Printing Fonts");

// The margins and row advances are tenths and twentieths of whole pixels, so
// they are rounded exactly: in doubles 55 x 1.1 comes out just above 60.5 and
// would round up.
FontPrintout::Layout FontPrintout::Layout::measure(int width, int height, int headerHeight)
{
    Layout l;
    l.W = width;
    l.H = height;
    l.MX = roundHalfEven(width, 10);
    l.MY = roundHalfEven(height, 20);
    l.H1 = headerHeight;
    l.C = width / 2;
    return l;
}

FontPrintout::FontPrintout(Printer &printer, const Input &input)
    : m_printer(printer),
      m_input(input),
      m_headerFont(makeFont(QStringLiteral("Arial"), 20, true, Blue)),
      m_infoFont(makeFont(QStringLiteral("Courier"), 12, false, Blue)),
      m_nameFont(makeFont(QStringLiteral("MS Sans Serif"), 12, false, Black))
{
}

bool FontPrintout::print(int copies, const Proceed &proceed)
{
    m_printer.setTitle(Title);
    for (int copy = 0; copy < copies; ++copy)
        if (!printCopy(proceed))
            return false;
    return true;
}

bool FontPrintout::printCopy(const Proceed &proceed)
{
    Canvas &canvas = m_printer.canvas();
    m_printer.beginDoc();

    canvas.setFont(m_headerFont);
    m_layout = Layout::measure(m_printer.pageWidth(), m_printer.pageHeight(),
                               canvas.textHeight(HeightProbe));
    drawHeader(m_layout.MY, m_layout.H1);

    canvas.setFont(m_infoFont);
    m_layout.H2 = canvas.textHeight(HeightProbe);
    drawInfoLines();
    drawRule(m_layout.firstPageRuleY());
    m_y = m_layout.firstPageRowsTop();

    canvas.setPen(RowPen);
    const qsizetype count = m_input.entries.size();
    std::optional<FontSystem::Batch> ahead;
    for (qsizetype i = 0; i < count; ++i) {
        if (proceed && !proceed(m_printer.pageNumber())) {
            ahead.reset();
            m_printer.endDoc();
            return false;
        }
        if (i % RowsAhead == 0) {
            // The last run's session ends before this one begins.
            ahead.emplace();
            renderAhead(i, std::min(count, i + RowsAhead));
        }
        drawRow(m_input.entries.at(i));
    }
    ahead.reset();

    canvas.setFont(m_infoFont);
    drawPageNumber(m_layout.lastPageNumberTop());
    m_printer.endDoc();
    return true;
}

QString FontPrintout::headerText() const
{
    return QStringLiteral("Quorvel - %1 fonts").arg(m_input.entries.size());
}

// The header line in the surface's current font, whose "Aq" is `height` high.
void FontPrintout::drawHeader(int top, int height)
{
    const Layout &l = m_layout;
    m_printer.canvas().textRect(rectLTRB(l.MX, top, l.W - l.MX, top + height + CellSlack), l.MX,
                                top, headerText());
}

void FontPrintout::drawInfoLines()
{
    const Layout &l = m_layout;
    const QString lines[] = {
        QStringLiteral("Charset: ") + m_input.charsetCaption,
        QStringLiteral("Size:    ") + QString::number(m_input.sampleSize),
        QStringLiteral("Sample:  ") + m_input.sampleText,
    };
    int y = l.MY + l.H1;
    for (const QString &line : lines) {
        m_printer.canvas().textRect(rectLTRB(l.MX, y, l.W - l.MX, y + l.H2 + CellSlack), l.MX, y,
                                    line);
        y += l.H2;
    }
}

void FontPrintout::drawRule(int y)
{
    Canvas &canvas = m_printer.canvas();
    canvas.setPen(RulePen);
    canvas.moveTo(m_layout.MX, y);
    canvas.lineTo(m_layout.W - m_layout.MX, y);
}

FontSpec FontPrintout::sampleFont(const QString &family) const
{
    return FontSpec::sample(family, m_input.sampleSize, m_input.charset, m_input.style);
}

QString FontPrintout::sampleText(const QString &family) const
{
    return m_input.sampleText.isEmpty() ? family : m_input.sampleText;
}

std::pair<QString, QColor> FontPrintout::shownSample(const QString &family) const
{
    const QString sample = sampleText(family);
    const QString own = m_input.ownSample ? m_input.ownSample(family, sample) : QString();
    return own.isEmpty() ? std::pair(sample, sampleFont(family).color) : std::pair(own, Grey);
}

void FontPrintout::selectSampleFont(const QString &family)
{
    m_printer.canvas().setFont(sampleFont(family));
}

// A row's sample column from top to bottom (excluded).
QRect FontPrintout::sampleCell(int top, int bottom) const
{
    return rectLTRB(m_layout.C + CellGap, top, m_layout.W - m_layout.MX, bottom);
}

// The samples of rows from..to, where drawRow() will draw them on whatever
// line it lays them on.
void FontPrintout::renderAhead(qsizetype from, qsizetype to)
{
    const QRect cell = sampleCell(0, 1);
    std::vector<SampleRequest> samples;
    samples.reserve(std::size_t(to - from));
    for (qsizetype i = from; i < to; ++i) {
        const QString &family = m_input.entries.at(i);
        auto [text, colour] = shownSample(family);
        FontSpec font = sampleFont(family);
        font.color = colour;
        samples.push_back({.text = std::move(text), .x = cell.x(), .left = cell.x(),
                           .right = cell.x() + cell.width(), .font = font});
    }
    m_printer.canvas().renderAhead(samples);
}

// The taller of "Aq" in the row's sample font and in the name font; the
// name font stays selected.
int FontPrintout::rowHeight(const QString &family)
{
    Canvas &canvas = m_printer.canvas();
    selectSampleFont(family);
    const int sample = canvas.textHeight(HeightProbe);
    canvas.setFont(m_nameFont);
    return std::max(sample, canvas.textHeight(HeightProbe));
}

void FontPrintout::drawRow(const QString &family)
{
    Canvas &canvas = m_printer.canvas();
    const Layout &l = m_layout;
    const int R = rowHeight(family);
    // Once per row, so a row taller than a whole page still gets a page of
    // its own instead of breaking pages forever.
    if (m_y + R > l.rowAreaBottom())
        breakPage();

    canvas.textRect(rectLTRB(l.MX, m_y, l.C - CellGap, m_y + R + CellSlack), l.MX, m_y, family);
    selectSampleFont(family);
    const auto [text, colour] = shownSample(family);
    canvas.font().color = colour;
    const QRect cell = sampleCell(m_y, m_y + R + CellSlack);
    canvas.textRect(cell, cell.x(), m_y, text);

    m_y += roundHalfEven(std::int64_t(R) * 11, 10);
    canvas.moveTo(l.MX, m_y);
    canvas.lineTo(l.W - l.MX, m_y);
    m_y += RowLineGap;
}

// The number of the page being left, then a fresh page that starts with the
// header in the info font, a rule and the rows.
void FontPrintout::breakPage()
{
    Canvas &canvas = m_printer.canvas();
    canvas.setFont(m_infoFont);
    drawPageNumber(m_layout.rowAreaBottom());
    m_printer.newPage();

    drawHeader(m_layout.MY, canvas.textHeight(HeightProbe));
    drawRule(m_layout.continuationRuleY());
    canvas.setFont(m_nameFont);
    canvas.setPen(RowPen);
    m_y = m_layout.continuationRowsTop();
}

// Right-aligned at the right margin, in the surface's current font.
void FontPrintout::drawPageNumber(int top)
{
    Canvas &canvas = m_printer.canvas();
    const QString number = QString::number(m_printer.pageNumber());
    canvas.textOut(m_layout.W - m_layout.MX - canvas.textWidth(number), top, number);
}
