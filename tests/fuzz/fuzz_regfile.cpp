// libFuzzer target over the settings file reader: whatever the file holds,
// reading it, applying it to a window, setting values and writing it back
// never crash, and what is written reads back the same.
#include "app/RegistryStore.h"
#include "app/Settings.h"
#include "app/SettingsWindow.h"

#include <cstdint>
#include <cstdlib>

namespace {

const char *const Names[] = {"Window Height", "Window Width", "Window Left", "Window Top",
                             "FontSample Height", "CharMap Height", "HC Width 1", "HC Width 2",
                             "Always On Top", "Tools Panel", "Char Map", "Font Sample", "Bold",
                             "Italic", "Underline", "Strike Out", "Window State", "Sample Text",
                             "Sample Size", "FSFontSample", "FSCharMap", "FSPopupChar", "Charset",
                             "v", ""};

const QString Keys[] = {Settings::SectionKey, Settings::ProgramKey, QStringLiteral("HKEY_CURRENT_USER\\a")};

void check(bool ok)
{
    if (!ok)
        std::abort();
}

class Window : public SettingsWindow {
public:
    QSize screenSize() const override { return {1024, 768}; }
    QList<QRect> screenAreas() const override { return {QRect(0, 0, 1024, 768)}; }
    QMargins frameMargins() const override { return {}; }
    QRect outerBounds() const override { return bounds; }
    void setOuterLeft(int v) override { bounds.moveLeft(v); }
    void setOuterTop(int v) override { bounds.moveTop(v); }
    void setOuterWidth(int v) override { bounds.setWidth(v); }
    void setOuterHeight(int v) override { bounds.setHeight(v); }
    bool isMaximized() const override { return maximized; }
    void setMaximized(bool m) override { maximized = m; }
    int paneHeight(Pane p) const override { return panes[int(p)]; }
    void setPaneHeight(Pane p, int h) override { panes[int(p)] = h; }
    int headerWidth() const override { return 658; }
    int headerSection(int i) const override { return sections[i]; }
    void setHeaderSection(int i, int w) override
    {
        check(w >= 0 && w <= 10000);
        sections[i] = w;
    }
    bool isChecked(Toggle t) const override { return checks[int(t)]; }
    void click(Toggle t) override { checks[int(t)] = !checks[int(t)]; }
    QString sampleText() const override { return text; }
    void setSampleText(const QString &t) override { text = t; }
    int sampleSize() const override { return size; }
    void setSampleSize(int s, const QString &) override { size = s; }
    int pointSize(PointSize w) const override { return points[int(w)]; }
    void setPointSize(PointSize w, int s) override { points[int(w)] = s; }
    std::uint8_t charset() const override { return code; }
    void setCharset(std::uint8_t c, int row) override
    {
        check(row >= 0 && row < 19);
        code = c;
    }

    QRect bounds{195, 109, 666, 400};
    bool maximized = false;
    int panes[2] = {60, 103};
    int sections[2] = {300, 350};
    bool checks[8] = {false, true, true, true, false, false, false, false};
    QString text;
    int size = 12;
    int points[3] = {32, 12, 32};
    std::uint8_t code = 1;
};

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    RegistryStore store;
    store.parse(input);

    Window window;
    const int applied = Settings::apply(store, window);
    check(applied >= 0 && applied <= 23);

    // Writing back is stable and keeps every value as it was read.
    const QByteArray text = store.serialize();
    RegistryStore again;
    again.parse(text);
    check(again.serialize() == text);
    for (const QString &key : Keys) {
        check(again.keyExists(key) == store.keyExists(key));
        for (const char *name : Names)
            check(again.value(key, QString::fromLatin1(name)) == store.value(key, QString::fromLatin1(name)));
    }

    // Setting values (of the kinds the data picks) over whatever was there
    // reads back exactly, and leaves the others alone.
    const std::uint32_t types[] = {RegistryStore::RegSz, RegistryStore::RegExpandSz,
                                   RegistryStore::RegDword, RegistryStore::RegBinary};
    for (const auto &[name, text] : Settings::values(window))
        again.setValue(Settings::SectionKey, name, RegistryStore::stringValue(text));
    const RegistryStore::Value odd{types[size % 4], input.left(64)};
    again.setValue(Settings::SectionKey, QStringLiteral("v"), odd);
    RegistryStore third;
    third.parse(again.serialize());
    for (const auto &[name, text] : Settings::values(window))
        check(third.value(Settings::SectionKey, name) == RegistryStore::stringValue(text));
    check(third.value(Settings::SectionKey, QStringLiteral("v")) == odd);
    check(third.value(Keys[2], QStringLiteral("v")) == store.value(Keys[2], QStringLiteral("v")));
    return 0;
}
