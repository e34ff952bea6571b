// Runs the page editor on its own. Without --folder it works in a fresh
// temporary folder holding a sample "index.html" and its picture, since the
// editor reads "index.html" from the current folder.
#include "client/chat/pageeditor/editarea.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// The little picture the sample page refers to.
QImage sampleMark()
{
    QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before the drawing that leaves the
    // corners uncovered.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(QStringLiteral("#1f4e79")));
    painter.drawEllipse(QRectF(4, 4, 88, 88));
    painter.setBrush(Qt::white);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(22, 26, 52, 34), 10, 10);
    bubble.moveTo(34, 58);
    bubble.lineTo(30, 74);
    bubble.lineTo(48, 58);
    painter.drawPath(bubble.simplified());
    return image;
}

bool writeSample(const QString& folder)
{
    QFile source(QStringLiteral(":/pageeditordemo/index.html"));
    QFile target(QDir(folder).filePath(QStringLiteral("index.html")));
    // The target is opened only after the source, so a missing resource does not leave an empty
    // page behind.
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
        return false;
    target.write(source.readAll());
    // The picture lies beside the page, in the folder main() makes the current one; if it cannot
    // be saved, the whole sample counts as failed.
    return sampleMark().save(QDir(folder).filePath(QStringLiteral("oxu-mark.png")));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PageEditorDemo"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Page-formatted rich-text editor"));
    parser.addHelpOption();
    const QCommandLineOption folderOption(QStringLiteral("folder"),
                                          QStringLiteral("Folder whose index.html is edited."), QStringLiteral("dir"));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("Window size WxH."),
                                        QStringLiteral("size"));
    const QCommandLineOption shotOption(QStringLiteral("screenshot"),
                                        QStringLiteral("Save a screen picture to this PNG file, then quit."),
                                        QStringLiteral("file"));
    const QCommandLineOption delayOption(QStringLiteral("delay"),
                                         QStringLiteral("Milliseconds before the screen picture."),
                                         QStringLiteral("ms"), QStringLiteral("1500"));
    const QCommandLineOption zoomOption(QStringLiteral("zoom"),
                                        QStringLiteral("Zoom to show once the window is up (0.45 to 10)."),
                                        QStringLiteral("factor"));
    const QCommandLineOption landscapeOption(QStringLiteral("landscape"), QStringLiteral("Show the page turned."));
    const QCommandLineOption selectOption(QStringLiteral("select-all"), QStringLiteral("Start with everything selected."));
    parser.addOptions({folderOption, sizeOption, shotOption, delayOption, zoomOption, landscapeOption, selectOption});
    // process() ends the program itself for --help and for unknown options, so the code below sees
    // only options declared above.
    parser.process(app);

    // Lives until main() returns, because its destructor removes the folder; in a narrower scope
    // the sample would vanish while the editor is still open.
    QTemporaryDir scratch;
    QString folder = parser.value(folderOption);
    if (folder.isEmpty()) {
        if (!scratch.isValid() || !writeSample(scratch.path())) {
            std::fprintf(stderr, "PageEditorDemo: cannot write the sample page\n");
            return 1;
        }
        folder = scratch.path();
    }
    // Has to happen before the EditArea is built, whose constructor opens "index.html" by its
    // relative name.
    if (!QDir::setCurrent(folder)) {
        std::fprintf(stderr, "PageEditorDemo: no such folder: %s\n", qPrintable(folder));
        return 1;
    }

    EditArea editor;
    editor.setWindowTitle(QStringLiteral("Page editor"));
    // "800x600" gives two numbers and sets the size. A missing option gives one empty part, and
    // "800x600x2" gives three; both leave the size the editor's constructor chose. Text that is no
    // number reads as 0 and is turned down as well.
    const QStringList size = parser.value(sizeOption).split(QLatin1Char('x'));
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0)
        editor.resize(size[0].toInt(), size[1].toInt());
    editor.show();
    if (parser.isSet(selectOption))
        editor.selectAll();
    // The first paint fits the sheet to the window; a chosen view comes after it.
    if (parser.isSet(zoomOption) || parser.isSet(landscapeOption)) {
        const bool turn = parser.isSet(landscapeOption);
        // Without --zoom, or with text that is no number, this is 0, and the timer below fits the
        // page to the window instead. A positive value outside the range of setZoom() is ignored
        // there.
        const qreal zoom = parser.value(zoomOption).toDouble();
        // The page is turned before it is fitted, since fitToLarge() divides by the width of the
        // page as shown. The editor is also the timer's context, so the call is dropped if the
        // editor is gone.
        QTimer::singleShot(300, &editor, [&editor, turn, zoom] {
            if (turn)
                editor.triggerFormat();
            if (zoom > 0)
                editor.setZoom(zoom);
            else
                editor.fitToLarge();
        });
    }

    if (parser.isSet(shotOption)) {
        const QString file = parser.value(shotOption);
        // The default of 1500 ms leaves time for the view change made after 300 ms; a shorter
        // delay can catch the page before it is turned or zoomed. The captured reference stays
        // valid because the editor is a local of main(), which is still inside exec() when the
        // timer fires.
        QTimer::singleShot(parser.value(delayOption).toInt(), &app, [&editor, file] {
            QScreen* screen = editor.screen();
            // Window 0 stands for the whole screen. Some platforms do not let a program read the
            // screen and give a null picture; the editor then draws itself into one.
            QPixmap shot = screen ? screen->grabWindow(0) : QPixmap();
            if (shot.isNull())
                shot = editor.grab();
            if (!shot.save(file))
                std::fprintf(stderr, "PageEditorDemo: cannot save %s\n", qPrintable(file));
            // Reached after a failed save too, so a run with --screenshot does not stay open
            // waiting for the user.
            QApplication::quit();
        });
    }
    return app.exec();
}
