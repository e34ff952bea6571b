// The updater's window: the file list's rows through a download, the tray
// icon and the window's hiding, and pictures of the window during and after
// a download (written to $OXU_UPDATER_SHOTS when set).
#include "tests/updater/updaterfixture.h"
#include "updater/updatetreewidget.h"

#include <QCloseEvent>
#include <QProgressBar>

namespace {

// Null when the row has no progress bar, since itemWidget gives null there and qobject_cast passes
// it on. The tests use that to tell a row being downloaded from one that is waiting or finished.
QProgressBar* Bar(UpdateTreeWidget& list, const QString& name)
{
    return qobject_cast<QProgressBar*>(list.itemWidget(list.Row(name), UpdateTreeWidget::ColumnProgress));
}

TEST(UpdateTreeWidget, RowsGoFromWaitingToDownloadingToFinished)
{
    UpdateTreeWidget list;
    EXPECT_EQ(list.headerItem()->text(3), QLatin1String("Progress"));
    list.AddFile({QStringLiteral("a.so"), QStringLiteral("1.1"), QStringLiteral("/"), true});
    list.AddFile({QStringLiteral("b.qm"), QStringLiteral("2.0"), QStringLiteral("/lang/"), true});
    // This pointer is read after every later change of the row, so the list has to update the item
    // in place rather than replace it.
    QTreeWidgetItem* a = list.Row(QStringLiteral("a.so"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text(1), QLatin1String("a.so"));
    EXPECT_EQ(a->text(2), QLatin1String("1.1"));
    EXPECT_EQ(a->text(3), QLatin1String("Waiting"));

    list.SetProgress(1, 2); // no current row yet: nothing happens
    list.MarkDownloading(QStringLiteral("nobody"));
    list.MarkDownloading(QStringLiteral("a.so"));
    ASSERT_TRUE(Bar(list, QStringLiteral("a.so")));
    // 250 of 1000 bytes must read as 25, so the bar counts in percent, not in bytes.
    list.SetProgress(250, 1000);
    EXPECT_EQ(Bar(list, QStringLiteral("a.so"))->value(), 25);
    list.SetProgress(1000, 1000);
    EXPECT_FALSE(Bar(list, QStringLiteral("a.so")));
    EXPECT_EQ(a->text(3), QLatin1String("Finished"));
    EXPECT_TRUE(list.IsFinished(QStringLiteral("a.so")));
    list.SetProgress(5, 1000); // later reports find no bar
    EXPECT_EQ(a->text(3), QLatin1String("Finished"));

    // Unknown sizes give a busy bar, and no division by zero.
    list.MarkDownloading(QStringLiteral("b.qm"));
    // Qt draws a progress bar as busy when its minimum and maximum are both 0, which is why the
    // maximum is what gets checked. The bar must also survive the second report.
    for (const qint64 total : {qint64(0), qint64(-1)}) {
        list.SetProgress(100, total);
        ASSERT_TRUE(Bar(list, QStringLiteral("b.qm")));
        EXPECT_EQ(Bar(list, QStringLiteral("b.qm"))->maximum(), 0);
    }
    list.MarkFailed(QStringLiteral("b.qm"));
    EXPECT_EQ(list.Row(QStringLiteral("b.qm"))->text(3), QLatin1String("Failed"));
    EXPECT_FALSE(list.IsFinished(QStringLiteral("b.qm")));
    // The two end states are not equal: Failed withstands a later MarkFinished, while Finished
    // gives way to MarkFailed, as the last lines check.
    list.MarkFinished(QStringLiteral("b.qm")); // a failed row stays failed
    EXPECT_FALSE(list.IsFinished(QStringLiteral("b.qm")));
    list.MarkFailed(QStringLiteral("a.so")); // all bytes came, but it was not installed
    EXPECT_EQ(a->text(3), QLatin1String("Failed"));
}

class UpdaterWindow : public UpdaterTest
{
};

TEST_F(UpdaterWindow, OnlyADoubleClickOrTheBalloonShowsTheWindowAndClosingKeepsItWorking)
{
    TestFrame* frame = Start();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(frame->windowTitle(), QLatin1String("Oxu Update Manager"));
    EXPECT_EQ(frame->size(), QSize(650, 500));
    for (const auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick}) {
        frame->slot_IconActivated(reason);
        EXPECT_FALSE(frame->isVisible());
    }
    frame->slot_IconActivated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(frame->isVisible());

    // Shown by hand, so that the check after the close sees the icon really change from visible to
    // hidden.
    frame->TrayIcon()->show();
    QCloseEvent close;
    // sendEvent delivers before it returns, so the results can be read at once. A new close event
    // counts as accepted, so a refusal must come from the window's own handling.
    QCoreApplication::sendEvent(frame, &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(frame->TrayIcon()->isVisible());

    frame->slot_MessageClicked();
    EXPECT_TRUE(frame->isVisible());
    frame->slot_RunInBackground();
    EXPECT_FALSE(frame->isVisible());
}

// The window is drawn even when no folder is set, so a null picture fails in ordinary runs too. A
// failed ASSERT leaves only this helper, not the test that called it.
void SaveShot(QWidget* window, const char* name)
{
    const QPixmap picture = window->grab();
    ASSERT_FALSE(picture.isNull());
    const QByteArray folder = qgetenv("OXU_UPDATER_SHOTS");
    if (!folder.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(folder));
        EXPECT_TRUE(picture.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name)));
    }
}

TEST_F(UpdaterWindow, ShowsEachFileWithItsProgressDuringAndAfterTheDownload)
{
    Write(QStringLiteral("update/client_recipe.xml"), "<Recipe/>");
    // Served slowly, 40000 bytes go out as eight pieces of 5000, 150 ms apart, so each file takes
    // about 1.2 seconds.
    const QList<Offer> offers = {
        {QStringLiteral("Oxu"), QStringLiteral("1.12.0.3"), QStringLiteral("/"), QByteArray(40000, 'o')},
        {QStringLiteral("libSendalLogicDll.so"), QStringLiteral("1.12.0.3"), QStringLiteral("/"), QByteArray(40000, 's')},
        {QStringLiteral("oxu_EN.qm"), QStringLiteral("1.12.0.3"), QStringLiteral("/lang/"), QByteArray(40000, 'q')},
    };
    Serve(offers, WebServer::Way::Slow);
    TestFrame* frame = Start();
    frame->slot_MessageClicked();
    // Server and window share this thread, so the wait has to run the event loop for either to
    // progress. With pieces of 12.5 percent, 30 is first passed at the third, 37.5. The bar is
    // looked up anew on each poll because it exists only while its row is downloading.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QProgressBar* bar = Bar(*frame->FileList(), QStringLiteral("libSendalLogicDll.so"));
        return bar && bar->value() >= 30;
    }, 10000));
    EXPECT_TRUE(frame->FileList()->IsFinished(QStringLiteral("Oxu")));
    EXPECT_EQ(frame->FileList()->Row(QStringLiteral("oxu_EN.qm"))->text(3), QLatin1String("Waiting"));
    SaveShot(frame, "updater-during.png");

    // TestFrame counts the quit event instead of acting on it, so the window is still there for
    // the checks and the second picture.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->quitEvents > 0; }, 15000));
    for (const Offer& o : offers)
        EXPECT_TRUE(frame->FileList()->IsFinished(o.name));
    SaveShot(frame, "updater-after.png");
}

} // namespace
