// Prints the installed families through the printing object on the default
// printer, answering the print dialog with the number of copies given on
// the command line. The spooler end-to-end test runs it against a private
// CUPS queue to count the jobs and the copies each asks for.
#include "platform/Application.h"
#include "text/FontSystem.h"
#include "printing/FontPrinting.h"

#include <QPrinter>
#include <QTextStream>

int main(int argc, char **argv)
{
    Application app(argc, argv);
    const int copies = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1;
    FontPrinting printing;
    // As the platform dialog does: the printer's own copy setting follows.
    printing.printDialog = [copies](QPrinter &p) {
        p.setCopyCount(copies);
        return std::optional<int>(copies);
    };
    FontPrintout::Input input;
    input.entries = FontSystem::instance().installedFamilies();
    input.charsetCaption = QStringLiteral("Default");
    bool failed = false;
    Application::errorPresenter = [&](const QString &text) {
        QTextStream(stderr) << text << '\n';
        failed = true;
    };
    Application::guard([&] { printing.printFonts(input); });
    QTextStream(stdout) << "printer=" << printing.printer().printerName() << '\n';
    return failed ? 1 : 0;
}
