/*
 * Keeps the list of font files opened for the run and, by file, the families each brought. open()
 * checks a file, hands it to the font system and records it unless it is an installed one. The
 * other methods answer from these two members, which change together so that a listed file has its
 * families.
 */
#include "OpenedFonts.h"

#include "FontFileCheck.h"
#include "text/FontSystem.h"

#include <QFileInfo>

OpenedFonts &OpenedFonts::instance()
{
    static OpenedFonts opened;
    return opened;
}

OpenedFonts::Result OpenedFonts::open(const QStringList &paths)
{
    Result result;
    for (const QString &path : paths) {
        // One name for a file however it was reached, so that a file opened
        // twice is listed once.
        const QFileInfo info(path);
        // canonicalFilePath() is empty for a file that does not exist, so the absolute path stands
        // in and the check can report it missing.
        const QString file = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
        if (const QString why = FontFileCheck::problem(file); !why.isEmpty()) {
            result.errors.append(FontFileCheck::message(path, why));
            continue;
        }
        const QStringList families = FontSystem::instance().openFontFile(file);
        if (families.isEmpty()) {
            result.errors.append(FontFileCheck::message(path, QStringLiteral("fontconfig reads no font in it")));
            continue;
        }
        // An installed file opened is only shown: it is no opened font.
        bool installed = true;
        // Every family must list this very file as installed. If a file brings A and B and only A
        // lists it, it is kept as opened.
        for (const QString &family : families)
            installed = installed && FontSystem::instance().installedFiles(family).contains(file);
        if (!installed) {
            if (!m_files.contains(file))
                m_files.append(file);
            // Opening a file again keeps its place in the list but replaces its families with
            // those just read.
            m_familiesOf.insert(file, families);
        }
        for (const QString &family : families)
            if (!result.families.contains(family))
                result.families.append(family);
    }
    return result;
}

QStringList OpenedFonts::filesOf(const QString &family) const
{
    QStringList files;
    for (const QString &file : m_files)
        if (m_familiesOf.value(file).contains(family))
            files.append(file);
    return files;
}

bool OpenedFonts::isOpenedOnly(const QString &family) const
{
    return !filesOf(family).isEmpty() && FontSystem::instance().installedFiles(family).isEmpty();
}

QString OpenedFonts::label(const QString &family) const
{
    // With no files opened, the name is returned without any lookup.
    if (m_files.isEmpty() || !isOpenedOnly(family))
        return family;
    // isOpenedOnly() has ensured that filesOf() is not empty here. With several files, the one
    // opened first is named.
    return QStringLiteral("%1 (%2)").arg(family, QFileInfo(filesOf(family).constFirst()).fileName());
}

void OpenedFonts::forget(const QString &file)
{
    m_files.removeAll(file);
    m_familiesOf.remove(file);
}
