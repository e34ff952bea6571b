// Saves a picture of one X window, or of a rectangle of it, finds where a
// picture is drawn in it, or waits for what it shows:
//   windowshot <window id> <file.png> [x y width height]
//   windowshot <window id> --find <picture.png>
//   windowshot <window id> --settle [x y width height]
//   windowshot <window id> --until-changed <before.png> [x y width height]
// The end-to-end scripts use it for screenshots of the running clients, to
// compare a part of a window before and after a step, to find a button by
// its picture, so that a click lands on it wherever the layout put it, and
// to wait until a window shows what a click needs instead of sleeping.
// --find prints the centre of the first place (top to bottom, left to right)
// where every opaque pixel of the picture shows, in window coordinates, and
// exits 1 when there is none. --settle exits 0 once two pictures taken
// 150 ms apart are the same (the window is drawn and holds still), 1 when
// that does not happen within 10 s. --until-changed exits 0 once the picture
// differs from the one in the file and then holds still, 1 when it does not
// change within 15 s.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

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

constexpr int kSettleGapMs = 150;
constexpr int kSettleLimitMs = 10000;
constexpr int kChangeLimitMs = 15000;

QImage Grab(QScreen* screen, WId id, const int* rect)
{
    return screen->grabWindow(id, rect[0], rect[1], rect[2], rect[3]).toImage().convertToFormat(QImage::Format_RGB32);
}

int Settle(QScreen* screen, WId id, const int* rect)
{
    QElapsedTimer clock;
    clock.start();
    QImage last = Grab(screen, id, rect);
    while (clock.elapsed() < kSettleLimitMs) {
        QThread::msleep(kSettleGapMs);
        const QImage now = Grab(screen, id, rect);
        if (!now.isNull() && now == last)
            return 0;
        last = now;
    }
    return 1;
}

int UntilChanged(QScreen* screen, WId id, const int* rect, const QString& file)
{
    const QImage before = QImage(file).convertToFormat(QImage::Format_RGB32);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kChangeLimitMs) {
        const QImage now = Grab(screen, id, rect);
        if (!now.isNull() && now != before)
            return Settle(screen, id, rect);
        QThread::msleep(100);
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const bool find = argc == 4 && qstrcmp(argv[2], "--find") == 0;
    const bool settle = (argc == 3 || argc == 7) && qstrcmp(argv[2], "--settle") == 0;
    const bool untilChanged = (argc == 4 || argc == 8) && qstrcmp(argv[2], "--until-changed") == 0;
    if (argc != 3 && argc != 7 && !find && !untilChanged) {
        std::fprintf(stderr, "usage: windowshot <window id> <file.png> [x y width height]\n"
                             "       windowshot <window id> --find <picture.png>\n"
                             "       windowshot <window id> --settle [x y width height]\n"
                             "       windowshot <window id> --until-changed <before.png> [x y width height]\n");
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
    const int rectAt = untilChanged ? 4 : 3;
    for (int i = 0; argc == rectAt + 4 && i < 4; ++i) {
        bool number = false;
        rect[i] = QString::fromLocal8Bit(argv[rectAt + i]).toInt(&number);
        if (!number || rect[i] < (i < 2 ? 0 : 1)) {
            std::fprintf(stderr, "windowshot: bad rectangle\n");
            return 2;
        }
    }
    if (settle)
        return Settle(screen, id, rect);
    if (untilChanged)
        return UntilChanged(screen, id, rect, QString::fromLocal8Bit(argv[3]));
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
