/*
 * Extracts the context map, anchors and title from an HTML help file, and builds and parses the
 * jump macro. The context rows are matched in the raw HTML, while anchors and title come from the
 * parsed document.
 */
#include "HelpFile.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

namespace {

const QRegularExpression JumpMacro(
    QString::fromLatin1(R"re(^\s*(?:JumpID|JI)\s*\(\s*"([^"]*)"\s*,\s*"([^"]*)"\s*\)\s*$)re"),
    QRegularExpression::CaseInsensitiveOption);

// A topic is one word: every Unicode blank (a no-break or an ideographic
// space as well) ends it, not only the ASCII ones.
const QRegularExpression ContextRow(
    QString::fromLatin1(R"re(<meta\s+name\s*=\s*"help-context"\s+content\s*=\s*"\s*(-?[0-9]+)\s+([^"\s]+)\s*"\s*/?>)re"),
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);

} // namespace

HelpFile HelpFile::read(const QTextDocument &doc, const QString &html)
{
    HelpFile file;
    for (auto it = ContextRow.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch row = it.next();
        bool ok = false;
        const int number = row.captured(1).toInt(&ok);
        // Digits that overflow int, such as 99999999999, match the pattern but fail toInt(), and
        // the row is skipped. When a number repeats, the later row wins.
        if (ok)
            file.contexts.insert(number, row.captured(2));
    }

    file.title = doc.metaInformation(QTextDocument::DocumentTitle);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto f = b.begin(); !f.atEnd(); ++f) {
            const QTextCharFormat format = f.fragment().charFormat();
            if (format.isAnchor())
                for (const QString &name : format.anchorNames())
                    file.anchors.insert(name.toLower(), name);
        }
    }
    return file;
}

QString HelpFile::jumpMacro(const QString &topic)
{
    // The fixed text takes 13 characters, so a topic of up to 242 fits within 255. A longer one
    // loses the closing quote and parenthesis, and parseJump() then returns nothing.
    return (QStringLiteral("JumpID(\"\",\"") + topic + QStringLiteral("\")")).left(MaxMacroLength);
}

std::optional<HelpFile::Jump> HelpFile::parseJump(const QString &macro)
{
    const QRegularExpressionMatch m = JumpMacro.match(macro);
    if (!m.hasMatch())
        return std::nullopt;
    return Jump{m.captured(1), m.captured(2)};
}
