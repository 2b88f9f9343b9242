/*
 * Moves the files of an installed family to the trash and then reloads the fonts. refusal()
 * decides from where the files lie, and remove() runs the same test again before it asks, so a
 * caller need not have called it first.
 */
#include "FontRemoval.h"

#include "FontTrash.h"
#include "OpenedFonts.h"
#include "UserFolders.h"
#include "platform/Errors.h"
#include "text/FontSystem.h"

QString FontRemoval::refusal(const QString &family)
{
    if (family.isEmpty())
        return QStringLiteral("No font is selected");
    const QStringList files = FontSystem::instance().installedFiles(family);
    if (files.isEmpty())
        return OpenedFonts::instance().filesOf(family).isEmpty()
                   ? QStringLiteral("'%1' has no font files of its own").arg(family)
                   : QStringLiteral("'%1' is opened from a file, not installed").arg(family);
    // One file outside the user's font folder refuses the whole family, even if the others lie
    // inside.
    for (const QString &file : files)
        if (!UserFolders::inFontFolder(file))
            return QStringLiteral("'%1' is a system font: only fonts in %2 can be removed")
                .arg(family, UserFolders::fonts());
    return {};
}

bool FontRemoval::remove(const QString &family, FontQuestions &ask)
{
    if (const QString why = refusal(family); !why.isEmpty())
        throw QuorvelError(why);
    const QStringList files = FontSystem::instance().installedFiles(family);
    if (!ask.confirmRemoval(family, files))
        return false;
    try {
        for (const QString &file : files)
            FontTrash::put(file);
    } catch (...) {
        // Files trashed before the failure are gone from the folder, so the fonts are reloaded
        // before the error goes on.
        FontSystem::instance().reloadFonts();
        throw;
    }
    FontSystem::instance().reloadFonts();
    return true;
}
