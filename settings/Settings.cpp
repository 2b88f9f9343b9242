/*
 * Moves the window's state between a SettingsWindow and the stored registry text. read() loads the
 * store and hands it to apply(), which sets the values in a fixed order, since later steps build
 * on earlier ones. write() loads the store again, sets what values() collects and saves it, so
 * entries it does not set survive. The names in apply() and values() must stay the same, or a
 * value written is not found again. A value of the wrong type ends apply() early through
 * ReadError.
 */
#include "settings/Settings.h"

#include "settings/LayoutDefaults.h"
#include "settings/RegistryHive.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsWindow.h"
#include "settings/TitleBarReach.h"
#include "fontlist/CharsetTable.h"
#include "fontlist/IntegerParse.h"

#include <algorithm>
#include <limits>
#include <optional>

const QString Settings::ProgramKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Ostrakane\\Quorvel");
// Built from ProgramKey, which must therefore be defined first.
const QString Settings::SectionKey = Settings::ProgramKey + QStringLiteral("\\Settings");

namespace {

using Toggle = SettingsWindow::Toggle;
using Pane = SettingsWindow::Pane;
using PointSize = SettingsWindow::PointSize;

// Compared exactly, case included; any other stored text counts as not maximized.
const QString Maximized = QStringLiteral("Maximized");
const QString Normal = QStringLiteral("Normal");

// A value that is not a string type and holds data.
struct ReadError {};

// Reads typed values from the settings section with a fallback for what is missing. It looks for
// the section once, when constructed, and keeps a reference, so the store must outlive it.
class Reader {
public:
    explicit Reader(const RegistryHive &store)
        : m_store(store), m_sectionOpen(store.keyExists(Settings::SectionKey))
    {
    }

    // The value's text; nothing when the section or the value is missing.
    std::optional<QString> text(const QString &name) const
    {
        if (!m_sectionOpen)
            return std::nullopt;
        const auto value = m_store.value(Settings::SectionKey, name);
        if (!value)
            return std::nullopt;
        // Tested before the type, so a value without data reads as empty text whatever its type
        // is.
        if (value->data.isEmpty())
            return QString();
        // Malformed lines land here too, since their data is the line itself and their type is not
        // a string.
        if (value->type != RegistryHive::RegSz && value->type != RegistryHive::RegExpandSz)
            throw ReadError();
        // The text ends at the first zero byte, as a C string does; data without one is taken
        // whole.
        const qsizetype zero = value->data.indexOf('\0');
        return QString::fromUtf8(zero < 0 ? value->data : value->data.first(zero));
    }

    QString text(const QString &name, const QString &fallback) const
    {
        return text(name).value_or(fallback);
    }

    int integer(const QString &name, int fallback) const
    {
        const auto t = text(name);
        if (!t)
            return fallback;
        // Text that does not parse as an integer gives the fallback, just as a missing value does.
        // Neither ends the reading.
        return parseInteger(*t).value_or(fallback);
    }

