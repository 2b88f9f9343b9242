#include "FontFileDialog.h"

#include <QFileDialog>

QStringList FontFileDialog::filters()
{
    // What Debian's FreeType reads: TrueType and OpenType with their
    // collections, WOFF and WOFF2, Type 1, and the X11 bitmap formats.
    return {QStringLiteral("Font files (*.ttf *.otf *.ttc *.otc *.woff *.woff2 *.pfb *.pfa *.t1 *.pcf *.pcf.gz *.bdf "
                           "*.TTF *.OTF *.TTC *.OTC *.WOFF *.WOFF2 *.PFB *.PFA)"),
            QStringLiteral("All files (*)")};
}

QStringList FontFileDialog::pick(QWidget *parent)
{
    QFileDialog dialog(parent, QStringLiteral("Open Font File"));
    dialog.setObjectName(QStringLiteral("OpenFontFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(filters());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}
