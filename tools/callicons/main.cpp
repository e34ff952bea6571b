// Draws the dial page's and the session window's pictures in the client's
// flat style: the twelve keys in three states, the green call button, the
// phone-book button, the small fixed-phone and cellphone marks of the call
// rules, the two icons of the recent-calls menu, and for the session window
// the invite and group-chat icons, the phone book window's add, modify,
// delete and refresh buttons with its entry dialogs' picture and attention
// mark, the accept and decline buttons, the
// audio-panel button, the microphone and speaker buttons (with their muted
// look), a row's hang-up button and the telephone picture. Writes the PNGs
// and calls.qrc into the given folder; the in-call keypad's keys are the
// dial page's, listed a second time under the session prefix.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cstdio>
#include <functional>

namespace {

const QColor Blue(45, 140, 240);
const QColor BlueDark(24, 96, 178);
const QColor Green(46, 170, 90);
const QColor GreenDark(30, 128, 64);
const QColor GreyDark(107, 124, 143);
const QColor White(255, 255, 255);

enum class State { Normal, Hover, Press };
// The strings become the ends of picture file names and so of resource paths; changing one renames
// resources.
const std::pair<State, const char*> kStates[] = {{State::Normal, "normal"}, {State::Hover, "hover"},
                                                 {State::Press, "press"}};

// Each picture gets a painter of its own, so a drawing function may leave it moved, scaled or with
// another pen without affecting the next picture. Coordinates start out as pixels of the given
// size.
QImage Render(QSize size, const std::function<void(QPainter&)>& draw)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so without this the parts left undrawn would show garbage
    // instead of being clear.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    draw(p);
    // The painter must let go of the image before it is returned.
    p.end();
    return image;
}

// A handset in a 24-unit box centred on (0, 0).
void Handset(QPainter& p, const QColor& c)
{
    // Callers get their transform, pen and brush back unchanged; they place and size the handset
    // by moving and scaling the painter beforehand.
    p.save();
    p.rotate(-45);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPainterPath grip;
    // Before the turn the handset lies level with its grip sagging: the upper edge runs from y -1
    // down to 3.5 in the middle, the lower from 2.6 to 6.95. That keeps it about 3.5 units thick
    // throughout.
    grip.moveTo(-8.0, -1.0);
    grip.cubicTo(-4.6, 5.0, 4.6, 5.0, 8.0, -1.0);
    grip.lineTo(8.0, 2.6);
    grip.cubicTo(4.6, 8.4, -4.6, 8.4, -8.0, 2.6);
    grip.closeSubpath();
    p.drawPath(grip);
    p.drawRoundedRect(QRectF(-10.2, -3.6, 5.2, 7.0), 2.0, 2.0);
    p.drawRoundedRect(QRectF(5.0, -3.6, 5.2, 7.0), 2.0, 2.0);
    p.restore();
}

void Key(QPainter& p, QSize size, const QString& text, State state)
{
    // Half a pixel in from each side, so that the one-pixel outline fills whole pixels: on a
    // 46-pixel key the right edge lies at 45.5 and its line covers 45 to 46.
    const QRectF r(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
    QLinearGradient fill(0, 0, 0, size.height());
    switch (state) {
    case State::Normal:
        fill.setColorAt(0, QColor(252, 253, 255));
        fill.setColorAt(1, QColor(226, 236, 247));
        break;
    case State::Hover:
        fill.setColorAt(0, QColor(236, 246, 255));
        fill.setColorAt(1, QColor(197, 231, 246));
        break;
    case State::Press:
        fill.setColorAt(0, Blue);
        fill.setColorAt(1, BlueDark);
        break;
    }
    p.setPen(QPen(state == State::Press ? BlueDark : QColor(150, 180, 210), 1.0));
    p.setBrush(fill);
    p.drawRoundedRect(r, 4, 4);
    // Where this font is missing Qt substitutes another, so the labels can look different from one
    // machine to the next.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(text == QLatin1String("*") ? 18 : 14);
    font.setBold(true);
    p.setFont(font);
    p.setPen(state == State::Press ? White : QColor(40, 60, 90));
    // An asterisk sits high and small in its line, so besides the larger font it is moved down 3
    // pixels to look centred.
    const QRectF textBox = text == QLatin1String("*") ? r.translated(0, 3) : r;
    p.drawText(textBox, Qt::AlignCenter, text);
}

void CallButton(QPainter& p, QSize size, State state)
{
    const QColor top = state == State::Press ? GreenDark : state == State::Hover ? QColor(70, 196, 114) : Green;
    // Normal and hover share the lower colour; hovering brightens just the top of the gradient,
    // while pressing darkens both ends.
    const QColor bottom = state == State::Press ? QColor(22, 100, 50) : GreenDark;
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setPen(QPen(QColor(20, 90, 45), 1.0));
    p.setBrush(fill);
    // A corner radius of half the height turns the ends into half circles, 15 pixels for a button
    // 30 high.
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0), size.height() / 2.0,
                      size.height() / 2.0);
    // Handset draws around (0, 0), so the origin goes to the middle of the button first, one pixel
    // lower than the exact centre.
    p.translate(size.width() / 2.0, size.height() / 2.0 + 1.0);
    p.scale(0.9, 0.9);
    Handset(p, White);
}

