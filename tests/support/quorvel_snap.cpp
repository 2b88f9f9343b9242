// quorvel_snap WINDOW-ID OUT.png: saves a picture of an X window.
#include <QGuiApplication>
#include <QPixmap>
#include <QImage>
#include <QScreen>
#include <QSet>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: quorvel_snap WINDOW-ID OUT.png\n");
        return 2;
    }
    // Must come before the application object, which chooses its platform plugin while it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    bool ok = false;
    // Base 0 lets the prefix decide, so 0x1a and 26 name the same window; text that is no number
    // leaves ok false.
    const WId wid = QString::fromLocal8Bit(argv[1]).toULongLong(&ok, 0);
    if (!ok || !QGuiApplication::primaryScreen()) {
        std::fprintf(stderr, "quorvel_snap: no window or no screen\n");
        return 1;
    }
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(wid);
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "quorvel_snap: could not grab or save\n");
        return 1;
    }
    // What the picture holds, for tests that check it is not blank.
    const QImage img = shot.toImage();
    QSet<QRgb> colours;
    // Every second pixel each way is enough to tell a picture from a blank. The limit is tested
    // between rows, so the count can end above 1000.
    for (int y = 0; y < img.height() && colours.size() < 1000; y += 2)
        for (int x = 0; x < img.width(); x += 2)
            colours.insert(img.pixel(x, y));
    std::printf("size=%dx%d\ncolors=%lld\n", img.width(), img.height(), (long long)colours.size());
    return 0;
}
