#pragma once

#include "FontSpec.h"
#include "RenderTarget.h"
#include "SampleRequest.h"

#include <QFont>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CoverageIndex;
class QPainter;
class TextEngine;

// The way from a FontSpec to what draws it. A sample font resolves through
// fontconfig to a face, measured and drawn by our own text engine; the
// interface font is a plain QFont. Qt's own family matching is O(N) per new
// font, so no sample font ever goes through it.
class FontSystem {
public:
    // The largest pixel size handed to the font system on screen; the
    // program's own fields keep whatever the user typed. A glyph's mask
    // grows with the square of the size, and a screen shows no more than
    // this; on paper a glyph is its outline, which costs the same at any
    // size, so paper goes up to the largest size a face is opened at.
    static constexpr int MaxPixelSize = 2048;
    static constexpr int MaxPaperPixelSize = 16384;

    static FontSystem &instance();
    ~FontSystem();

    // From now on Qt's own font database is filled from the interface's
    // families and their fallback fonts alone, not every installed face (Qt
    // lists and keeps all of them at its first text): called before any
    // text is laid out, as the program starts. A family a QFont from here
    // names later joins it then. The installed families here are all kept.
    void keepQtToInterfaceFonts();

    // Every English family name of the installed faces, each once, plus
    // "Default", sorted ignoring case with the user's collation.
    const QStringList &installedFamilies() const;
    // False while fontconfig is still reading the installed fonts, when the
    // read outlasts FaceCatalogue::ReadBoundMs: no family is installed
    // meanwhile. `read` runs on this thread once they have been taken in;
    // never when they were read at the start.
    bool fontsRead() const;
    void whenFontsRead(std::function<void()> read);

    // A font file opened for this run: its faces join the families, drawn
    // from the file like any installed face. The families it carries (some
    // may be installed ones too); empty when fontconfig reads no face in it.
    QStringList openFontFile(const QString &file);
    // The files opened for this run that are still read.
    QStringList openedFiles() const;
    // The folders fontconfig reads the installed fonts from, subfolders too.
    QStringList fontFolders() const;
    // The files of a family's installed faces, none of an opened file.
    QStringList installedFiles(const QString &family) const;

    // fontconfig's fonts read afresh, as at start, with the given opened
    // files among them: readFonts() runs on any thread, takeFonts() here
    // puts what it read in place of the fonts known so far.
    struct FreshFonts;
    static std::shared_ptr<FreshFonts> readFonts(const QStringList &openedFiles);
    // The same as a call to run on another thread, its faces numbered there
    // against the fonts known now, so that takeFonts() has less to do.
    std::function<std::shared_ptr<FreshFonts>()> fontReader(const QStringList &openedFiles) const;
    void takeFonts(const std::shared_ptr<FreshFonts> &fresh);
    // Both at once, the opened files kept.
    // Nothing while the first read is still under way: it fills the list
    // when it ends.
    void reloadFonts()
    {
        if (fontsRead())
            takeFonts(readFonts(openedFiles()));
    }

    // The family name that "Default" (any case) stands for.
    QString defaultFamily() const;

    // Which families can show a text, from the catalogue's fonts; its faces
    // are listed at the first question.
    CoverageIndex &coverage();
    // Has the coverage index list its faces on a helper thread now, so that
    // the first question (the list's first paint) finds it built or nearly.
    // Once; an index made anew after it is built at its first question.
    void buildCoverageAhead();
    // Changes when coverage() is made anew: what was taken from the one
    // before is no longer valid.
    int coverageGeneration() const;

    // Pixel size for the request on a surface of dpi pixels per inch, clamped
    // to 1..MaxPixelSize on screen, 1..MaxPaperPixelSize on paper.
    static int pixelSize(const FontSpec &request, int dpi, RenderTarget target = RenderTarget::Screen);