// Drawn in fixed units for a 32 by 32 picture, and the painter is left moved and scaled at the
// end. A caller that draws more afterwards has to save and restore it, as AddPhone does.
void PhoneBook(QPainter& p, State state)
{
    const QColor cover = state == State::Press ? BlueDark : state == State::Hover ? QColor(80, 165, 250) : Blue;
    p.setPen(Qt::NoPen);
    p.setBrush(cover);
    p.drawRoundedRect(QRectF(6, 3, 21, 26), 3, 3);
    p.setBrush(White);
    p.drawRect(QRectF(24, 5, 3, 22));  // the page edges
    p.setBrush(QColor(20, 70, 140));
    for (int i = 0; i < 4; ++i)
        p.drawRoundedRect(QRectF(4, 6 + i * 6, 5, 2.4), 1, 1);  // the rings
    p.translate(16, 16);
    p.scale(0.55, 0.55);
    Handset(p, White);
}

void FixedPhone(QPainter& p)
{
    // The shapes are laid out in a 24-unit box and shrunk to 16 pixels, so the body from x 3 to 21
    // ends up at pixels 2 to 14.
    p.scale(16 / 24.0, 16 / 24.0);
    p.setPen(Qt::NoPen);
    p.setBrush(GreyDark);
    p.drawRoundedRect(QRectF(3, 10, 18, 11), 3, 3);  // the body
    p.setBrush(Blue);
    QPainterPath receiver;
    receiver.addRoundedRect(QRectF(2, 4, 20, 5), 2.5, 2.5);
    p.drawPath(receiver);
    p.setBrush(White);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawEllipse(QPointF(8 + col * 4, 13.5 + row * 4), 1.1, 1.1);
}

void CellPhone(QPainter& p)
{
    p.scale(16 / 24.0, 16 / 24.0);
    p.setPen(Qt::NoPen);
    p.setBrush(GreyDark);
    p.drawRoundedRect(QRectF(6, 1.5, 12, 21), 2.5, 2.5);
    p.setBrush(QColor(170, 215, 250));
    p.drawRect(QRectF(8, 4, 8, 12));  // the screen
    p.setBrush(White);
    p.drawEllipse(QPointF(12, 19.3), 1.4, 1.4);
}

void View(QPainter& p)
{
    p.scale(16 / 24.0, 16 / 24.0);
    p.setPen(Qt::NoPen);
    p.setBrush(Blue);
    p.drawRoundedRect(QRectF(3, 2, 15, 19), 2, 2);  // a list sheet
    p.setBrush(White);
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(6, 6 + i * 4, 9, 1.8));
    p.setPen(QPen(BlueDark, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(White);
    p.drawEllipse(QPointF(16, 15), 4.2, 4.2);  // a magnifier over it
    // The handle begins about 4.24 units from the lens centre, just at the rim of radius 4.2, so
    // the two join without a gap.
    p.drawLine(QPointF(19, 18), QPointF(22, 21.5));
}

void Trash(QPainter& p)
{
    p.scale(16 / 24.0, 16 / 24.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(222, 67, 60));
    p.drawRoundedRect(QRectF(3, 4, 18, 3), 1.2, 1.2);  // the lid
    p.drawRect(QRectF(9, 2, 6, 2.4));
    QPainterPath bin;
    bin.moveTo(5, 8.5);
    bin.lineTo(19, 8.5);
    bin.lineTo(17.5, 22);
    bin.lineTo(6.5, 22);
    bin.closeSubpath();
    p.drawPath(bin);
    p.setBrush(White);
    // The slits start at 8.3, 11.3 and 14.3 and the last ends at 15.7, which centres them on x 12,
    // the middle of the bin.
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(8.3 + i * 3, 11, 1.4, 8.5));
}

