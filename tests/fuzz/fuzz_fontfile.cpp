// libFuzzer target over the text engine: any bytes as a font file are
// opened, measured, shaped, rendered, outlined and drawn on screen and on
// paper, in plain, bold and oblique, without a crash, a hang or a read past
// what the file holds.
#include "text/TextEngine.h"

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

const std::string &fontPath()
{
    static const std::string path = [] {
        char name[] = "/tmp/fuzz_fontfile-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0)
            ::close(fd);
        return std::string(name);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FILE *f = std::fopen(fontPath().c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    // A size and an index from the last bytes, so the corpus reaches both.
    const int px = size ? 1 + data[size - 1] % 97 : 12;
    const int index = size > 1 && data[size - 2] == 0xFF ? 1 : 0;
    const QString text = QStringLiteral("Hamburgefonstiv \u00e9\u0416\u05d0\u0627\u0644\ufb01 \U0001F600");

    TextEngine engine;
    QImage canvas(160, 64, QImage::Format_RGB32);
    for (int style = 0; style < 3; ++style) {
        SampleFace face;
        face.id = style;
        face.file = fontPath().c_str();
        face.index = index;
        face.px = style == 2 ? px * 7 : px;
        face.bold = style == 1;
        face.oblique = style == 2;
        face.ascent = face.px;
        face.descent = face.px / 4;
        engine.width(face, text);
        engine.isSymbolFace(face);
        if (const std::optional<TextEngine::Run> run = engine.layout(face, text)) {
            for (std::size_t i = 0; i < run->glyphs.size() && i < 48; ++i) {
                engine.glyph(face, run->glyphs[i].glyph, RenderTarget::Screen);
                engine.glyph(face, run->glyphs[i].glyph, RenderTarget::Paper);
            }
        }
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        engine.draw(p, face, 2, 2, text, {Qt::black, Qt::white, true, true, RenderTarget::Screen});
        engine.draw(p, face, 2, 30, text, {Qt::black, QColor(), false, true, RenderTarget::Paper});
    }
    return 0;
}
