// Draws the pictures of the chat window, its input box and its message pane
// in the client's flat style (the palette of the main icon set): white
// glyphs for the blue action bar, small coloured marks for notices and the
// font bar. Writes the PNGs, an animated GIF for the typing tip and the
// resource list, and the forty face pictures that go beside the program.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QColor Blue(45, 140, 240);
const QColor BlueLight(92, 170, 250);
const QColor BlueDark(26, 111, 209);
const QColor Green(46, 184, 114);
const QColor Red(229, 72, 77);
const QColor Amber(245, 166, 35);
const QColor Yellow(255, 204, 64);
const QColor GreyDark(107, 124, 143);
const QColor Ink(52, 73, 94);
const QColor White(255, 255, 255);

using Draw = std::function<void(QPainter&, const QSize&)>;

struct Item
{
    QString name;
    QSize size;
    Draw draw;
};

QPen Round(const QColor& c, double w)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Maps a 24-unit square grid onto the centre of the picture, `side` pixels wide.
void Grid(QPainter& p, const QSize& s, double side)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate((s.width() - side) / 2.0, (s.height() - side) / 2.0);
    p.scale(side / 24.0, side / 24.0);
}

// ---- action bar glyphs (white, 24-unit grid) -------------------------------

void Person(QPainter& p, const QColor& c, QPointF at = {12, 12}, double k = 1.0)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(at + QPointF(0, -4.5 * k), 4.2 * k, 4.2 * k);
    QPainterPath body;
    body.moveTo(at + QPointF(-8 * k, 9 * k));
    body.cubicTo(at + QPointF(-8 * k, 1 * k), at + QPointF(8 * k, 1 * k), at + QPointF(8 * k, 9 * k));
    body.closeSubpath();
    p.drawPath(body);
}

void Invite(QPainter& p, const QColor& c)
{
    Person(p, c, {10, 12});
    p.setPen(Round(c, 2.4));
    p.drawLine(QPointF(19.5, 5), QPointF(19.5, 12));
    p.drawLine(QPointF(16, 8.5), QPointF(23, 8.5));
}

void DeskPhone(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPainterPath base;
    base.addRoundedRect(QRectF(3, 11, 18, 10), 2.5, 2.5);
    p.drawPath(base);
    p.drawRoundedRect(QRectF(2, 4, 20, 5), 2.5, 2.5);
    p.drawRect(QRectF(6, 8, 3, 4));
    p.drawRect(QRectF(15, 8, 3, 4));
    p.setBrush(Blue);
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 3; ++k)
            p.drawEllipse(QPointF(8 + k * 4, 14.5 + r * 3.5), 1.1, 1.1);
}

void Mobile(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(6.5, 2, 11, 20), 2.5, 2.5);
    p.setBrush(Blue);
    p.drawRoundedRect(QRectF(8.3, 4.5, 7.4, 12), 1, 1);
    p.drawEllipse(QPointF(12, 19.2), 1.2, 1.2);
}

void Headset(QPainter& p, const QColor& c)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(Round(c, 2.4));
    p.drawArc(QRectF(4, 3, 16, 16), 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(2.5, 10, 5, 8), 2, 2);
    p.drawRoundedRect(QRectF(16.5, 10, 5, 8), 2, 2);
    p.setPen(Round(c, 1.8));
    p.setBrush(Qt::NoBrush);
    QPainterPath boom;
    boom.moveTo(5, 18);
    boom.quadTo(6, 22, 12, 21.5);
    p.drawPath(boom);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(12.5, 21.3), 1.8, 1.6);
}

void Camera(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(2, 7, 14, 11), 2.5, 2.5);
    QPainterPath lens;
    lens.moveTo(16.5, 11);
    lens.lineTo(22, 7.5);
    lens.lineTo(22, 17.5);
    lens.lineTo(16.5, 14);
    lens.closeSubpath();
    p.drawPath(lens);
}

void FileArrow(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPainterPath page;
    page.moveTo(4, 2);
    page.lineTo(13, 2);
    page.lineTo(18, 7);
    page.lineTo(18, 22);
    page.lineTo(4, 22);
    page.closeSubpath();
    p.drawPath(page);
    p.setPen(Round(Blue, 2.2));
    p.drawLine(QPointF(11, 18), QPointF(11, 9));
    p.drawLine(QPointF(11, 9), QPointF(7.5, 12.5));
    p.drawLine(QPointF(11, 9), QPointF(14.5, 12.5));
}

