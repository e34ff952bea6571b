// Saves a picture of one X window, or of a rectangle of it, or finds where a
// picture is drawn in it:
//   windowshot <window id> <file.png> [x y width height]
//   windowshot <window id> --find <picture.png>
// The end-to-end scripts use it for screenshots of the running clients, to
// compare a part of a window before and after a step, and to find a button
// by its picture, so that a click lands on it wherever the layout put it.
// --find prints the centre of the first place (top to bottom, left to right)
// where every opaque pixel of the picture shows, in window coordinates, and
// exits 1 when there is none.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Channels of a drawn pixel may differ a little from the picture's (colour
// depth of the display).
constexpr int kTolerance = 8;

struct Dot
{
    int x;
    int y;
    QRgb rgb;
};

bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= kTolerance && std::abs(qGreen(a) - qGreen(b)) <= kTolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= kTolerance;
}

int Find(const QPixmap& window, const QString& file)
{
    const QImage picture = QImage(file).convertToFormat(QImage::Format_ARGB32);
    if (picture.isNull()) {
        std::fprintf(stderr, "windowshot: no picture %s\n", qPrintable(file));
        return 2;
    }
    // Only the opaque pixels: the transparent ones show whatever lies below.
    std::vector<Dot> dots;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (qAlpha(p) == 255)
                dots.push_back({x, y, p});
        }
    }
    if (dots.empty()) {
        std::fprintf(stderr, "windowshot: %s has no opaque pixel\n", qPrintable(file));
        return 2;
    }
    const QImage shown = window.toImage().convertToFormat(QImage::Format_RGB32);
    for (int top = 0; top + picture.height() <= shown.height(); ++top) {
        for (int left = 0; left + picture.width() <= shown.width(); ++left) {
            bool all = true;
            for (const Dot& d : dots) {
                if (!Near(shown.pixel(left + d.x, top + d.y), d.rgb)) {
                    all = false;
                    break;
                }
            }
            if (all) {
                std::printf("%d %d\n", left + picture.width() / 2, top + picture.height() / 2);
                return 0;
            }
        }
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const bool find = argc == 4 && qstrcmp(argv[2], "--find") == 0;
    if (argc != 3 && argc != 7 && !find) {
        std::fprintf(stderr, "usage: windowshot <window id> <file.png> [x y width height]\n"
                             "       windowshot <window id> --find <picture.png>\n");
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
    if (picture.isNull()) {
        std::fprintf(stderr, "windowshot: window %s not grabbed\n", argv[1]);
        return 1;
    }
    if (find)
        return Find(picture, QString::fromLocal8Bit(argv[3]));
    if (!picture.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "windowshot: window %s not saved\n", argv[1]);
        return 1;
    }
    return 0;
}
