#include "AboutUnit.h"

#include "DialogLayout.h"
#include "platform/GlyphButton.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QStyle>

namespace {

constexpr QSize ClientSize(332, 183);
constexpr QSize IconSize(32, 32);
constexpr int OkGlyphMargin = 2;
constexpr int LinkMargin = 14;  // between the address and the right edge
constexpr int LinkGap = 6;      // between a text and the link beside it
constexpr int RowGap = 2;       // the least space between rows of text
// The theme's colours, so the texts stay readable on a dark window too.
constexpr QPalette::ColorRole TextColour = QPalette::WindowText;
constexpr QPalette::ColorRole LinkColour = QPalette::Link;

const QString HomePage = QStringLiteral("https://quorvel.example.org/");
const QString MailAddress = QStringLiteral("quorvel@example.org");

FontSpec pixelFont(const char *family, int pixelHeight, bool bold = false, bool underline = false)
{
    FontSpec f;
    f.family = QString::fromLatin1(family);
    f.pixelHeight = pixelHeight;
    f.style.bold = bold;
    f.style.underline = underline;
    return f;
}

void paint(QLabel *l, const QFont &font, QPalette::ColorRole colour)
{
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, p.color(colour));
    l->setPalette(p);
    l->adjustSize();
}

} // namespace

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About Quorvel"));
    setFont(DialogLayout::font(pixelFont("System", 13), this));

    const QFont small = DialogLayout::font(pixelFont("MS Sans Serif", 11), this);
    const QFont link = DialogLayout::font(pixelFont("System", 13, true, true), this);

    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(QRect(QPoint(8, 8), IconSize));
    ProgramIcon->setScaledContents(true);

    using DialogLayout::label;
    ProductName = label(this, "ProductName", QStringLiteral("Quorvel"), {});
    paint(ProductName, DialogLayout::font(pixelFont("Arial", 27, true), this), TextColour);
    Version = label(this, "Version", QStringLiteral("Version 3.1"), {});
    paint(Version, small, TextColour);
    Copyright = label(this, "Copyright", QStringLiteral("Copyright \u00a9 Ostrakane"), {});
    paint(Copyright, small, TextColour);
    Freeware = label(this, "Freeware", QStringLiteral("This program is freeware."), {});
    paint(Freeware, small, TextColour);
    WebLabel = label(this, "WebLabel", QStringLiteral("Visit My Home Page "), {});
    paint(WebLabel, small, TextColour);
    MailLabel = label(this, "MailLabel", QStringLiteral("Or Mail Me"), {});
    paint(MailLabel, small, TextColour);

    HTMLLabel = label(this, "HTMLLabel", HomePage, {});
    MailtoLabel = label(this, "MailtoLabel", MailAddress, {});
    for (QLabel *l : {HTMLLabel, MailtoLabel}) {
        paint(l, link, LinkColour);
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
        // Reached with Tab and opened with Enter or Space, as links are.
        l->setFocusPolicy(Qt::TabFocus);
    }

    OkButton = new GlyphButton(style()->standardIcon(QStyle::SP_DialogOkButton, nullptr, this),
                               QStringLiteral("OK"), OkGlyphMargin, this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setFont(small);
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    setTabOrder(OkButton, HTMLLabel);
    setTabOrder(HTMLLabel, MailtoLabel);

    layOut();

    openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

// The layout's positions, then as far right and down as the fonts in use
// need so that no text runs under another: the links move right of the
// texts beside them, a row of text down below the one above, and the box
// grows with them. Where the texts fit, everything stays where it was drawn.
void TAboutBox::layOut()
{
    const struct { QLabel *label; QPoint at; } places[] = {
        {ProductName, {48, 8}}, {Version, {48, 48}},     {Copyright, {48, 64}},
        {Freeware, {48, 84}},   {WebLabel, {48, 108}},   {MailLabel, {48, 132}},
        {HTMLLabel, {152, 106}}, {MailtoLabel, {152, 130}},
    };
    for (const auto &p : places) {
        p.label->move(p.at);
        p.label->adjustSize();
    }
    OkButton->setGeometry(248, 154, 77, 25);

    DialogLayout::shiftRight({HTMLLabel, MailtoLabel},
                             DialogLayout::overflow({WebLabel, MailLabel}, LinkGap, HTMLLabel->x()));
    const int down = DialogLayout::stackRows({{ProductName}, {Version}, {Copyright}, {Freeware},
                                              {WebLabel, HTMLLabel}, {MailLabel, MailtoLabel}, {OkButton}},
                                             RowGap);
    const int grow = DialogLayout::overflow({HTMLLabel, MailtoLabel}, LinkMargin, ClientSize.width());
    DialogLayout::shiftRight({OkButton}, grow);
    setFixedSize(ClientSize + QSize(grow, down));
}

void TAboutBox::HTMLLabelClick()
{
    if (openUrl)
        openUrl(QUrl(HTMLLabel->text()));
}

void TAboutBox::MailtoLabelClick()
{
    if (openUrl)
        openUrl(QUrl(QStringLiteral("mailto:") + MailtoLabel->text()));
}

void TAboutBox::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        // The program's icon, as the main window shows it.
        QPixmap icon(QStringLiteral(":/quorvel.xpm"));
        if (icon.isNull())
            icon = windowIcon().pixmap(IconSize);
        ProgramIcon->setPixmap(icon);
        // The fonts may have changed since the last showing.
        layOut();
        DialogLayout::centreOnScreen(this);
        OkButton->setFocus(Qt::OtherFocusReason);
    }
    QDialog::setVisible(visible);
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    if (linkKeyOrFocus(qobject_cast<QLabel *>(watched), event))
        return true;
    // A link is clicked when the left button goes down and comes up on it.
    auto *l = qobject_cast<QLabel *>(watched);
    if (l && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        auto *m = static_cast<QMouseEvent *>(event);
        if (m->button() == Qt::LeftButton) {
            if (event->type() == QEvent::MouseButtonPress) {
                m_pressed = l;
            } else {
                const bool click = m_pressed == l && l->rect().contains(m->position().toPoint());
                m_pressed = nullptr;
                if (click && l == HTMLLabel)
                    HTMLLabelClick();
                else if (click && l == MailtoLabel)
                    MailtoLabelClick();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TAboutBox::linkKeyOrFocus(QLabel *l, QEvent *event)
{
    if (l != HTMLLabel && l != MailtoLabel)
        return false;
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const bool open = (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Space)
                          && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (!open)
            return false;
        if (l == HTMLLabel)
            HTMLLabelClick();
        else
            MailtoLabelClick();
        return true;
    }
    if (event->type() == QEvent::Paint && l->hasFocus()) {
        // The label draws itself, then the focus rectangle goes round it.
        static_cast<QObject *>(l)->event(event);
        QPainter p(l);
        QStyleOptionFocusRect focus;
        focus.initFrom(l);
        focus.backgroundColor = l->palette().color(QPalette::Window);
        l->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, l);
        return true;
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        l->update();
    return false;
}

void TAboutBox::keyPressEvent(QKeyEvent *e)
{
    // No Cancel button, so Esc does not close the box.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}
