// Shows a missed-call notice, the broadcast window and the about box on a
// real display and saves screenshots into the folder given as the argument:
// the notice half revealed and fully shown, the whole screen with both
// pop-ups, each window alone, and the about box on the screen.
#include "client/shell/widgets/aboutwindow.h"
#include "client/shell/widgets/fadeinwidget.h"
#include "client/shell/widgets/linkbrowser.h"
#include "client/shell/widgets/popupwidget.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <cstdio>

namespace {

void SaveScreen(const QDir& out, const char* name)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QString path = out.filePath(QLatin1String(name));
    screen->grabWindow(0).save(path);
    std::printf("%s\n", qPrintable(path));
}

void SaveWidget(const QDir& out, QWidget* w, const char* name)
{
    const QString path = out.filePath(QLatin1String(name));
    w->grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath());
    QDir().mkpath(out.path());

    FadeInWidget notice;
    notice.SetTitle(QStringLiteral("OXU"));
    notice.SetIconType(2);
    notice.SetText(QStringLiteral("You missed a call\nfrom Ada (10086)."));

    PopupWidget popup;
    QString html = QStringLiteral(
        "<p><b>Service notice</b></p>"
        "<p>Calls to fixed lines are <span style=\"color:#c03020\">20% cheaper</span> this weekend.</p>"
        "<p>Details: <a href=\"https://example.org/rates\">https://example.org/rates</a></p>");
    for (int i = 1; i <= 6; ++i)
        html += QStringLiteral("<p>Item %1 of the broadcast, long enough to wrap at the width of the view.</p>").arg(i);
    popup.SetHtml(html);

    AboutWindow about;

    // The timeline starts inside the event loop, where the animations run.
    QTimer::singleShot(0, [&] {
        notice.ShowFadeIn();
        popup.ShowPopup();
        QTimer::singleShot(1000, [&] {
            std::printf("notice revealed %s after 1000 ms\n",
                        qPrintable(QString::number(notice.mask().boundingRect().height())));
            SaveScreen(out, "notice_half.png");
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            std::printf("work area %d,%d %dx%d; notice at %d,%d %dx%d; broadcast at %d,%d\n", area.x(), area.y(),
                        area.width(), area.height(), notice.x(), notice.y(), notice.width(), notice.height(),
                        popup.x(), popup.y());
        });
        QTimer::singleShot(2400, [&] {
            SaveScreen(out, "screen_popups.png");
            SaveWidget(out, &notice, "notice.png");
            SaveWidget(out, &popup, "popup.png");
            const QScrollBar* bar = popup.TextView()->verticalScrollBar();
            std::printf("broadcast scroll bar %d of %d\n", bar->value(), bar->maximum());
            popup.close();
            notice.close();
            about.ShowAbout();
        });
        QTimer::singleShot(3800, [&] {
            SaveScreen(out, "screen_about.png");
            std::printf("about box at %d,%d %dx%d\n", about.x(), about.y(), about.width(), about.height());
            SaveWidget(out, &about, "about.png");
            app.quit();
        });
    });
    return app.exec();
}