void RecordBook(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(3, 3, 15, 19), 2, 2);
    p.setPen(Round(Blue, 1.6));
    for (int k = 0; k < 3; ++k)
        p.drawLine(QPointF(6, 8 + k * 3.5), QPointF(15, 8 + k * 3.5));
    // A small clock: records are kept by time.
    p.setPen(Qt::NoPen);
    p.setBrush(Blue);
    p.drawEllipse(QPointF(17.5, 17.5), 6, 6);
    p.setBrush(c);
    p.drawEllipse(QPointF(17.5, 17.5), 4.6, 4.6);
    p.setPen(Round(Blue, 1.4));
    p.drawLine(QPointF(17.5, 17.5), QPointF(17.5, 14.6));
    p.drawLine(QPointF(17.5, 17.5), QPointF(19.6, 18.6));
}

Draw Action(std::function<void(QPainter&, const QColor&)> glyph, bool dim = false)
{
    return [glyph, dim](QPainter& p, const QSize& s) {
        Grid(p, s, s.width() * 0.86);
        glyph(p, dim ? QColor(255, 255, 255, 150) : White);
    };
}

// ---- input-box tool bar (24 by 14, glyph 14 high, dark ink) -----------------

void Smiley(QPainter& p)
{
    p.setPen(Round(QColor(214, 150, 20), 1.4));
    p.setBrush(Yellow);
    p.drawEllipse(QPointF(12, 12), 10.5, 10.5);
    p.setPen(Qt::NoPen);
    p.setBrush(Ink);
    p.drawEllipse(QPointF(8.3, 9.5), 1.8, 2.2);
    p.drawEllipse(QPointF(15.7, 9.5), 1.8, 2.2);
    p.setPen(Round(Ink, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(6.5, 7, 11, 10), 200 * 16, 140 * 16);
}

void LetterA(QPainter& p, const QColor& c, double bottom)
{
    p.setPen(Round(c, 2.8));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(5, bottom), QPointF(12, 2.5));
    p.drawLine(QPointF(12, 2.5), QPointF(19, bottom));
    p.drawLine(QPointF(8, bottom - 6), QPointF(16, bottom - 6));
}

void FontMark(QPainter& p)
{
    LetterA(p, Ink, 21);
}

void ColourMark(QPainter& p)
{
    LetterA(p, Ink, 16);
    const QColor bands[] = {Red, Amber, Green, Blue};
    for (int k = 0; k < 4; ++k)
        p.fillRect(QRectF(2 + k * 5, 19, 5, 4), bands[k]);
}

void ShakeMark(QPainter& p)
{
    p.setPen(Round(Ink, 1.8));
    p.setBrush(White);
    p.drawRoundedRect(QRectF(6, 4, 12, 16), 2, 2);
    p.setPen(Round(Amber, 2.0));
    p.drawLine(QPointF(2.5, 7), QPointF(2.5, 17));
    p.drawLine(QPointF(21.5, 7), QPointF(21.5, 17));
    p.setPen(Round(Ink, 1.4));
    p.drawLine(QPointF(9, 8.5), QPointF(15, 8.5));
    p.drawLine(QPointF(9, 12), QPointF(15, 12));
}

Draw Small(std::function<void(QPainter&)> glyph)
{
    return [glyph](QPainter& p, const QSize& s) {
        Grid(p, s, s.height());
        glyph(p);
    };
}

// ---- send row, switch, notices, font bar ----------------------------------

struct Shade
{
    QColor top, bottom;
};

Shade ButtonShade(const QString& state)
{
    if (state == u"hover")
        return {QColor(104, 184, 255), QColor(56, 150, 245)};
    if (state == u"press")
        return {QColor(28, 118, 218), QColor(22, 100, 190)};
    return {QColor(78, 166, 255), QColor(32, 132, 238)};
}

QLinearGradient Vertical(double h, const QColor& a, const QColor& b)
{
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    return g;
}

