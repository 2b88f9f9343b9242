// Placeholder: resolves through Qt until the fontconfig/FreeType layer lands.
#include "FontSystem.h"

#include <QCollator>
#include <QFontDatabase>
#include <QFontMetrics>

struct FontSystem::Impl {
    QStringList families;
};

FontSystem &FontSystem::instance()
{
    static FontSystem fs;
    return fs;
}

FontSystem::FontSystem() : d(new Impl)
{
    d->families = QFontDatabase::families();
    d->families.append(QStringLiteral("Default"));
    QCollator c;
    c.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(d->families.begin(), d->families.end(), c);
}

FontSystem::~FontSystem() = default;

const QStringList &FontSystem::installedFamilies() const { return d->families; }

QString FontSystem::defaultFamily() const
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

int FontSystem::pixelSize(const FontSpec &spec, int dpi)
{
    std::int64_t px = spec.pixelHeight ? spec.pixelHeight : pointsToPixels(spec.size, dpi);
    if (px < 0)
        px = -px;
    return int(std::clamp<std::int64_t>(px, 1, MaxPixelSize));
}

QFont FontSystem::qfont(const FontSpec &spec, int dpi)
{
    QFont f(spec.family.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0 ? defaultFamily()
                                                                                   : spec.family);
    f.setPixelSize(pixelSize(spec, dpi));
    f.setBold(spec.style.bold);
    f.setItalic(spec.style.italic);
    f.setUnderline(spec.style.underline);
    f.setStrikeOut(spec.style.strikeOut);
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

int FontSystem::lineHeight(const FontSpec &spec, int dpi)
{
    return QFontMetrics(qfont(spec, dpi)).height();
}

bool FontSystem::isSymbolFont(const FontSpec &) { return false; }
