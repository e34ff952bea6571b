// Draws the dial page's pictures in the client's flat style: the twelve keys
// in three states, the green call button, the phone-book button, the small
// fixed-phone and cellphone marks of the call rules and the two icons of the
// recent-calls menu. Writes the PNGs and calls.qrc into the given folder.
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
const std::pair<State, const char*> kStates[] = {{State::Normal, "normal"}, {State::Hover, "hover"},
                                                 {State::Press, "press"}};

QImage Render(QSize size, const std::function<void(QPainter&)>& draw)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    draw(p);
    p.end();
    return image;
}

// A handset in a 24-unit box centred on (0, 0).
void Handset(QPainter& p, const QColor& c)
{
    p.save();
    p.rotate(-45);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPainterPath grip;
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
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(text == QLatin1String("*") ? 18 : 14);
    font.setBold(true);
    p.setFont(font);
    p.setPen(state == State::Press ? White : QColor(40, 60, 90));
    const QRectF textBox = text == QLatin1String("*") ? r.translated(0, 3) : r;
    p.drawText(textBox, Qt::AlignCenter, text);
}

void CallButton(QPainter& p, QSize size, State state)
{
    const QColor top = state == State::Press ? GreenDark : state == State::Hover ? QColor(70, 196, 114) : Green;
    const QColor bottom = state == State::Press ? QColor(22, 100, 50) : GreenDark;
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setPen(QPen(QColor(20, 90, 45), 1.0));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0), size.height() / 2.0,
                      size.height() / 2.0);
    p.translate(size.width() / 2.0, size.height() / 2.0 + 1.0);
    p.scale(0.9, 0.9);
    Handset(p, White);
}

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
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(8.3 + i * 3, 11, 1.4, 8.5));
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: callicons OUTPUT_DIR\n");
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.filePath(QStringLiteral("phonekeys")))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    QStringList files;
    auto save = [&](const QString& name, const QImage& image) {
        if (!image.save(out.filePath(name), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            std::exit(1);
        }
        files << name;
    };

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

    QFile qrc(out.filePath(QStringLiteral("calls.qrc")));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write calls.qrc\n");
        return 1;
    }
    QTextStream s(&qrc);
    s << "<!DOCTYPE RCC>\n<!-- The dial page's pictures, drawn by tools/callicons. -->\n<RCC version=\"1.0\">\n"
      << "  <qresource prefix=\"/MainFrame/Resources\">\n";
    for (const QString& f : files)
        s << "    <file>" << f << "</file>\n";
    s << "  </qresource>\n</RCC>\n";
    return 0;
}