Draw DownArrow(const QString& state)
{
    return [state](QPainter& p, const QSize& s) {
        p.setRenderHint(QPainter::Antialiasing, true);
        const Shade c = ButtonShade(state);
        p.fillRect(QRect(QPoint(0, 0), s), Vertical(s.height(), c.top, c.bottom));
        p.setPen(Qt::NoPen);
        p.setBrush(White);
        const double cx = s.width() / 2.0, cy = s.height() / 2.0 + 1;
        QPainterPath tri;
        tri.moveTo(cx - 4, cy - 2.5);
        tri.lineTo(cx + 4, cy - 2.5);
        tri.lineTo(cx, cy + 2.5);
        tri.closeSubpath();
        p.drawPath(tri);
    };
}

// The thin bar beside the participants panel; the arrow points where the
// panel goes when clicked.
Draw Switch(bool pointRight, const QString& state)
{
    return [pointRight, state](QPainter& p, const QSize& s) {
        p.setRenderHint(QPainter::Antialiasing, true);
        const QColor fill = state == u"hover" ? BlueLight : state == u"pressed" ? BlueDark : QColor(186, 214, 244);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(0.5, 0.5, s.width() - 1, s.height() - 1), 2.5, 2.5);
        p.setBrush(state == u"normal" ? BlueDark : White);
        const double cy = s.height() / 2.0, l = 1.8, r = s.width() - 1.8;
        QPainterPath tri;
        if (pointRight) {
            tri.moveTo(l, cy - 4);
            tri.lineTo(r, cy);
            tri.lineTo(l, cy + 4);
        } else {
            tri.moveTo(r, cy - 4);
            tri.lineTo(l, cy);
            tri.lineTo(r, cy + 4);
        }
        tri.closeSubpath();
        p.drawPath(tri);
    };
}

Draw Badge(const QColor& fill, std::function<void(QPainter&)> mark)
{
    return [fill, mark](QPainter& p, const QSize& s) {
        Grid(p, s, s.width());
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QPointF(12, 12), 11, 11);
        mark(p);
    };
}

void InfoGlyph(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(White);
    p.drawEllipse(QPointF(12, 6.8), 2, 2);
    p.drawRoundedRect(QRectF(10.2, 10, 3.6, 9), 1.4, 1.4);
}

void CrossGlyph(QPainter& p)
{
    p.setPen(Round(White, 3.0));
    p.drawLine(QPointF(7.5, 7.5), QPointF(16.5, 16.5));
    p.drawLine(QPointF(16.5, 7.5), QPointF(7.5, 16.5));
}

Draw TipClose(const QString& state)
{
    return [state](QPainter& p, const QSize& s) {
        Grid(p, s, s.width());
        if (state != u"normal") {
            p.setPen(Qt::NoPen);
            p.setBrush(state == u"hover" ? Red : QColor(198, 47, 53));
            p.drawEllipse(QPointF(12, 12), 11, 11);
        }
        p.setPen(Round(state == u"normal" ? GreyDark : White, 2.8));
        p.drawLine(QPointF(8, 8), QPointF(16, 16));
        p.drawLine(QPointF(16, 8), QPointF(8, 16));
    };
}

// Bold and italic toggles of the font bar: a letter on a state background.
Draw FontToggle(bool bold, const QString& state)
{
    return [bold, state](QPainter& p, const QSize& s) {
        p.setRenderHint(QPainter::Antialiasing, true);
        if (state != u"normal") {
            p.setPen(state == u"pressed" ? QPen(BlueDark, 1) : QPen(BlueLight, 1));
            p.setBrush(state == u"pressed" ? QColor(197, 221, 246) : QColor(220, 235, 250));
            p.drawRoundedRect(QRectF(0.5, 0.5, s.width() - 1, s.height() - 1), 3, 3);
        }
        QFont f(QStringLiteral("DejaVu Serif"));
        f.setPixelSize(int(s.height() * 0.7));
        f.setBold(bold);
        f.setItalic(!bold);
        p.setFont(f);
        p.setPen(state == u"pressed" ? BlueDark : Ink);
        p.drawText(QRect(QPoint(0, 0), s), Qt::AlignCenter, bold ? QStringLiteral("B") : QStringLiteral("I"));
    };
}

// ---- typing tip: an animated GIF ------------------------------------------

// A pen writing three dots, four frames.
QImage TypingFrame(int frame)
{
    QImage img(32, 16, QImage::Format_ARGB32);
    img.fill(White);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    for (int k = 0; k < 3; ++k) {
        p.setBrush(k < frame ? Blue : QColor(200, 214, 230));
        p.drawEllipse(QPointF(6 + k * 8, 10), 2.6, 2.6);
    }
    return img;
}