    bool boolean(const QString &name, bool fallback) const
    {
        // Any number but 0 counts as on.
        return integer(name, fallback ? 1 : 0) != 0;
    }

private:
    const RegistryHive &m_store;
    bool m_sectionOpen;
};

// A window position or size held within Qt's limit for a window's size
// (QWIDGETSIZE_MAX): beyond it no window can go, and the window system's
// int arithmetic on bounds could overflow.
constexpr qint64 MaxGeometry = (1 << 24) - 1;

// Takes 64 bits, so the sums made by the callers are held in range before they are narrowed to
// int.
int geometry(qint64 v)
{
    return int(std::clamp(v, -MaxGeometry, MaxGeometry));
}

struct ToggleValue {
    const char *name;
    Toggle toggle;
    bool fallback;
};

// Shared by apply() and values(), so a toggle added here is both read and written. Own Script
// Samples is kept out because it has to be applied last.
const ToggleValue Toggles[] = {
    {"Always On Top", Toggle::AlwaysOnTop, false},
    {"Tools Panel", Toggle::ToolsPanel, true},
    {"Char Map", Toggle::CharMap, true},
    {"Font Sample", Toggle::FontSample, true},
    {"Bold", Toggle::Bold, false},
    {"Italic", Toggle::Italic, false},
    {"Underline", Toggle::Underline, false},
    {"Strike Out", Toggle::StrikeOut, false},
};

QString boolText(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

}

// Returns the number of steps done: 24 when all went through, fewer when a value could not be
// read.
int Settings::apply(const RegistryHive &store, SettingsWindow &w)
{
    const Reader r(store);
    int applied = 0;
    try {
        // Each geometry step asks for the screen again and uses the values
        // already applied, so a stored size without a position is centred.
        // All of it in 64 bits, on values held within what a window can be.
        QSize screen = w.screenSize();
        // With a screen 1080 high, a missing value gives 540 and a stored 2000 is cut to 1080.
        w.setOuterHeight(geometry(std::min<qint64>(r.integer(QStringLiteral("Window Height"), screen.height() / 2),
                                                   screen.height())));
        ++applied;

        screen = w.screenSize();
        w.setOuterWidth(geometry(std::min<qint64>(r.integer(QStringLiteral("Window Width"), screen.width() / 2),
                                                  screen.width())));
        ++applied;

        screen = w.screenSize();
        {
            // Uses the width the window has now, so the width step must come first. On a screen
            // 1920 wide with a window of 800, a missing value gives 560, and a stored 1500 would
            // end at 2300 and is moved back to 1120. A negative position passes here and is left
            // to keepTitleBarReachable().
            const qint64 width = w.outerBounds().width();
            qint64 left = r.integer(QStringLiteral("Window Left"), geometry((screen.width() - width) / 2));
            if (screen.width() < left + width)
                left = screen.width() - width;
            w.setOuterLeft(geometry(left));
        }
        ++applied;

        screen = w.screenSize();
        {
            // The same for the vertical position, which needs the height set before.
            const qint64 height = w.outerBounds().height();
            qint64 top = r.integer(QStringLiteral("Window Top"), geometry((screen.height() - height) / 2));
            if (screen.height() < top + height)
                top = screen.height() - height;
            w.setOuterTop(geometry(top));
        }
        ++applied;

        w.setPaneHeight(Pane::FontSample,
                        r.integer(QStringLiteral("FontSample Height"), LayoutDefaults::FontSampleHeight));
        ++applied;
        w.setPaneHeight(Pane::CharMap, r.integer(QStringLiteral("CharMap Height"), LayoutDefaults::CharMapHeight));
        ++applied;
        // The header is not fitted to the window yet: its width is still
        // the layout's.
        w.setHeaderSection(0, std::clamp(r.integer(QStringLiteral("HC Width 1"), w.headerWidth() / 2),
                                         0, LayoutDefaults::MaxSectionWidth));
        ++applied;
        w.setHeaderSection(1, std::clamp(r.integer(QStringLiteral("HC Width 2"), w.headerWidth() / 2),
                                         0, LayoutDefaults::MaxSectionWidth));
        ++applied;

        // A click is made only where the stored state differs from the window's, so a toggle that
        // is already right is left alone.
        for (const ToggleValue &t : Toggles) {
            if (r.boolean(QString::fromLatin1(t.name), t.fallback) != w.isChecked(t.toggle))
                w.click(t.toggle);
            ++applied;
        }

        w.setMaximized(r.text(QStringLiteral("Window State"), Normal) == Maximized);
        ++applied;
        w.setSampleText(r.text(QStringLiteral("Sample Text"), QString()));
        ++applied;
        // The window gets the size as a number and as text, both from the parsed value, so the two
        // agree.
        const int size = r.integer(QStringLiteral("Sample Size"), 12);
        w.setSampleSize(size, integerText(size));
        ++applied;
        // The fallback for the three point sizes is what the window has already, so a missing
        // value changes nothing.
        w.setPointSize(PointSize::FontSample,
                       r.integer(QStringLiteral("FSFontSample"), w.pointSize(PointSize::FontSample)));
        ++applied;
        w.setPointSize(PointSize::CharMap,
                       r.integer(QStringLiteral("FSCharMap"), w.pointSize(PointSize::CharMap)));
        ++applied;
        w.setPointSize(PointSize::PopupChar,
                       r.integer(QStringLiteral("FSPopupChar"), w.pointSize(PointSize::PopupChar)));
        ++applied;
        // Keeps the low byte, so that any stored number gives a code from 0 to 255: 257 becomes 1
        // and -1 becomes 255.
        const auto code = std::uint8_t(r.integer(QStringLiteral("Charset"), 1) & 0xff);
        w.setCharset(code, CharsetTable::rowForCode(code));
        ++applied;
        // Last, so that a file written before it reads as before, with the
        // toggle on.
        if (r.boolean(QStringLiteral("Own Script Samples"), true) != w.isChecked(Toggle::OwnScriptSamples))
            w.click(Toggle::OwnScriptSamples);
        ++applied;
    } catch (const ReadError &) {
        // The values before this one stay applied, the rest keep their
        // starting values.
    }
    // Whatever was applied, the window is not lost off the screens.
    keepTitleBarReachable(w);
    return applied;
}

void Settings::keepTitleBarReachable(SettingsWindow &w)
{
    // A maximized window is placed by the window system.
    if (w.isMaximized())
        return;
    // Both coordinates are worked out from one reading of the bounds, before either is moved. A
    // coordinate that needs no change is not set.
    const QRect outer = w.outerBounds();
    const QPoint topLeft = TitleBarReach::reachableTopLeft(outer, w.frameMargins(), w.screenAreas());
    if (topLeft.x() != outer.left())
        w.setOuterLeft(topLeft.x());
    if (topLeft.y() != outer.top())
        w.setOuterTop(topLeft.y());
}

namespace {

// What cannot be read at all is moved aside, kept, and the store starts
// afresh; a file read in part gives what was read.
SettingsFile::LoadResult loadOrMoveAside(SettingsFile &file, RegistryHive &hive)
{
    const SettingsFile::LoadResult result = file.load(hive);
    // Once the file is out of the way the result is Missing, so the callers may save a new one.
    // Unreadable remains only when the move failed, and the callers then do not save over the
    // file.
    if (result == SettingsFile::LoadResult::Unreadable && file.moveAside())
        return SettingsFile::LoadResult::Missing;
    return result;
}

}

int Settings::read(const QString &storePath, SettingsWindow &window)
{
    SettingsFile file(storePath);
    RegistryHive store;
    // The load has to come first, as it fills the store that keyExists() asks. A store without the
    // program's key gets it at once, before the window has any settings to save.
    if (loadOrMoveAside(file, store) != SettingsFile::LoadResult::Unreadable && !store.keyExists(ProgramKey)) {
        store.createKey(ProgramKey);
        file.save(store);
    }
    return apply(store, window);
}

// The order here is the order of the lines in a new section, since setValue() puts a new value
// after the last one. Values already stored keep their place.
QList<QPair<QString, QString>> Settings::values(const SettingsWindow &w)
{
    QList<QPair<QString, QString>> values;
    const auto add = [&values](const char *name, const QString &text) {
        values.append({QString::fromLatin1(name), text});
    };
    const QRect bounds = w.outerBounds();
    add("Window Left", integerText(bounds.left()));
    add("Window Top", integerText(bounds.top()));
    add("Window Width", integerText(bounds.width()));
    add("Window Height", integerText(bounds.height()));
    add("FontSample Height", integerText(w.paneHeight(Pane::FontSample)));
    add("CharMap Height", integerText(w.paneHeight(Pane::CharMap)));
    add("HC Width 1", integerText(w.headerSection(0)));
    add("HC Width 2", integerText(w.headerSection(1)));
    for (const ToggleValue &t : Toggles)
        add(t.name, boolText(w.isChecked(t.toggle)));
    add("Window State", w.isMaximized() ? Maximized : Normal);
    add("Sample Text", w.sampleText());
    add("Sample Size", integerText(w.sampleSize()));
    add("Charset", integerText(w.charset()));
    add("FSFontSample", integerText(w.pointSize(PointSize::FontSample)));
    add("FSCharMap", integerText(w.pointSize(PointSize::CharMap)));
    add("FSPopupChar", integerText(w.pointSize(PointSize::PopupChar)));
    add("Own Script Samples", boolText(w.isChecked(Toggle::OwnScriptSamples)));
    return values;
}

bool Settings::write(const QString &storePath, const SettingsWindow &window)
{
    SettingsFile file(storePath);
    RegistryHive store;
    if (loadOrMoveAside(file, store) == SettingsFile::LoadResult::Unreadable)
        return false;
    // Done before the values, so that in a new store the program's own section comes ahead of the
    // settings section, which setValue() creates.
    store.createKey(ProgramKey);
    // Numbers and switches are stored as strings too, the one kind besides expandable strings that
    // Reader accepts. Setting a value replaces its type, so one that ended the reading before is
    // readable afterwards.
    for (const auto &[name, text] : values(window))
        store.setValue(SectionKey, name, RegistryHive::stringValue(text));
    return file.save(store);
}
