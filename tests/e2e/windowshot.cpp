// Saves a picture of one X window, or of a rectangle of it:
//   windowshot <window id> <file.png> [x y width height]
// The end-to-end scripts use it for screenshots of the running clients and
// to compare a part of a window before and after a step.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3 && argc != 7) {
        std::fprintf(stderr, "usage: windowshot <window id> <file.png> [x y width height]\n");
        return 2;
    }
    bool ok = false;
    const WId id = QString::fromLocal8Bit(argv[1]).toULongLong(&ok, 0);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!ok || !screen) {
        std::fprintf(stderr, "windowshot: no window id or no screen\n");
        return 2;
    }
    int rect[4] = { 0, 0, -1, -1 };
    for (int i = 0; argc == 7 && i < 4; ++i) {
        bool number = false;
        rect[i] = QString::fromLocal8Bit(argv[3 + i]).toInt(&number);
        if (!number || rect[i] < (i < 2 ? 0 : 1)) {
            std::fprintf(stderr, "windowshot: bad rectangle\n");
            return 2;
        }
    }
    const QPixmap picture = screen->grabWindow(id, rect[0], rect[1], rect[2], rect[3]);
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "windowshot: window %s not saved\n", argv[1]);
        return 1;
    }
    return 0;
}