// Minimal GIF89a writer: a fixed palette, LZW with a clear code before the
// code table would grow past 9 bits, looping frames.
class GifWriter
{
public:
    explicit GifWriter(QVector<QRgb> palette)
        : m_palette(std::move(palette))
    {
        m_palette.resize(256, qRgb(0, 0, 0));
    }

    QByteArray write(const std::vector<QImage>& frames, int delayCs) const
    {
        const int w = frames.front().width(), h = frames.front().height();
        QByteArray out("GIF89a");
        put16(out, w);
        put16(out, h);
        out.append(char(0xF7)); // global table, 8 bits per colour, 256 entries
        out.append(char(0));
        out.append(char(0));
        for (QRgb c : m_palette) {
            out.append(char(qRed(c)));
            out.append(char(qGreen(c)));
            out.append(char(qBlue(c)));
        }
        out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
        for (const QImage& frame : frames) {
            out.append("\x21\xF9\x04\x04", 4);
            put16(out, delayCs);
            out.append(char(0));
            out.append(char(0));
            out.append(char(0x2C));
            put16(out, 0);
            put16(out, 0);
            put16(out, w);
            put16(out, h);
            out.append(char(0));
            out.append(char(8)); // minimum code size
            const QByteArray data = lzw(indices(frame));
            for (int i = 0; i < data.size(); i += 255) {
                const QByteArray block = data.mid(i, 255);
                out.append(char(block.size()));
                out.append(block);
            }
            out.append(char(0));
        }
        out.append(char(0x3B));
        return out;
    }

private:
    static void put16(QByteArray& out, int v)
    {
        out.append(char(v & 0xFF));
        out.append(char((v >> 8) & 0xFF));
    }

    std::vector<int> indices(const QImage& img) const
    {
        std::vector<int> out;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = img.pixel(x, y);
                int best = 0, bestD = INT_MAX;
                for (int i = 0; i < m_palette.size(); ++i) {
                    const QRgb q = m_palette[i];
                    const int d = (qRed(c) - qRed(q)) * (qRed(c) - qRed(q)) +
                                  (qGreen(c) - qGreen(q)) * (qGreen(c) - qGreen(q)) +
                                  (qBlue(c) - qBlue(q)) * (qBlue(c) - qBlue(q));
                    if (d < bestD) {
                        bestD = d;
                        best = i;
                    }
                }
                out.push_back(best);
            }
        return out;
    }

    // Every pixel as its own 9-bit code, with a clear code often enough that
    // the decoder's table never grows to 10 bits.
    static QByteArray lzw(const std::vector<int>& pixels)
    {
        QByteArray out;
        quint32 bits = 0;
        int count = 0;
        auto emitCode = [&](int code) {
            bits |= quint32(code) << count;
            count += 9;
            while (count >= 8) {
                out.append(char(bits & 0xFF));
                bits >>= 8;
                count -= 8;
            }
        };
        const int clear = 256, end = 257;
        int sinceClear = 0;
        emitCode(clear);
        for (int px : pixels) {
            if (sinceClear == 250) {
                emitCode(clear);
                sinceClear = 0;
            }
            emitCode(px);
            ++sinceClear;
        }
        emitCode(end);
        if (count > 0)
            out.append(char(bits & 0xFF));
        return out;
    }

    QVector<QRgb> m_palette;
};

QVector<QRgb> TypingPalette()
{
    QVector<QRgb> pal;
    // Shades between white, the light grey-blue and the blue of the dots.
    for (int k = 0; k < 16; ++k) {
        const double t = k / 15.0;
        pal.append(qRgb(int(255 + (200 - 255) * t), int(255 + (214 - 255) * t), int(255 + (230 - 255) * t)));
        pal.append(qRgb(int(255 + (45 - 255) * t), int(255 + (140 - 255) * t), int(255 + (240 - 255) * t)));
    }
    return pal;
}


// ---- face pictures (the forty face codes), 24 by 24 ------------------------

enum class Eyes { Dots, Wink, Closed, Hearts, Shades, Wide, Sleepy, Angry, Tears, Cross };
enum class Mouth { Smile, Grin, Sad, Open, Tongue, Flat, Kiss, Wavy };

struct FaceLook
{
    Eyes eyes;
    Mouth mouth;
};

