#pragma once

#include <QDialog>
#include <QList>
#include <QPageSize>

class QComboBox;
class QDialogButtonBox;
class QPrinter;
class QRadioButton;

// The printer setup dialog: the printer, its paper and its orientation.
// It opens on the printer's current choice; OK makes the choice the
// printer's, Cancel leaves the printer as it was.
class PrinterSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit PrinterSetupDialog(QPrinter &printer, QWidget *parent = nullptr);

    // The entry for output to a PDF file, which is always offered.
    static QString fileEntry() { return QStringLiteral("Print to File (PDF)"); }

    QComboBox *PrinterBox = nullptr;
    QComboBox *PaperBox = nullptr;
    QRadioButton *PortraitButton = nullptr;
    QRadioButton *LandscapeButton = nullptr;
    QDialogButtonBox *Buttons = nullptr;

    void accept() override;

    // The papers a queue takes, or the common ones for a file (queue "").
    static QList<QPageSize> papersFor(const QString &queue);

private:
    // The papers of the printer chosen in PrinterBox, keeping `keep` chosen
    // where the printer has it, else that printer's default paper.
    void fillPapers(const QPageSize &keep);
    QString chosenQueue() const;

    QPrinter &m_printer;
};