    // Ascent and descent of the request's line: for a sample font from the
    // resolved face's own tables (equal to what Qt would report for it), for
    // the interface font from Qt.
    struct LineMetrics {
        int ascent = 0;
        int descent = 0;
        int height() const { return ascent + descent; }
    };
    LineMetrics lineMetrics(const FontSpec &request, int dpi, RenderTarget target = RenderTarget::Screen);
    int lineHeight(const FontSpec &request, int dpi, RenderTarget target = RenderTarget::Screen)
    {
        return lineMetrics(request, dpi, target).height();
    }

    // A QFont that draws the face fontconfig picks for the request's family,
    // weight and slant: the interface font, and what tests compare the engine
    // with. An interface font takes characters its face lacks from fallback
    // fonts as the desktop's widgets do; a sample font has no font merging.
    QFont qfont(const FontSpec &request, int dpi);

    // True when the face resolved for the family is a symbol-encoded font.
    bool isSymbolFont(const FontSpec &request);
    // The characters fontconfig says the face a request resolves to maps:
    // the face its samples are drawn in, of all the family's faces of that
    // style. Valid until coverageGeneration() changes; null for none.
    const struct _FcCharSet *drawnCharset(const FontSpec &request);

    // The sample's advance in pixels, and the sample drawn with its line's
    // top-left at (x, top) in the request's colour (outlines on paper).
    // Nothing, and nothing drawn, when the face cannot be opened.
    // The background, when valid, is filled behind the advance and the line.
    std::optional<int> sampleWidth(const FontSpec &request, int dpi, QStringView text,
                                   RenderTarget target = RenderTarget::Screen);
    // Many samples in one request on screen, the line of text i with its
    // top-left at at[i], composited at once; false, and nothing drawn,
    // when the face cannot be opened.
    bool drawSamples(QPainter &painter, const FontSpec &request, int dpi, const QList<QPoint> &at,
                     const QStringList &texts, const QColor &background);
    // The advances of many samples in one request, its face resolved once.
    std::optional<QList<int>> sampleWidths(const FontSpec &request, int dpi, const QStringList &texts,
                                           RenderTarget target = RenderTarget::Screen);
    std::optional<int> drawSample(QPainter &painter, const FontSpec &request, int dpi, int x, int top,
                                  QStringView text, const QColor &background, RenderTarget target);

    // Samples a paint or a printout is about to draw, each resolved to its
    // face here and rendered ahead on several threads (TextEngine::prepare);
    // those whose font has no face are left out. On screen, at a device
    // pixel ratio other than 1, they are rendered at the device's size, as
    // the paint will draw them (TextEngine::deviceFace), and their places
    // are given in logical pixels, made device pixels here.
    void prepareSamples(int dpi, std::vector<SampleRequest> requests, double ratio = 1);
    // fontconfig's rules for drawing these families in a style looked up on
    // another thread, for a paint soon after (the rows a page away): what
    // they say is the same, only found sooner. Families already known cost
    // a look each.
    void lookAhead(const QStringList &families, FontStyle style);
    // Writes the faces' metrics learnt this run to the cache on disk, when
    // there is anything new; in the background, or before returning.
    void saveMetricsCache(bool inBackground);
    // While one lives, prepareSamples() hands its samples to the helper
    // threads and returns, so that this thread goes on gathering the next
    // view's; when the last goes, it joins in and waits for them all.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
    };

    // The face a request's family, weight and slant resolve to, and what the
    // font system adds to it: bold and oblique where the face lacks them.
    struct ResolvedFace {
        QString file;          // empty when no font is installed at all
        int index = 0;
        QString qtFamily;      // the family name Qt knows the face by
        QString styleName;
        bool syntheticBold = false;
        bool syntheticItalic = false;
    };
    ResolvedFace resolve(const FontSpec &request);

    // What the engine draws a sample font with; nothing when no face is
    // installed at all.
    std::optional<SampleFace> textFace(const FontSpec &request, int dpi, RenderTarget target = RenderTarget::Screen);
    TextEngine &engine();

private:
    // Waits for and counts the lookups ahead, for tests (FontSystemTesting.h).
    friend class FontSystemTestAccess;

    FontSystem();
    struct Impl;
    std::unique_ptr<Impl> d;
};