void FaceEyes(QPainter& p, Eyes e)
{
    p.setBrush(Ink);
    p.setPen(Qt::NoPen);
    const QPointF l(8.3, 9.8), r(15.7, 9.8);
    switch (e) {
    case Eyes::Dots:
    case Eyes::Tears:
        p.drawEllipse(l, 1.7, 2.2);
        p.drawEllipse(r, 1.7, 2.2);
        if (e == Eyes::Tears) {
            p.setBrush(BlueLight);
            QPainterPath drop;
            drop.moveTo(16.5, 12);
            drop.quadTo(18.6, 15.5, 16.5, 16.6);
            drop.quadTo(14.4, 15.5, 16.5, 12);
            p.drawPath(drop);
        }
        break;
    case Eyes::Wink:
        p.drawEllipse(l, 1.7, 2.2);
        p.setPen(Round(Ink, 1.6));
        p.drawLine(r + QPointF(-2, 0.5), r + QPointF(2, 0.5));
        break;
    case Eyes::Closed:
        p.setPen(Round(Ink, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(l.x() - 2.4, l.y() - 1.5, 4.8, 4), 20 * 16, 140 * 16);
        p.drawArc(QRectF(r.x() - 2.4, r.y() - 1.5, 4.8, 4), 20 * 16, 140 * 16);
        break;
    case Eyes::Hearts:
        p.setBrush(Red);
        for (QPointF c : {l, r}) {
            QPainterPath h;
            h.moveTo(c + QPointF(0, 2.6));
            h.cubicTo(c + QPointF(-4, -0.5), c + QPointF(-1.6, -3.6), c + QPointF(0, -1.2));
            h.cubicTo(c + QPointF(1.6, -3.6), c + QPointF(4, -0.5), c + QPointF(0, 2.6));
            p.drawPath(h);
        }
        break;
    case Eyes::Shades:
        p.drawRoundedRect(QRectF(4.5, 7.6, 6.6, 4.4), 1.6, 1.6);
        p.drawRoundedRect(QRectF(12.9, 7.6, 6.6, 4.4), 1.6, 1.6);
        p.setPen(Round(Ink, 1.2));
        p.drawLine(QPointF(11, 8.6), QPointF(13, 8.6));
        break;
    case Eyes::Wide:
        p.setBrush(White);
        p.setPen(Round(Ink, 1.0));
        p.drawEllipse(l, 2.6, 2.8);
        p.drawEllipse(r, 2.6, 2.8);
        p.setPen(Qt::NoPen);
        p.setBrush(Ink);
        p.drawEllipse(l, 1.2, 1.2);
        p.drawEllipse(r, 1.2, 1.2);
        break;
    case Eyes::Sleepy:
        p.setPen(Round(Ink, 1.6));
        p.drawLine(l + QPointF(-2.2, 0.6), l + QPointF(2.2, 0.6));
        p.drawLine(r + QPointF(-2.2, 0.6), r + QPointF(2.2, 0.6));
        break;
    case Eyes::Angry:
        p.drawEllipse(l + QPointF(0, 0.8), 1.6, 1.8);
        p.drawEllipse(r + QPointF(0, 0.8), 1.6, 1.8);
        p.setPen(Round(Ink, 1.6));
        p.drawLine(QPointF(5.5, 6), QPointF(10, 8));
        p.drawLine(QPointF(18.5, 6), QPointF(14, 8));
        break;
    case Eyes::Cross:
        p.setPen(Round(Ink, 1.5));
        for (QPointF c : {l, r}) {
            p.drawLine(c + QPointF(-1.8, -1.8), c + QPointF(1.8, 1.8));
            p.drawLine(c + QPointF(1.8, -1.8), c + QPointF(-1.8, 1.8));
        }
        break;
    }
}

void FaceMouth(QPainter& p, Mouth m)
{
    p.setPen(Round(Ink, 1.7));
    p.setBrush(Qt::NoBrush);
    switch (m) {
    case Mouth::Smile:
        p.drawArc(QRectF(7, 8.5, 10, 8.5), 200 * 16, 140 * 16);
        break;
    case Mouth::Grin: {
        p.setBrush(White);
        QPainterPath g;
        g.moveTo(6.5, 13.5);
        g.lineTo(17.5, 13.5);
        g.quadTo(17, 19.5, 12, 19.5);
        g.quadTo(7, 19.5, 6.5, 13.5);
        p.drawPath(g);
        break;
    }
    case Mouth::Sad:
        p.drawArc(QRectF(7.5, 15.5, 9, 6.5), 20 * 16, 140 * 16);
        break;
    case Mouth::Open:
        p.setBrush(Ink);
        p.drawEllipse(QPointF(12, 16.5), 2.4, 2.9);
        break;
    case Mouth::Tongue:
        p.drawLine(QPointF(8, 15), QPointF(16, 15));
        p.setPen(Qt::NoPen);
        p.setBrush(Red);
        p.drawRoundedRect(QRectF(10.2, 15, 4.4, 4.2), 2, 2);
        break;
    case Mouth::Flat:
        p.drawLine(QPointF(8.5, 16), QPointF(15.5, 16));
        break;
    case Mouth::Kiss:
        p.drawArc(QRectF(10.5, 13.5, 3.2, 2.6), -90 * 16, 180 * 16);
        p.drawArc(QRectF(10.5, 16, 3.2, 2.6), -90 * 16, 180 * 16);
        break;
    case Mouth::Wavy: {
        QPainterPath w;
        w.moveTo(7.5, 16.5);
        w.cubicTo(9.5, 14, 10.5, 19, 12, 16.5);
        w.cubicTo(13.5, 14, 14.5, 19, 16.5, 16.5);
        p.drawPath(w);
        break;
    }
    }
}

Draw Face(FaceLook look, const QColor& skin, const QColor& rim, bool blush)
{
    return [look, skin, rim, blush](QPainter& p, const QSize& s) {
        Grid(p, s, s.width());
        p.setPen(Round(rim, 1.2));
        p.setBrush(skin);
        p.drawEllipse(QPointF(12, 12), 10.8, 10.8);
        if (blush) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(240, 110, 110, 110));
            p.drawEllipse(QPointF(6, 14), 2.2, 1.4);
            p.drawEllipse(QPointF(18, 14), 2.2, 1.4);
        }
        FaceEyes(p, look.eyes);
        FaceMouth(p, look.mouth);
    };
}

