/*
 * Puts each question in a modal box and turns the button clicked into the answer. The boxes live
 * on the stack and exec() blocks until one is closed, so the caller has its answer on return.
 * Wherever there is a choice, Cancel is the default button and the only one with the reject role,
 * so Enter on a fresh box, Escape and closing the window all leave the fonts unchanged.
 */
#include "MessageBoxQuestions.h"

#include "platform/Application.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Each path starts with its own line break, so the list can follow directly after the text before
// it. An empty list adds nothing.
QString fileList(const QStringList &files)
{
    QString list;
    for (const QString &file : files)
        list += QStringLiteral("\n    ") + file;
    return list;
}

// The box owns the button. The pointer is for comparing with clickedButton() while the box exists.
QPushButton *button(QMessageBox &box, const QString &text, QMessageBox::ButtonRole role, const char *name)
{
    QPushButton *b = box.addButton(text, role);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

bool MessageBoxQuestions::installAlongside(const QString &family, const QStringList &files)
{
    // Both values go into one arg() call, which fills the places in a single pass: a "%2" inside a
    // family name is left as it is.
    QMessageBox box(QMessageBox::Question, Application::title(),
                    QStringLiteral("The family '%1' is installed already, from:%2\n\nInstall this file as well?")
                        .arg(family, fileList(files)),
                    QMessageBox::NoButton, m_parent);
    box.setObjectName(QStringLiteral("InstallAlongsideBox"));
    QPushButton *install = button(box, QStringLiteral("&Install"), QMessageBox::AcceptRole, "InstallButton");
    box.setDefaultButton(button(box, QStringLiteral("Cancel"), QMessageBox::RejectRole, "CancelButton"));
    box.exec();
    // Compares the button itself rather than the result of exec(), which for custom buttons is no
    // standard button code.
    return box.clickedButton() == install;
}

FontQuestions::Clash MessageBoxQuestions::clash(const QString &target)
{
    QMessageBox box(QMessageBox::Question, Application::title(),
                    QStringLiteral("A different font file named '%1' is installed already in %2.\n\n"
                                   "Replace it, or keep both and install this one under a new name?")
                        .arg(QFileInfo(target).fileName(), QFileInfo(target).path()),
                    QMessageBox::NoButton, m_parent);
    box.setObjectName(QStringLiteral("InstallClashBox"));
    // Replacing has the destructive role and keeping both the accept role, so neither is taken for
    // the button that Escape presses.
    QPushButton *replace = button(box, QStringLiteral("&Replace"), QMessageBox::DestructiveRole, "ReplaceButton");
    QPushButton *both = button(box, QStringLiteral("&Keep Both"), QMessageBox::AcceptRole, "KeepBothButton");
    box.setDefaultButton(button(box, QStringLiteral("Cancel"), QMessageBox::RejectRole, "CancelButton"));
    box.exec();
    if (box.clickedButton() == replace)
        return Clash::Replace;
    if (box.clickedButton() == both)
        return Clash::KeepBoth;
    // Reached by the Cancel button and by closing the box, so anything but a clear choice copies
    // nothing.
    return Clash::Cancel;
}

// Only informs: there is one button, and the way the box was closed does not matter.
void MessageBoxQuestions::alreadyInstalled(const QString &target)
{
    QMessageBox box(QMessageBox::Information, Application::title(),
                    QStringLiteral("'%1' is already installed in %2.")
                        .arg(QFileInfo(target).fileName(), QFileInfo(target).path()),
                    QMessageBox::Ok, m_parent);
    box.setObjectName(QStringLiteral("AlreadyInstalledBox"));
    box.exec();
}

bool MessageBoxQuestions::confirmRemoval(const QString &family, const QStringList &files)
{
    QMessageBox box(QMessageBox::Question, Application::title(),
                    QStringLiteral("Move the files of '%1' to the trash?%2").arg(family, fileList(files)),
                    QMessageBox::NoButton, m_parent);
    box.setObjectName(QStringLiteral("RemoveFontBox"));
    QPushButton *remove = button(box, QStringLiteral("&Move to Trash"), QMessageBox::AcceptRole, "RemoveButton");
    box.setDefaultButton(button(box, QStringLiteral("Cancel"), QMessageBox::RejectRole, "CancelButton"));
    box.exec();
    // True only for a click on the move button; the caller trashes nothing otherwise.
    return box.clickedButton() == remove;
}
