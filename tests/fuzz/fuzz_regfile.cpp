// libFuzzer target over the settings file reader: whatever the file holds,
// reading it, applying it to a window, setting values and writing it back
// never crash, and what is written reads back the same.
#include "settings/RegistryHive.h"
#include "settings/Settings.h"
#include "support/FakeSettingsWindow.h"

#include <cstdint>
#include <cstdlib>

namespace {

const char *const Names[] = {"Window Height", "Window Width", "Window Left", "Window Top",
                             "FontSample Height", "CharMap Height", "HC Width 1", "HC Width 2",
                             "Always On Top", "Tools Panel", "Char Map", "Font Sample", "Bold",
                             "Italic", "Underline", "Strike Out", "Window State", "Sample Text",
                             "Sample Size", "FSFontSample", "FSCharMap", "FSPopupChar", "Charset",
                             "Own Script Samples", "v", ""};

const QString Keys[] = {Settings::SectionKey, Settings::ProgramKey, QStringLiteral("HKEY_CURRENT_USER\\a")};

void check(bool ok)
{
    if (!ok)
        std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    RegistryHive store;
    store.parse(input);

    FakeSettingsWindow window;
    const int applied = Settings::apply(store, window);
    check(applied >= 0 && applied <= 24);
    // The read sets each at most once: the values they end with are its own.
    for (int width : window.sections)
        check(width >= 0 && width <= 10000);
    check(window.row >= 0 && window.row < 19);

    // Writing back is stable and keeps every value as it was read.
    const QByteArray text = store.serialize();
    RegistryHive again;
    again.parse(text);
    check(again.serialize() == text);
    for (const QString &key : Keys) {
        check(again.keyExists(key) == store.keyExists(key));
        for (const char *name : Names)
            check(again.value(key, QString::fromLatin1(name)) == store.value(key, QString::fromLatin1(name)));
    }

    // Setting values (of the kinds the data picks) over whatever was there
    // reads back exactly, and leaves the others alone.
    const std::uint32_t types[] = {RegistryHive::RegSz, RegistryHive::RegExpandSz,
                                   RegistryHive::RegDword, RegistryHive::RegBinary};
    for (const auto &[name, text] : Settings::values(window))
        again.setValue(Settings::SectionKey, name, RegistryHive::stringValue(text));
    const RegistryHive::Value odd{types[size % 4], input.left(64)};
    again.setValue(Settings::SectionKey, QStringLiteral("v"), odd);
    RegistryHive third;
    third.parse(again.serialize());
    for (const auto &[name, text] : Settings::values(window))
        check(third.value(Settings::SectionKey, name) == RegistryHive::stringValue(text));
    check(third.value(Settings::SectionKey, QStringLiteral("v")) == odd);
    check(third.value(Keys[2], QStringLiteral("v")) == store.value(Keys[2], QStringLiteral("v")));
    return 0;
}