// Twenty looks, each in a yellow and a warmer, blushing tone.
std::vector<Draw> Faces()
{
    const FaceLook looks[20] = {
        {Eyes::Dots, Mouth::Smile},    {Eyes::Dots, Mouth::Grin},    {Eyes::Wink, Mouth::Smile},
        {Eyes::Closed, Mouth::Grin},   {Eyes::Dots, Mouth::Sad},     {Eyes::Tears, Mouth::Sad},
        {Eyes::Wide, Mouth::Open},     {Eyes::Dots, Mouth::Tongue},  {Eyes::Shades, Mouth::Smile},
        {Eyes::Hearts, Mouth::Smile},  {Eyes::Sleepy, Mouth::Flat},  {Eyes::Angry, Mouth::Sad},
        {Eyes::Dots, Mouth::Flat},     {Eyes::Closed, Mouth::Kiss},  {Eyes::Dots, Mouth::Wavy},
        {Eyes::Cross, Mouth::Open},    {Eyes::Wink, Mouth::Tongue},  {Eyes::Closed, Mouth::Smile},
        {Eyes::Wide, Mouth::Flat},     {Eyes::Angry, Mouth::Flat},
    };
    std::vector<Draw> out;
    for (int tone = 0; tone < 2; ++tone)
        for (const FaceLook& look : looks)
            out.push_back(tone == 0 ? Face(look, Yellow, QColor(214, 150, 20), false)
                                    : Face(look, QColor(255, 180, 84), QColor(214, 120, 30), true));
    return out;
}

