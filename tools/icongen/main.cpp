// icongen <output folder> [--sheet <png>] [--zoom <png>] [--frames <png>]
// Draws every picture of the catalogue into the output folder and writes
// icons.qrc beside them; --sheet also renders all pictures on one page for
// review, --zoom the small ones enlarged, --frames every frame of each
// animation as read back from its GIF.
#include "tools/icongen/catalogue.h"
#include "tools/icongen/gifwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: icongen <output folder> [--sheet <png>]\n");
        return 2;
    }
    const QDir out(args.at(1));
    QString sheetPath;
    const int sheetArg = args.indexOf(QStringLiteral("--sheet"));
    if (sheetArg > 0 && sheetArg + 1 < args.size())
        sheetPath = args.at(sheetArg + 1);

    const std::vector<icons::Picture> set = icons::Catalogue();
    QStringList names;
    for (const icons::Picture& picture : set) {
        QImage image(picture.size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            picture.draw(painter, picture.size);
        }
        const QString path = out.filePath(picture.name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        names << picture.name;
    }

    const std::vector<icons::Animation> animations = icons::Animations();
    for (const icons::Animation& animation : animations) {
        GifWriter gif(animation.size, animation.matte);
        for (int frame = 0; frame < animation.frames; ++frame) {
            QImage image(animation.size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                animation.draw(painter, animation.size, frame);
            }
            gif.addFrame(image, animation.delayMs);
        }
        const QString path = out.filePath(animation.name);
        if (!gif.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        names << animation.name;
    }

    QFile qrc(out.filePath(QStringLiteral("icons.qrc")));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(qrc.fileName()));
        return 1;
    }
    QTextStream qrcText(&qrc);
    qrcText << "<!DOCTYPE RCC>\n<!-- Written by tools/icongen; do not edit. -->\n<RCC version=\"1.0\">\n"
            << "  <qresource prefix=\"/MainFrame/Resources\">\n";
    for (const QString& name : names)
        qrcText << "    <file>" << name << "</file>\n";
    qrcText << "  </qresource>\n</RCC>\n";
    qrc.close();

    if (!sheetPath.isEmpty()) {
        // Every picture but the large ones, at twice their size on the window
        // background colour, in rows.
        const int cell = 140;
        const int columns = 12;
        const int rows = int((set.size() + columns - 1) / columns);
        QImage sheet(columns * cell / 2, rows * cell / 2, QImage::Format_ARGB32);
        sheet.fill(QColor(235, 246, 250));
        QPainter painter(&sheet);
        int i = 0;
        for (const icons::Picture& picture : set) {
            QImage image(out.filePath(picture.name));
            if (image.width() > 64)
                image = image.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            const int x = (i % columns) * cell / 2 + (cell / 2 - image.width()) / 2;
            const int y = (i / columns) * cell / 2 + (cell / 2 - image.height()) / 2;
            painter.drawImage(x, y, image);
            ++i;
        }
        painter.end();
        sheet.save(sheetPath);
    }
    const int zoomArg = args.indexOf(QStringLiteral("--zoom"));
    if (zoomArg > 0 && zoomArg + 1 < args.size()) {
        // The small pictures four times enlarged, on the title-strip blue and
        // on the window background, to check their pixels.
        const int scale = 4;
        const int cell = 36 * scale;
        QList<QImage> small;
        for (const icons::Picture& picture : set)
            if (picture.size.width() <= 32 && !picture.name.startsWith(QLatin1String("avatar/")))
                small << QImage(out.filePath(picture.name));
        const int columns = 10;
        const int rows = int((small.size() + columns - 1) / columns);
        QImage zoom(columns * cell, rows * cell * 2, QImage::Format_ARGB32);
        QPainter painter(&zoom);
        for (int i = 0; i < small.size(); ++i) {
            const QImage big = small.at(i).scaled(small.at(i).size() * scale);
            for (int band = 0; band < 2; ++band) {
                const QRect box((i % columns) * cell, ((i / columns) * 2 + band) * cell, cell, cell);
                painter.fillRect(box, band == 0 ? QColor(47, 134, 232) : QColor(240, 248, 252));
                painter.drawImage(box.x() + (cell - big.width()) / 2, box.y() + (cell - big.height()) / 2, big);
            }
        }
        painter.end();
        zoom.save(args.at(zoomArg + 1));
    }
    const int framesArg = args.indexOf(QStringLiteral("--frames"));
    if (framesArg > 0 && framesArg + 1 < args.size()) {
        // Each animation in a row, every frame three times enlarged on the
        // colour it was composed for, as Qt reads it back.
        const int scale = 3;
        QList<QList<QImage>> rows;
        int width = 0;
        int height = 0;
        for (const icons::Animation& animation : animations) {
            QImageReader reader(out.filePath(animation.name));
            QList<QImage> frames;
            for (QImage frame = reader.read(); !frame.isNull() && frames.size() < 256; frame = reader.read())
                frames << frame.scaled(frame.size() * scale);
            int rowWidth = 0;
            int rowHeight = 0;
            for (const QImage& frame : frames) {
                rowWidth += frame.width() + 8;
                rowHeight = std::max(rowHeight, frame.height() + 8);
            }
            width = std::max(width, rowWidth);
            height += rowHeight;
            rows << frames;
        }
        QImage strip(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32);
        strip.fill(Qt::white);
        QPainter painter(&strip);
        int y = 0;
        for (int r = 0; r < rows.size(); ++r) {
            int x = 0;
            int rowHeight = 0;
            for (const QImage& frame : rows.at(r)) {
                painter.fillRect(QRect(x, y, frame.width() + 8, frame.height() + 8), animations.at(r).matte);
                painter.drawImage(x + 4, y + 4, frame);
                x += frame.width() + 8;
                rowHeight = std::max(rowHeight, frame.height() + 8);
            }
            y += rowHeight;
        }
        painter.end();
        strip.save(args.at(framesArg + 1));
    }
    std::printf("%d pictures\n", int(names.size()));
    return 0;
}
