#pragma once

#include <QHash>
#include <QString>
#include <optional>

class QTextDocument;

// What the help viewer reads from a help file, and the one macro it runs.
// The file is an HTML document whose topics start with named anchors;
// <meta name="help-context" content="N TOPIC"> rows map context numbers to
// topics.
class HelpFile {
public:
    // A help macro is cut to this many characters.
    static constexpr int MaxMacroLength = 255;

    struct Jump {
        QString file;    // "" for the application's own help file
        QString topic;
    };

    QHash<int, QString> contexts;
    QHash<QString, QString> anchors;   // lower-case name -> anchor name, as topics ignore case
    QString title;

    // The map from html, the anchors and the title from doc, which holds html.
    static HelpFile read(const QTextDocument &doc, const QString &html);

    // JumpID("","topic"), cut to MaxMacroLength characters.
    static QString jumpMacro(const QString &topic);
    // JumpID("file","topic"), also abbreviated JI, names ignoring case;
    // nothing for any other macro.
    static std::optional<Jump> parseJump(const QString &macro);
};