std::vector<Item> Catalogue()
{
    std::vector<Item> items;
    auto add = [&items](const QString& name, QSize size, Draw draw) { items.push_back({name, size, std::move(draw)}); };
    add(QStringLiteral("invite_32x32.png"), {32, 32}, Action(Invite));
    add(QStringLiteral("phone.png"), {32, 32}, Action(DeskPhone));
    add(QStringLiteral("cellphone.png"), {32, 32}, Action(Mobile));
    add(QStringLiteral("audiosession.png"), {32, 32}, Action(Headset));
    add(QStringLiteral("videosession.png"), {32, 32}, Action(Camera));
    add(QStringLiteral("transferfile.png"), {32, 32}, Action(FileArrow));
    add(QStringLiteral("chatrecords.png"), {32, 32}, Action(RecordBook));
    add(QStringLiteral("face.png"), {24, 14}, Small(Smiley));
    add(QStringLiteral("font.png"), {24, 14}, Small(FontMark));
    add(QStringLiteral("fontcolor.png"), {24, 14}, Small(ColourMark));
    add(QStringLiteral("flashscreen.png"), {24, 14}, Small(ShakeMark));
    for (const char* state : {"normal", "hover", "press"}) {
        const QString s = QLatin1String(state);
        add(s + QStringLiteral("Right_DownArrow.png"), {18, 20}, DownArrow(s));
    }
    for (const char* state : {"normal", "hover", "pressed"}) {
        const QString s = QLatin1String(state);
        add(QStringLiteral("rightswitch_%1.png").arg(s), {7, 38}, Switch(true, s));
        add(QStringLiteral("leftswitch_%1.png").arg(s), {7, 38}, Switch(false, s));
        add(QStringLiteral("tipclose_%1.png").arg(s), {14, 14}, TipClose(s));
        add(QStringLiteral("bold_%1.png").arg(s), {22, 22}, FontToggle(true, s));
        add(QStringLiteral("italic_%1.png").arg(s), {22, 22}, FontToggle(false, s));
    }
    add(QStringLiteral("failed.png"), {16, 16}, Badge(Red, CrossGlyph));
    add(QStringLiteral("info_16x16.png"), {16, 16}, Badge(Blue, InfoGlyph));
    add(QStringLiteral("information_16x16.png"), {16, 16}, Badge(Blue, InfoGlyph));
    return items;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: chaticons <folder> [--sheet <png>]\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(dir.path());
    const std::vector<Item> items = Catalogue();
    QStringList files;
    for (const Item& item : items) {
        QImage img(item.size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        item.draw(p, item.size);
        p.end();
        if (!img.save(dir.filePath(item.name))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(item.name));
            return 1;
        }
        files << item.name;
    }
    std::vector<QImage> frames;
    for (int f = 0; f <= 3; ++f)
        frames.push_back(TypingFrame(f));
    QFile gif(dir.filePath(QStringLiteral("inputing.gif")));
    if (!gif.open(QIODevice::WriteOnly) || gif.write(GifWriter(TypingPalette()).write(frames, 30)) < 0)
        return 1;
    gif.close();
    files << QStringLiteral("inputing.gif");

    // The face pictures live beside the program, not in the resources.
    const QDir facesDir(dir.filePath(QStringLiteral("faces")));
    QDir().mkpath(facesDir.path());
    const std::vector<Draw> faces = Faces();
    for (size_t k = 0; k < faces.size(); ++k) {
        QImage img(24, 24, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        faces[k](p, img.size());
        p.end();
        if (!img.save(facesDir.filePath(QStringLiteral("face_%1.png").arg(k + 1))))
            return 1;
    }

    QFile qrc(dir.filePath(QStringLiteral("chaticons.qrc")));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Text))
        return 1;
    QByteArray text = "<!DOCTYPE RCC>\n<!-- Written by tools/chaticons; do not edit. -->\n<RCC version=\"1.0\">\n"
                      "  <qresource prefix=\"/MainFrame/Resources\">\n";
    for (const QString& f : files)
        text += "    <file>" + f.toUtf8() + "</file>\n";
    text += "  </qresource>\n</RCC>\n";
    qrc.write(text);
    qrc.close();

    // A contact sheet on blue and white, for looking at the set.
    for (int k = 2; k + 1 < argc; ++k) {
        if (QByteArray(argv[k]) != "--sheet")
            continue;
        const int cell = 44;
        for (int k = 1; k <= int(faces.size()); ++k)
            files << QStringLiteral("faces/face_%1.png").arg(k);
        QImage sheet(cell * 10, cell * (int(files.size()) / 10 + 1) * 2, QImage::Format_ARGB32);
        sheet.fill(White);
        QPainter p(&sheet);
        for (int i = 0; i < files.size(); ++i) {
            const QImage img(dir.filePath(files[i]));
            for (int band = 0; band < 2; ++band) {
                const QRect r((i % 10) * cell, ((i / 10) * 2 + band) * cell, cell, cell);
                p.fillRect(r, band ? White : QColor(38, 128, 228));
                p.drawImage(r.center() - QPoint(img.width() / 2, img.height() / 2), img);
            }
        }
        p.end();
        sheet.save(QString::fromLocal8Bit(argv[k + 1]));
    }
    return 0;
}