// Trash spells out this same red as numbers, so a change here does not reach the bin.
const QColor Red(222, 67, 60);
const QColor RedDark(170, 40, 36);

// Qt takes these factors as percentages of brightness: pressing divides it by 1.25 and hovering
// multiplies it by 1.15. Red, with a brightness of 222, drops to about 178 when pressed. The
// normal state returns the colour untouched.
QColor Shade(const QColor& base, State state)
{
    return state == State::Press ? base.darker(125) : state == State::Hover ? base.lighter(115) : base;
}

// A person's head and shoulders in a 24-unit box.
void Person(QPainter& p, const QColor& c, QPointF at, double scale)
{
    p.save();
    p.translate(at);
    p.scale(scale, scale);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(0, -4), 4.2, 4.2);
    QPainterPath body;
    body.moveTo(-7.5, 8);
    // The shoulders peak at about y 2.4 and the head ends at 0.2, so a narrow gap keeps the two
    // apart.
    body.cubicTo(-7.5, 0.5, 7.5, 0.5, 7.5, 8);
    body.closeSubpath();
    p.drawPath(body);
    p.restore();
}

void Invite(QPainter& p)
{
    Person(p, Blue, QPointF(9.5, 12), 1.0);
    p.setPen(QPen(Green, 3.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 6), QPointF(19, 15));
    p.drawLine(QPointF(14.5, 10.5), QPointF(23.5, 10.5));
}

void ChatRoom(QPainter& p)
{
    p.setPen(Qt::NoPen);
    // The paler bubble goes first because the front one has to cover part of it.
    p.setBrush(QColor(120, 185, 245));
    p.drawRoundedRect(QRectF(9, 8, 14, 10), 4, 4);
    p.setBrush(Blue);
    p.drawRoundedRect(QRectF(1, 3, 15, 11), 4, 4);
    QPainterPath tail;
    // The tail starts at y 13, one unit inside the bubble that ends at 14, so no seam shows.
    // Filling closes the open path by itself.
    tail.moveTo(4, 13);
    tail.lineTo(3, 18);
    tail.lineTo(9, 13);
    p.drawPath(tail);
}

// A round-ended button with a handset: green and upright to accept, red and
// turned down to decline.
void AnswerButton(QPainter& p, QSize size, State state, bool accept)
{
    const QColor base = accept ? Green : Red;
    QLinearGradient fill(0, 0, 0, size.height());
    // The extra lightening applies after the state's shade, so the top stays a little brighter
    // than the plain state colour in all three pictures.
    fill.setColorAt(0, Shade(base, state).lighter(110));
    fill.setColorAt(1, Shade(accept ? GreenDark : RedDark, state));
    p.setPen(QPen(accept ? QColor(20, 90, 45) : QColor(120, 28, 24), 1.0));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0), size.height() / 2.0,
                      size.height() / 2.0);
    p.translate(size.width() / 2.0, size.height() / 2.0 + (accept ? 1.0 : 0.0));
    // Together with the -45 degrees inside Handset this makes 180, so the handset lies level with
    // its grip on top. The accept button keeps just Handset's own slant.
    if (!accept)
        p.rotate(225);  // lying flat, put down
    Handset(p, White);
}

void AudioSettings(QPainter& p, State state)
{
    const QColor c = Shade(GreyDark, state);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Three slider tracks at y 5, 11 and 17; the middle knob sits at x 15, the others at 8.
    for (int i = 0; i < 3; ++i) {
        const double y = 5 + i * 6;
        p.drawRoundedRect(QRectF(3, y - 1, 18, 2), 1, 1);
        // The knobs are blue in the normal state alone; under the pointer or pressed they take the
        // shaded grey of the tracks.
        p.setBrush(state == State::Normal ? Blue : c);
        p.drawEllipse(QPointF(i == 1 ? 15 : 8, y), 2.6, 2.6);
        // Back to grey, or the next track would be drawn in the knob's blue.
        p.setBrush(c);
    }
}

