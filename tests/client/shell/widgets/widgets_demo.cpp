// Shows a framed window with its title bar, the shared question box and the
// confirmation box on a real display, then saves screenshots into the folder
// given as the argument (whole screen plus one picture per window, a hovered
// Close button and the maximised window).
#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/colorfullabel.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/configmessagewindow.h"
#include "client/shell/widgets/labelbutton.h"
#include "client/shell/widgets/messagewindow.h"
#include "client/shell/widgets/picturebkwndmodel.h"
#include "client/shell/widgets/separator.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Without an argument the pictures go to the system's temporary folder.
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath());
    // Saving a picture does not create folders, so the path is made first, with its missing
    // parents. An existing folder is fine.
    QDir().mkpath(out.path());

    PictureBkWndModel frame;
    frame.setWindowTitle(QStringLiteral("OXU"));
    frame.SetTitle(QStringLiteral("OXU"));
    auto* search = new ClearLineEdit(&frame);
    search->SetHintText(QStringLiteral("Search contacts"));
    // The row layouts start without a parent. addLayout below hands them to the grid, which then
    // owns them.
    auto* row = new QHBoxLayout;
    auto* signIn = new LabelButton(&frame);
    signIn->setFixedHeight(20);
    signIn->SetText(QStringLiteral("    Sign in    "));
    auto* options = new CommonButton(&frame);
    options->setText(QStringLiteral("Options"));
    row->addWidget(signIn);
    row->addWidget(options);
    row->addStretch();
    auto* link = new ColorfulLabel(&frame);
    link->setText(QStringLiteral("Forgot your password?"));
    auto* switchers = new QHBoxLayout;
    for (const char* name : {"contact_cur", "dial_normal", "history_normal", "OXU_normal", "call_hover"}) {
        auto* button = new AbstractBtn(&frame);
        button->setFixedSize(32, 32);
        button->SetNormalPixmap(QStringLiteral(":/MainFrame/Resources/mainbar/%1.png").arg(QLatin1String(name)));
        switchers->addWidget(button);
    }
    switchers->addStretch();
    QGridLayout* grid = frame.GetGridLayout();
    // Content starts at row 1, leaving row 0 unused by this code. Row 5 is empty but has the only
    // stretch set here, so it takes the spare height and keeps the switchers in row 6 at the
    // bottom.
    grid->addWidget(search, 1, 0);
    grid->addLayout(row, 2, 0);
    grid->addWidget(new Separator(&frame), 3, 0);
    grid->addWidget(link, 4, 0);
    grid->setRowStretch(5, 1);
    grid->addLayout(switchers, 6, 0);
    frame.LayoutTitleBar();
    frame.setGeometry(30, 30, 360, 300);
    frame.show();

    MessageWindow* question = Singleton<MessageWindow>::Instance();
    // The box is shared through a singleton, so every receiver of its OK signal is cut off before
    // the box is used for this question.
    QObject::disconnect(question, &MessageWindow::OKBtnClickedSignal, nullptr, nullptr);
    question->SetType(1);
    question->SetText(QStringLiteral("Do you want to remove this contact from your list?"));
    question->ShowMessage();

    ConfigMessageWindow confirm;
    confirm.SetText(QStringLiteral("Do you really want to quit?"));
    // The position is read after ShowMessage, so the offset follows the place where the question
    // box was actually shown.
    confirm.move(question->x() + 330, question->y() + 120);
    confirm.show();

    // The windows are painted only once the event loop runs, so the pictures are taken from a
    // timer. Capturing by reference works because app.exec() keeps the locals of main alive until
    // the timers are done.
    QTimer::singleShot(800, &app, [&] {
        // grabWindow(0) takes the whole screen as displayed, while grab() renders one widget by
        // itself, so overlapping windows do not spoil the single pictures. The chain stops at the
        // first save that fails.
        const bool ok = QGuiApplication::primaryScreen()->grabWindow(0).save(out.filePath("screen.png"))
                        && frame.grab().save(out.filePath("framed.png"))
                        && question->grab().save(out.filePath("question.png"))
                        && confirm.grab().save(out.filePath("confirm.png"));
        if (!ok) {
            std::printf("failed\n");
            app.exit(1);
            return;
        }
        // Hovered Close button, then the window maximised to the work area.
        auto* close = frame.findChild<AbstractBtn*>(QStringLiteral("closeBtn"));
        // The hover look is brought on by a hand-made enter event, as the real cursor may be
        // anywhere.
        QEnterEvent enter{QPointF(5, 5), QPointF(5, 5), QPointF(close->mapToGlobal(QPoint(5, 5)))};
        QApplication::sendEvent(close, &enter);
        frame.grab().save(out.filePath("framed_hover.png"));
        // The two boxes are hidden so that they do not cover the maximised window in the next
        // picture of the screen.
        question->hide();
        confirm.hide();
        frame.MaximizeWindow();
        // Maximising also depends on the window system, so the second picture waits for another
        // round of the event loop. Its result decides the exit code, 0 for saved and 1 for failed.
        QTimer::singleShot(500, &app, [&] {
            const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(out.filePath("maximised.png"));
            std::printf("%s\n", saved ? "saved" : "failed");
            app.exit(saved ? 0 : 1);
        });
    });
    return app.exec();
}
