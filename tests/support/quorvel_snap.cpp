// quorvel_snap WINDOW-ID OUT.png: saves a picture of an X window.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: quorvel_snap WINDOW-ID OUT.png\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    bool ok = false;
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
    return 0;
}