void Microphone(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(7, 2, 6, 10), 3, 3);
    p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Arc angles are in sixteenths of a degree, counter-clockwise from three o'clock. From 200 to
    // 340 degrees passes through the bottom, giving a cradle open at the top; its lowest point is
    // (10, 15), where the stand begins.
    p.drawArc(QRectF(4.5, 4, 11, 11), 200 * 16, 140 * 16);
    p.drawLine(QPointF(10, 15), QPointF(10, 18));
    p.drawLine(QPointF(7, 18), QPointF(13, 18));
}

void Speaker(QPainter& p, const QColor& c, bool waves)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPainterPath cone;
    cone.moveTo(2, 7.5);
    cone.lineTo(6, 7.5);
    cone.lineTo(11, 3);
    cone.lineTo(11, 17);
    cone.lineTo(6, 12.5);
    cone.lineTo(2, 12.5);
    cone.closeSubpath();
    p.drawPath(cone);
    if (!waves)
        return;
    p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Both waves span 50 degrees either side of three o'clock and so open towards the cone. Their
    // outermost points are at x 14 and 18.
    p.drawArc(QRectF(8, 6, 6, 8), -50 * 16, 100 * 16);
    p.drawArc(QRectF(8, 3, 10, 14), -50 * 16, 100 * 16);
}

// One diagonal stroke rather than a cross. It has to be drawn after the symbol it strikes out, or
// the symbol would cover it.
void MuteCross(QPainter& p)
{
    p.setPen(QPen(Red, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3, 3), QPointF(17, 17));
}

void SmallHangup(QPainter& p, State state)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Shade(Red, state));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.translate(8, 8.5);
    p.scale(0.5, 0.5);
    // With Handset's own -45 degrees this comes to 90, so the handset stands on end with its grip
    // to the left.
    p.rotate(135);
    Handset(p, White);
}

void Telephone(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(226, 236, 247));
    p.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 6, 6);
    p.setBrush(GreyDark);
    p.drawRoundedRect(QRectF(6, 14, 20, 13), 3, 3);
    p.setBrush(Blue);
    p.drawRoundedRect(QRectF(4, 6, 24, 6), 3, 3);
    p.setBrush(White);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawEllipse(QPointF(11 + col * 5, 18 + row * 5), 1.3, 1.3);
}

// A round 20-pixel button of `base` colour with a white glyph drawn in a
// 20-unit box.
void RoundGlyph(QPainter& p, const QColor& base, State state, const std::function<void(QPainter&)>& glyph)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Shade(base, state));
    p.drawEllipse(QRectF(1, 1, 18, 18));
    // The plus, the minus and the refresh arc are stroked with this pen as they find it. A glyph
    // made of filled shapes has to switch the pen off and set a white brush itself.
    p.setPen(QPen(White, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    glyph(p);
}

void PlusGlyph(QPainter& p)
{
    p.drawLine(QPointF(10, 5.5), QPointF(10, 14.5));
    p.drawLine(QPointF(5.5, 10), QPointF(14.5, 10));
}

void MinusGlyph(QPainter& p)
{
    p.drawLine(QPointF(5.5, 10), QPointF(14.5, 10));
}

void PencilGlyph(QPainter& p)
{
    p.save();
    p.translate(10, 10);
    // The pencil is laid out pointing straight down and then turned clockwise, which brings its
    // tip from 6.8 below the centre to the lower left, near (5.2, 14.8).
    p.rotate(45);
    p.setPen(Qt::NoPen);
    p.setBrush(White);
    p.drawRect(QRectF(-1.8, -6.5, 3.6, 9.5));
    QPainterPath tip;
    tip.moveTo(-1.8, 3.8);
    tip.lineTo(1.8, 3.8);
    tip.lineTo(0, 6.8);
    tip.closeSubpath();
    p.drawPath(tip);
    p.restore();
}

void RefreshGlyph(QPainter& p)
{
    // Must come before the pen is switched off. The arc runs from 60 to 330 degrees, leaving a gap
    // at the right; the arrowhead sits on the 60-degree end, near (12.5, 5.7), and points
    // clockwise.
    p.drawArc(QRectF(5, 5, 10, 10), 60 * 16, 270 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(White);
    QPainterPath head;
    head.moveTo(11.2, 2.8);
    head.lineTo(15.6, 5.6);
    head.lineTo(11.0, 8.2);
    head.closeSubpath();
    p.drawPath(head);
}

void AddPhone(QPainter& p)
{
    // Doubling PhoneBook's 32 units fills the 64-pixel picture. The restore also undoes the move
    // and scaling PhoneBook leaves behind, so the green badge can be placed in plain pixels,
    // centred on (50, 50).
    p.save();
    p.scale(2.0, 2.0);
    PhoneBook(p, State::Normal);
    p.restore();
    p.setPen(Qt::NoPen);
    p.setBrush(Green);
    p.drawEllipse(QRectF(38, 38, 24, 24));
    p.setPen(QPen(White, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(50, 43.5), QPointF(50, 56.5));
    p.drawLine(QPointF(43.5, 50), QPointF(56.5, 50));
}

void Attention(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 140, 30));
    QPainterPath sign;
    sign.moveTo(8, 1);
    sign.lineTo(15.2, 14.5);
    sign.lineTo(0.8, 14.5);
    sign.closeSubpath();
    p.drawPath(sign);
    p.setBrush(White);
    p.drawRoundedRect(QRectF(7.1, 5, 1.8, 5.6), 0.8, 0.8);
    p.drawEllipse(QPointF(8, 12.4), 1.1, 1.1);
}

} // namespace

