#include "OptionsUnit.h"

#include "DialogLayout.h"
#include "HelpAccess.h"
#include "fontlist/IntegerParse.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <utility>

namespace {

constexpr QSize ClientSize(299, 106);
constexpr int EditLeft = 172;
constexpr int LabelGap = 6;     // between the widest label and the boxes

} // namespace

TOptionsForm::TOptionsForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("Quorvel - Options"));
    setProperty("helpContext", HelpContext);
    setFont(DialogLayout::font(FontSpec::interfaceFont(), this));

    using DialogLayout::label;
    FSCharMapLabel = label(this, "FSCharMapLabel", QStringLiteral("Font size for 'Char Map' window"), {4, 8});
    FSFontSampleLabel = label(this, "FSFontSampleLabel", QStringLiteral("Font size for 'Font Sample' window"), {4, 32});
    FSPopupCharLabel = label(this, "FSPopupCharLabel", QStringLiteral("Font size for popup char sample"), {4, 56});

    const auto edit = [this](const char *name, const QRect &geometry) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(geometry);
        e->installEventFilter(this);
        return e;
    };
    FSCharMapEdit = edit("FSCharMapEdit", {EditLeft, 4, 121, 21});
    FSFontSampleEdit = edit("FSFontSampleEdit", {EditLeft, 28, 121, 21});
    FSPopupCharEdit = edit("FSPopupCharEdit", {EditLeft, 52, 121, 21});
    // Each box is named by its label, as a screen reader reads it.
    FSCharMapLabel->setBuddy(FSCharMapEdit);
    FSFontSampleLabel->setBuddy(FSFontSampleEdit);
    FSPopupCharLabel->setBuddy(FSPopupCharEdit);

    using DialogLayout::button;
    OkButton = button(this, "OkButton", QStringLiteral("OK"), QStyle::SP_DialogOkButton, {60, 80, 75, 25});
    CancelButton = button(this, "CancelButton", QStringLiteral("Cancel"), QStyle::SP_DialogCancelButton, {140, 80, 75, 25});
    HelpButton = button(this, "HelpButton", QStringLiteral("&Help"), QStyle::SP_DialogHelpButton, {220, 80, 75, 25});
    OkButton->setDefault(true);

    const int grow = DialogLayout::overflow({FSCharMapLabel, FSFontSampleLabel, FSPopupCharLabel},
                                            LabelGap, EditLeft);
    DialogLayout::shiftRight({FSCharMapEdit, FSFontSampleEdit, FSPopupCharEdit, OkButton, CancelButton,
                              HelpButton}, grow);
    setFixedSize(ClientSize + QSize(grow, 0));

    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Help shows the dialog's own topic and leaves the dialog open.
    connect(HelpButton, &QPushButton::clicked, this, [this] { HelpAccess::helpButtonClick(HelpButton); });

    setTabOrder(FSCharMapEdit, FSFontSampleEdit);
    setTabOrder(FSFontSampleEdit, FSPopupCharEdit);
    setTabOrder(FSPopupCharEdit, OkButton);
    setTabOrder(OkButton, CancelButton);
    setTabOrder(CancelButton, HelpButton);
}

void TOptionsForm::setSizes(const PaneSizes &sizes)
{
    FSCharMapEdit->setText(integerText(sizes.charMap));
    FSFontSampleEdit->setText(integerText(sizes.fontSample));
    FSPopupCharEdit->setText(integerText(sizes.popupChar));
}

PaneSizes TOptionsForm::sizesFrom(const PaneSizes &previous) const
{
    PaneSizes s = previous;
    if (const auto v = parseInteger(FSCharMapEdit->text()))
        s.charMap = *v;
    if (const auto v = parseInteger(FSFontSampleEdit->text()))
        s.fontSample = *v;
    if (const auto v = parseInteger(FSPopupCharEdit->text()))
        s.popupChar = *v;
    return s;
}

bool TOptionsForm::edit(PaneSizes &sizes)
{
    setSizes(sizes);
    if (exec() != QDialog::Accepted)
        return false;
    sizes = sizesFrom(sizes);
    return true;
}

void TOptionsForm::setVisible(bool visible)
{
    const bool opening = visible && !isVisible();
    if (opening) {
        DialogLayout::centreOnScreen(this);
        // Every opening starts in the first box with its value selected;
        // the selection is made again when the window takes the focus, as
        // the box's own text handling may drop it while the window opens.
        FSCharMapEdit->setFocus(Qt::OtherFocusReason);
        FSCharMapEdit->selectAll();
    }
    m_opening = opening;
    QDialog::setVisible(visible);
}

bool TOptionsForm::eventFilter(QObject *watched, QEvent *event)
{
    // A box entered by the keyboard (or any way but a mouse press on it)
    // selects its whole text; coming back to the window, or out of a menu,
    // keeps what was selected.
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const bool opening = reason == Qt::ActiveWindowFocusReason && std::exchange(m_opening, false);
        if (opening
            || (reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason
                && reason != Qt::PopupFocusReason))
            if (auto *e = qobject_cast<QLineEdit *>(watched))
                e->selectAll();
    }
    return QDialog::eventFilter(watched, event);
}
