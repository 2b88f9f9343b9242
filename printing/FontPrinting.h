#pragma once

#include "FontPrintout.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class PrintProgress;
class QPrinter;

// The printer object of the run with its print and printer setup dialogs,
// and the Print Fonts command over them. The printer and whatever either
// dialog chose on it are kept until exit, never stored.
class FontPrinting {
public:
    FontPrinting();
    ~FontPrinting();

    // Answers the print dialog on the printer: the number of copies chosen,
    // or nothing when the user cancels. By default the platform's dialog is
    // shown; tests put their own answer here.
    std::function<std::optional<int>(QPrinter &)> printDialog;
    // Shows the printer setup dialog on the printer; its result is unused.
    std::function<void(QPrinter &)> setupDialog;

    // How long a printout runs before its progress dialog shows.
    std::chrono::milliseconds progressDelay{500};

    // The dialog, then `copies` separate jobs of the printout of `input`,
    // with a progress dialog whose Cancel ends the job being printed and
    // prints nothing further. Throws QuorvelError when there is no printer
    // to use or the chosen one cannot be opened; nothing is printed then.
    // While a printout runs the program handles its events, so a second
    // Print Fonts or Printer Setup then does nothing.
    void printFonts(const FontPrintout::Input &input);
    void printerSetup();
    bool busy() const { return m_busy; }
    // Ends the printout in progress after its current row, as Cancel does.
    void cancel();

    // Made on first use, so a run that never prints never asks the spooler.
    QPrinter &printer();

    static std::optional<int> showPrintDialog(QPrinter &printer);
    static void showSetupDialog(QPrinter &printer);

private:
    void checkPrinter();

    std::unique_ptr<QPrinter> m_printer;
    bool m_busy = false;
    PrintProgress *m_progress = nullptr;
    // The number of copies chosen last, offered at the next opening of the
    // dialog; 0 until the user has chosen one.
    int m_copies = 0;
};