int main(int argc, char** argv)
{
    // Needed before any text is drawn: the key labels use fonts, which Qt provides only once the
    // application object exists.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: callicons OUTPUT_DIR\n");
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath creates missing parents as well, so this makes the output folder itself along with
    // the one for the keys.
    if (!QDir().mkpath(out.filePath(QStringLiteral("phonekeys")))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    QStringList files;
    // Every picture goes through here, because the recorded names later become the entries of
    // calls.qrc, in the same order. The format is named outright and does not hang on the file
    // ending. A failed write ends the program before calls.qrc is touched.
    auto save = [&](const QString& name, const QImage& image) {
        if (!image.save(out.filePath(name), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            std::exit(1);
        }
        files << name;
    };

    // File name stem, then label. They differ for the last two, so the asterisk key becomes
    // star_normal.png and the hash key well_normal.png.
    const std::pair<const char*, const char*> keys[] = {{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"},
                                                        {"5", "5"}, {"6", "6"}, {"7", "7"}, {"8", "8"},
                                                        {"9", "9"}, {"0", "0"}, {"star", "*"}, {"well", "#"}};
    const QSize keySize(46, 22);
    for (const auto& [stem, text] : keys) {
        for (const auto& [state, suffix] : kStates) {
            save(QStringLiteral("phonekeys/%1_%2.png").arg(QLatin1String(stem), QLatin1String(suffix)),
                 Render(keySize, [&](QPainter& p) { Key(p, keySize, QLatin1String(text), state); }));
        }
    }
    const QSize callSize(110, 30);
    for (const auto& [state, suffix] : kStates) {
        save(QStringLiteral("callbtn_%1.png").arg(QLatin1String(suffix)),
             Render(callSize, [&](QPainter& p) { CallButton(p, callSize, state); }));
        save(QStringLiteral("phonebook_%1.png").arg(QLatin1String(suffix)),
             Render(QSize(32, 32), [&](QPainter& p) { PhoneBook(p, state); }));
    }
    save(QStringLiteral("fixedphone_16x16.PNG"), Render(QSize(16, 16), FixedPhone));
    save(QStringLiteral("cellphone_16x16.PNG"), Render(QSize(16, 16), CellPhone));
    save(QStringLiteral("View.png"), Render(QSize(16, 16), View));
    save(QStringLiteral("Trash.png"), Render(QSize(16, 16), Trash));

    // The phone book's buttons: add and delete with a state suffix on every
    // picture, modify and refresh without one on the normal picture.
    struct BookButton
    {
        const char* stem;
        bool plainNormal;
        QColor base;
        void (*glyph)(QPainter&);
    };
    const BookButton bookButtons[] = {{"add", false, Blue, PlusGlyph},
                                      {"modify", true, QColor(240, 150, 40), PencilGlyph},
                                      {"delete", false, Red, MinusGlyph},
                                      {"refresh", true, Green, RefreshGlyph}};
    for (const BookButton& b : bookButtons) {
        for (const auto& [state, suffix] : kStates) {
            const QString name = state == State::Normal && b.plainNormal
                                     ? QStringLiteral("%1.png").arg(QLatin1String(b.stem))
                                     : QStringLiteral("%1_%2.png").arg(QLatin1String(b.stem), QLatin1String(suffix));
            save(name, Render(QSize(20, 20), [&](QPainter& p) { RoundGlyph(p, b.base, state, b.glyph); }));
        }
    }
    save(QStringLiteral("addphone.png"), Render(QSize(64, 64), AddPhone));
    save(QStringLiteral("attention_16x16.png"), Render(QSize(16, 16), Attention));

    save(QStringLiteral("invite.png"), Render(QSize(24, 24), Invite));
    save(QStringLiteral("chatroom.png"), Render(QSize(24, 24), ChatRoom));
    save(QStringLiteral("tel.png"), Render(QSize(32, 32), Telephone));
    const QSize answerSize(72, 30);
    // A second spelling of the same states, used for the audio-panel and hang-up pictures, as in
    // audiosettings_norm.png and hangup_16x16_pressed.png.
    const std::pair<State, const char*> kShortStates[] = {
        {State::Normal, "norm"}, {State::Hover, "hover"}, {State::Press, "pressed"}};
    for (const auto& [state, suffix] : kStates) {
        save(QStringLiteral("accept_%1.png").arg(QLatin1String(suffix)),
             Render(answerSize, [&](QPainter& p) { AnswerButton(p, answerSize, state, true); }));
        save(QStringLiteral("decline_%1.png").arg(QLatin1String(suffix)),
             Render(answerSize, [&](QPainter& p) { AnswerButton(p, answerSize, state, false); }));
        // The normal picture carries no ending here: mini_mic.png, then mini_mic_hover.png and
        // mini_mic_press.png.
        const QString tail = state == State::Normal ? QString() : QLatin1Char('_') + QLatin1String(suffix);
        save(QStringLiteral("mini_mic%1.png").arg(tail),
             Render(QSize(20, 20), [&](QPainter& p) { Microphone(p, Shade(GreyDark, state)); }));
        save(QStringLiteral("mini_audio%1.png").arg(tail),
             Render(QSize(20, 20), [&](QPainter& p) { Speaker(p, Shade(GreyDark, state), true); }));
    }
    for (const auto& [state, suffix] : kShortStates) {
        save(QStringLiteral("audiosettings_%1.png").arg(QLatin1String(suffix)),
             Render(QSize(24, 24), [&](QPainter& p) { AudioSettings(p, state); }));
        save(QStringLiteral("hangup_16x16_%1.png").arg(QLatin1String(suffix)),
             Render(QSize(16, 16), [&](QPainter& p) { SmallHangup(p, state); }));
    }
    // The muted looks come in one picture each, without hover or press, in a paler grey under the
    // red stroke.
    save(QStringLiteral("mini_mic_mute.png"), Render(QSize(20, 20), [](QPainter& p) {
             Microphone(p, QColor(160, 170, 180));
             MuteCross(p);
         }));
    save(QStringLiteral("mini_audio_mute.png"), Render(QSize(20, 20), [](QPainter& p) {
             Speaker(p, QColor(160, 170, 180), false);
             MuteCross(p);
         }));

    QFile qrc(out.filePath(QStringLiteral("calls.qrc")));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write calls.qrc\n");
        return 1;
    }
    QTextStream s(&qrc);
    s << "<!DOCTYPE RCC>\n<!-- The dial page's and the session window's pictures, drawn by tools/callicons. -->\n<RCC version=\"1.0\">\n"
      << "  <qresource prefix=\"/MainFrame/Resources\">\n";
    // Paths in a qrc file are relative to the file itself, which lies in the same folder as the
    // pictures. Names are written without XML escaping, so they must stay free of characters such
    // as & and <.
    for (const QString& f : files)
        s << "    <file>" << f << "</file>\n";
    s << "  </qresource>\n";
    // The in-call keypad names its keys under its own prefix.
    s << "  <qresource prefix=\"/SessionModule/Resources\">\n";
    for (const QString& f : files) {
        // "phonekeys/" is 10 characters long, so phonekeys/1_normal.png gets the alias
        // 1_normal.png and is found under /SessionModule/Resources/1_normal.png, while both
        // entries refer to one file on disk.
        if (f.startsWith(QLatin1String("phonekeys/")))
            s << "    <file alias=\"" << f.mid(10) << "\">" << f << "</file>\n";
    }
    s << "  </qresource>\n</RCC>\n";
    return 0;
}
