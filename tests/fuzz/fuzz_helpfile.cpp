// libFuzzer target over the help file reader and the jump macro: whatever
// the file holds, reading its topic map, anchors and title never crashes;
// the map names only topics without blanks or quotes; every anchor is found
// under its lower-case name; and a jump to any topic that fits reads back as
// that topic.
#include "dialogs/HelpFile.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // A document lays out text with fonts: it needs the GUI application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    QTextDocument doc;
    doc.setHtml(text);
    const HelpFile file = HelpFile::read(doc, text);
    for (auto it = file.contexts.cbegin(); it != file.contexts.cend(); ++it) {
        check(!it->isEmpty());
        for (QChar c : *it)
            check(c != u'"' && !c.isSpace());
    }
    for (auto it = file.anchors.cbegin(); it != file.anchors.cend(); ++it)
        check(it.key() == it->toLower());

    // The input as a macro: a jump read from it holds no quotes.
    if (const auto jump = HelpFile::parseJump(text))
        check(!jump->file.contains(u'"') && !jump->topic.contains(u'"'));

    // The input as a topic.
    const QString macro = HelpFile::jumpMacro(text);
    check(macro.size() <= HelpFile::MaxMacroLength);
    if (!text.contains(u'"') && macro.size() == text.size() + 13) {
        const auto jump = HelpFile::parseJump(macro);
        check(jump && jump->file.isEmpty() && jump->topic == text);
    }
    return 0;
}
