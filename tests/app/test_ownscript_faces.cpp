// A family whose faces of one style map different characters (a Type 1 and
// an OpenType file of one font): whether its row keeps the typed text is
// decided by the face the row is drawn in, the one fontconfig matches.
#include "fontlist/OwnScriptSample.h"
#include "platform/Application.h"
#include "text/FontSystem.h"

#include <QTest>

#include <fontconfig/fontconfig.h>

namespace {

// The file fontconfig itself matches for the family, asked here.
QByteArray matchedFile(const char *family)
{
    FcPattern *p = FcNameParse(reinterpret_cast<const FcChar8 *>(family));
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    FcPattern *m = FcFontMatch(nullptr, p, &result);
    QByteArray file;
    FcChar8 *f = nullptr;
    if (m && FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch)
        file = reinterpret_cast<const char *>(f);
    if (m)
        FcPatternDestroy(m);
    FcPatternDestroy(p);
    return file;
}

} // namespace

class TestOwnScriptFaces : public QObject {
    Q_OBJECT
private slots:
    void drawnFaceDecides()
    {
        // The set holds what the case needs: the matched face maps the
        // name's letters, another face of the family does not.
        QVERIFY(matchedFile("D050000L").endsWith(".otf"));
        FontSystem &fonts = FontSystem::instance();
        QVERIFY(fonts.installedFamilies().contains(QStringLiteral("D050000L")));
        QCOMPARE(fonts.resolve(FontSpec::sample(QStringLiteral("D050000L"), 12, 1, {})).file,
                 QString::fromUtf8(matchedFile("D050000L")));

        OwnScriptSample own;
        QCOMPARE(own.replacement(QStringLiteral("D050000L"), QStringLiteral("D050000L")), QString());
        QCOMPARE(own.replacement(QStringLiteral("D050000L"), QStringLiteral("Hello")), QString());
        // A text its drawn face lacks is still replaced.
        QVERIFY(!own.replacement(QStringLiteral("DejaVu Sans"), QStringLiteral("漢字かな")).isEmpty());
    }
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestOwnScriptFaces t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_ownscript_faces.moc"
