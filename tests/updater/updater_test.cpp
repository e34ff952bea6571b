// The updater against a loopback update server: a whole update, the ways a
// download fails, recipes that name files outside the program folder, and
// the three ways an update ends (client, update assistant, set-up program).
#include "client/shell/singleinstance.h"
#include "platform/windowbus.h"
#include "tests/updater/updaterfixture.h"
#include "tests/noskip.h"
#include "updater/updatetreewidget.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QSystemTrayIcon>

#include <cstdio>

namespace {

// A missing row counts as not failed, so this can be polled from the moment the updater starts,
// before the recipe has filled the list. Column 3 of a row holds its state as text.
bool ShowsFailed(TestFrame* frame, const QString& name)
{
    const QTreeWidgetItem* row = frame->FileList()->Row(name);
    return row && !frame->FileList()->IsFinished(name) && row->text(3) == QLatin1String("Failed");
}

// The recipe of the installed program. Against ThreeFiles() three entries are older (1.0.0 to
// 1.0.1) and same.dat has the same version on both sides, so exactly three of the four files are
// due for download.
const QByteArray kOldRecipe =
    "<?xml version=\"1.0\"?>\n<Recipe>\n"
    "<File Name=\"Oxu\" Version=\"1.0.0\" RelativePath=\"/\"/>\n"
    "<File Name=\"libSendalLogicDll.so\" Version=\"1.0.0\" RelativePath=\"/\"/>\n"
    "<File Name=\"oxu_EN.qm\" Version=\"1.0.0\" RelativePath=\"/lang/\"/>\n"
    "<File Name=\"same.dat\" Version=\"1.0.0\" RelativePath=\"/\"/>\n"
    "</Recipe>\n";

const QByteArray kNewProgram = "#!/bin/sh\necho new client\n";
// The literal is split because a hex escape takes every hex digit that follows: written in one
// piece, the E would be read as part of \x7f. The explicit length 4 and the filling make a body of
// 3004 bytes.
const QByteArray kNewLibrary = QByteArray("\x7f" "ELF", 4) + QByteArray(3000, 'L');
const QByteArray kNewTranslation = QByteArray(2000, 'T');

// Four offers, three of them newer than kOldRecipe. The body of same.dat differs from the text
// that SetUp installs, so fetching it by mistake would show in the installed file as well as in
// the request list.
QList<Offer> ThreeFiles()
{
    return {
        {QStringLiteral("Oxu"), QStringLiteral("1.0.1"), QStringLiteral("/"), kNewProgram},
        {QStringLiteral("libSendalLogicDll.so"), QStringLiteral("1.0.1"), QStringLiteral("/"), kNewLibrary},
        {QStringLiteral("oxu_EN.qm"), QStringLiteral("1.0.1"), QStringLiteral("/lang/"), kNewTranslation},
        {QStringLiteral("same.dat"), QStringLiteral("1.0.0"), QStringLiteral("/"), "unchanged"},
    };
}

// Adds an installed program with its recipe to the plain UpdaterTest folder. SetUp runs once for a
// test, not once for each round of a loop inside it, so a test that installs in several rounds has
// to write the old recipe again itself.
class UpdaterFlow : public UpdaterTest
{
protected:
    void SetUp() override
    {
        UpdaterTest::SetUp();
        Write(QStringLiteral("update/client_recipe.xml"), kOldRecipe);
        Write(QStringLiteral("Oxu"), "#!/bin/sh\necho old client\n");
        // Mode 0750, set apart from usual defaults so that a replaced program which merely got
        // default permissions is noticed. Qt reports the User flags as well when the permissions
        // are read back, which is why the check in the first test lists more flags than are set
        // here.
        QFile::setPermissions(Path(QStringLiteral("Oxu")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                  | QFile::ReadGroup | QFile::ExeGroup);
        Write(QStringLiteral("libSendalLogicDll.so"), "old library");
        // kOldRecipe also names lang/oxu_EN.qm, but neither that file nor its folder is made here.
        // An update therefore has to create lang/ before it can install the translation.
        Write(QStringLiteral("same.dat"), "installed");
        // Left over from an earlier run: all of it goes.
        Write(QStringLiteral("update/__TEMP_x.dll"), "half");
        // Differs from the real recipe only in the case of its ending. On a case-sensitive file
        // system it is a file of its own, and clearing it away must not take client_recipe.xml
        // along.
        Write(QStringLiteral("update/client_recipe.XML"), "other case");
        Write(QStringLiteral("update/OxuUpdate"), "an earlier download");
    }
};

TEST_F(UpdaterFlow, DownloadsTheChangedFilesOneByOneAndInstallsThemWhenNoClientRuns)
{
    Serve(ThreeFiles());
    TestFrame* frame = Start();
    // The quit event comes at the end of the update, so once it is counted the checks below look
    // at finished files and not at a state in between.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->quitEvents > 0; }, 15000));

    // The recipe, then each changed file once, in list order.
    EXPECT_EQ(m_web.Requests(), (QStringList{"/oxu/server_recipe.xml", "/oxu/Oxu", "/oxu/libSendalLogicDll.so",
                                             "/oxu/oxu_EN.qm"}));
    EXPECT_EQ(Read(QStringLiteral("Oxu")), kNewProgram);
    EXPECT_EQ(Read(QStringLiteral("libSendalLogicDll.so")), kNewLibrary);
    EXPECT_EQ(Read(QStringLiteral("lang/oxu_EN.qm")), kNewTranslation);
    EXPECT_EQ(Read(QStringLiteral("same.dat")), "installed");
    // The replaced program keeps its permissions exactly.
    EXPECT_EQ(QFile::permissions(Path(QStringLiteral("Oxu"))),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                  | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    // A library that had no execute bits keeps having none.
    EXPECT_FALSE(QFileInfo(Path(QStringLiteral("libSendalLogicDll.so"))).isExecutable());

    // The server recipe is now the installed one; nothing else stays.
    EXPECT_EQ(Read(QStringLiteral("update/client_recipe.xml")), m_serverRecipe);
    // QDir::System brings broken links and special files into the listing too, so such a leftover
    // would also make the comparison fail.
    EXPECT_EQ(QDir(Path(QStringLiteral("update"))).entryList(QDir::Files | QDir::System),
              QStringList{"client_recipe.xml"});
    EXPECT_TRUE(TempFiles().isEmpty());

    for (const QString name : {"Oxu", "libSendalLogicDll.so", "oxu_EN.qm"})
        EXPECT_TRUE(frame->FileList()->IsFinished(name)) << name.toStdString();
    // same.dat gets no row: the list shows the files to be fetched, not the whole recipe.
    EXPECT_EQ(frame->FileList()->topLevelItemCount(), 3);
    EXPECT_EQ(frame->questions, 0) << "no client ran, so nobody is asked";
    ASSERT_EQ(frame->started.size(), 1);
    // Each entry of started is one command line, the program first and its arguments after it. The
    // client is started without arguments.
    EXPECT_EQ(frame->started[0], QStringList{Path(QStringLiteral("Oxu"))});
    EXPECT_TRUE(frame->TrayIcon()->isVisible());
}

TEST_F(UpdaterFlow, ARunningClientIsAskedOnceAndEndedBeforeTheFilesMove)
{
    Serve(ThreeFiles());
    TestFrame* frame = Start();
    // Set before the wait below lets the downloads come in, so the answer is ready by the time the
    // updater looks for a client.
    frame->clientRunning = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->quitEvents > 0; }, 15000));
    EXPECT_EQ(frame->questions, 1);
    ASSERT_EQ(frame->terminated.size(), 1);
    EXPECT_EQ(Read(QStringLiteral("Oxu")), kNewProgram);
    EXPECT_EQ(frame->started.size(), 1);
}

// Uses a real second process in place of the clientRunning flag. In the first round it leaves when
// asked, so ending it must take less than the quit wait; in the second it ignores the request, so
// the updater must first use up the quit wait and then kill it within the kill wait.
TEST_F(UpdaterFlow, TheRunningClientIsToldToQuitAndKilledOnlyWhenItStaysPastABoundedWait)
{
    const QString client = QString::fromLatin1(SingleInstance::kEndpointName);
    struct Case
    {
        const char* mode; // of the stand-in client
        QProcess::ExitStatus ends;
        // The range runs from minMs up to maxMs plus one second of slack, which the check adds for
        // a slow machine. The lower bound shows that a stubborn client really got its full time to
        // quit before it was killed.
        int minMs, maxMs; // how long the updater spends ending it
    };
    const int quitWait = MainFrame::kClientQuitWaitMs;
    const int killWait = MainFrame::kClientKillWaitMs;
    for (const Case& c : {Case{"window", QProcess::NormalExit, 0, quitWait},
                          Case{"stubborn", QProcess::CrashExit, quitWait, quitWait + killWait}}) {
        SCOPED_TRACE(c.mode);
        // The round before installed the new files and made the server recipe the installed one.
        // Without the old recipe back in place, the second round would find nothing to download
        // and never reach the client.
        Write(QStringLiteral("update/client_recipe.xml"), kOldRecipe);
        Write(QStringLiteral("Oxu"), "#!/bin/sh\necho old client\n");
        QProcess peer;
        peer.start(QStringLiteral(PLATFORM_PEER), {QString::fromLatin1(c.mode), client});
        // The peer prints a line once it is up. Starting the updater before that could let it find
        // no client at all, and the test would then measure nothing.
        ASSERT_TRUE(peer.waitForStarted(5000) && peer.waitForReadyRead(5000));
        ASSERT_EQ(peer.readLine().trimmed(), "ready");

        Serve(ThreeFiles());
        TestFrame* frame = Start();
        frame->realClient = true;
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame->quitEvents > 0; }, 30000));
        const qint64 ending = frame->terminateMs;
        EXPECT_EQ(frame->questions, 1);
        EXPECT_EQ(frame->terminated, QStringList{client});
        EXPECT_FALSE(platform::FindWindowByTitle(client)) << "the client is gone before the install";
        EXPECT_GE(ending, c.minMs);
        EXPECT_LT(ending, c.maxMs + 1000);
        // waitForFinished returns false for a process that has already ended, so the state has to
        // be looked at first.
        ASSERT_TRUE(peer.state() == QProcess::NotRunning || peer.waitForFinished(5000));
        EXPECT_EQ(peer.exitStatus(), c.ends);
        // The ready line was consumed above, so readAll holds all that the peer printed since. One
        // more message of any kind would make the comparison fail. A killed peer is judged by its
        // exit status alone.
        if (c.ends == QProcess::NormalExit) {
            EXPECT_EQ(peer.readAll().trimmed(), "msg 18 0 0") << "asked with WM_QUIT and nothing else";
        }
        EXPECT_EQ(Read(QStringLiteral("Oxu")), kNewProgram);
        EXPECT_EQ(Read(QStringLiteral("update/client_recipe.xml")), m_serverRecipe);
        ASSERT_EQ(frame->started.size(), 1);
        EXPECT_EQ(frame->started[0], QStringList{Path(QStringLiteral("Oxu"))});
        // Destroys this round's frame before the next round starts another one. The pointer frame
        // refers to the same object and must not be used after this.
        m_frame.reset();
    }
}

// In each round the first file arrives and the second goes wrong. That proves two things at once:
// a file already downloaded is not installed by itself, and the files after the failed one are no
// longer asked for.
TEST_F(UpdaterFlow, EveryFailedDownloadStopsTheUpdateAndChangesNoInstalledFile)
{
    struct Case
    {
        const char* what;
        WebServer::Way way;
        int status;
    };
    const Case cases[] = {
        {"404 on the second file", WebServer::Way::Answer, 404},
        {"500 on the second file", WebServer::Way::Answer, 500},
        {"connection reset in the middle of the second file", WebServer::Way::ResetMidBody, 200},
        {"server stalls in the second file", WebServer::Way::Stall, 200},
    };
    // Taken once for all rounds, since no round may change an installed file. A change made in any
    // round would therefore also show up in the rounds after it.
    const auto before = Snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<Offer> offers = ThreeFiles();
        Serve(offers);
        const QString bad = QStringLiteral("/oxu/libSendalLogicDll.so");
        // Put and PutStatus replace the good answer that Serve has just set for this path, so they
        // must come after it. The error answers carry the library's real bytes as body, so an
        // updater that ignored the status would install them and be noticed.
        if (c.status != 200)
            m_web.PutStatus(bad, c.status, kNewLibrary);
        else
            m_web.Put(bad, kNewLibrary, c.way);
        // The request list keeps growing over the rounds. Remembering its length here lets
        // mid(asked) give the requests of this round alone.
        const qsizetype asked = m_web.Requests().size();
        TestFrame* frame = Start(1000);
        // With a tray the updater stays after a failure, so that its icon can tell of it. Without
        // one it ends at once, as WithoutATrayAFailedDownloadEndsTheUpdater checks.
        frame->trayAvailable = true;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return !frame->FileList()->IsFinished(QStringLiteral("libSendalLogicDll.so"))
                && frame->FileList()->Row(QStringLiteral("libSendalLogicDll.so"))
                && frame->FileList()->Row(QStringLiteral("libSendalLogicDll.so"))->text(3) == QLatin1String("Failed");
        }, 10000)) << m_web.Requests().join(' ').toStdString() << " row: "
                    << frame->FileList()->Row(QStringLiteral("libSendalLogicDll.so"))->text(3).toStdString();
        // Gives a further request that should not be made the time to reach the server before the
        // list is compared.
        QTest::qWait(300);
        // No further request, no temporary file, nothing installed or started.
        EXPECT_EQ(m_web.Requests().mid(asked), (QStringList{"/oxu/server_recipe.xml", "/oxu/Oxu", bad}));
        EXPECT_TRUE(TempFiles().isEmpty());
        EXPECT_TRUE(frame->started.isEmpty());
        // The tray icon tells of the failure; the updater ends once the
        // user puts it out of sight.
        EXPECT_EQ(frame->quitEvents, 0);
        EXPECT_TRUE(frame->TrayIcon()->isVisible());
        frame->slot_RunInBackground();
        // Delivers the events posted to the frame right here, so the quit is counted without
        // running the event loop and guessing at a waiting time.
        QCoreApplication::sendPostedEvents(frame);
        EXPECT_EQ(frame->quitEvents, 1);
        auto after = Snapshot();
        // What the update folder holds of this run is its own business.
        after.remove(QStringLiteral("update/Oxu"));
        after.remove(QStringLiteral("update/server_recipe.xml"));
        // Folders are entries of the snapshot too, with a slash at the end. Removing an entry that
        // is not there does nothing, so this holds whether or not the folder was made.
        after.remove(QStringLiteral("lang/"));
        auto expected = before;
        // These three are the leftovers written by SetUp. They are cleared away even though the
        // update itself fails, so they are taken out of the expected state.
        expected.remove(QStringLiteral("update/__TEMP_x.dll"));
        expected.remove(QStringLiteral("update/client_recipe.XML"));
        expected.remove(QStringLiteral("update/OxuUpdate"));
        EXPECT_EQ(after, expected);
        m_frame.reset();
    }
}

// Where the desktop has no tray, the icon that would tell of a failed
// download shows nowhere: nothing is left to reach the updater, so it ends.
TEST_F(UpdaterFlow, WithoutATrayAFailedDownloadEndsTheUpdater)
{
    // The outcome depends on the desktop the test runs on: with a tray the updater would stay and
    // the quit below would not come.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "this test needs a desktop without a tray";
    Serve(ThreeFiles());
    m_web.PutStatus(QStringLiteral("/oxu/libSendalLogicDll.so"), 404, kNewLibrary);
    TestFrame* frame = Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsFailed(frame, QStringLiteral("libSendalLogicDll.so")); }, 10000));
    // The row can show the failure before the posted quit event has been delivered, so the event
    // is handed over here before it is counted.
    QCoreApplication::sendPostedEvents(frame);
    EXPECT_EQ(frame->quitEvents, 1);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(frame->started.isEmpty());
    EXPECT_EQ(Read(QStringLiteral("libSendalLogicDll.so")), "old library");
}

// Nor does an update that stops because a download cannot be written, or
// because the user does not want it now.
TEST_F(UpdaterFlow, WithoutATrayAnUpdateThatStopsOtherwiseEndsTheUpdaterToo)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "this test needs a desktop without a tray";
    // Neither round installs anything, so the recipe written by SetUp still makes the same three
    // files due in the second round.
    for (const bool unwritable : {true, false}) {
        SCOPED_TRACE(unwritable ? "a download cannot be written" : "the user does not install now");
        Serve(ThreeFiles());
        // A folder in the way of the first download's temporary file.
        if (unwritable) {
            // A file cannot be opened for writing where a folder has its name. Oxu is the first
            // file in the list, so the update stops at its first download.
            ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("update/__temp_Oxu"))));
        }
        TestFrame* frame = Start();
        // Both flags are the same in both rounds, but only the second gets far enough to use them.
        // The unwritable round stops before the question (0 asked); the other downloads
        // everything, asks once and is told no.
        frame->clientRunning = true;
        frame->installNow = false;
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame->quitEvents > 0; }, 10000));
        EXPECT_EQ(frame->questions, unwritable ? 0 : 1);
        EXPECT_TRUE(frame->started.isEmpty());
        EXPECT_TRUE(frame->terminated.isEmpty());
        EXPECT_EQ(Read(QStringLiteral("libSendalLogicDll.so")), "old library");
        // Clears the way for the second round, which would otherwise fail in the same manner and
        // never reach its question. In that round itself there is nothing left to remove.
        QDir(Path(QStringLiteral("update/__temp_Oxu"))).removeRecursively();
        m_frame.reset();
    }
}

// The deadline is the whole update's, from its first request: a new file
// does not start a new hour. Here 35 minutes pass with every request the
// server gets, so each file alone is well within the hour but the update
// is not.
TEST_F(UpdaterFlow, TheDeadlineCoversTheWholeUpdateNotEachFile)
{
    constexpr qint64 kMinutesPerRequest = 35;
    // Guards the premise of the test: 35 minutes are 2,100,000 ms, and if the default deadline
    // fell to that or below, a single file could run out of time and the test would no longer tell
    // the two rules apart.
    static_assert(kMinutesPerRequest * 60 * 1000 < MainFrame::kDefaultDownloadDeadlineMs);
    Serve(ThreeFiles());
    TestFrame* frame = StartWith([this](MainFrame::Setup& setup) {
        // The clock follows the number of requests the server has received, so no real time has to
        // pass: it reads 35 minutes after the recipe's request, 70 after that for Oxu and 105
        // after that for the library. Measured for each file anew, no step would be longer than
        // 35.
        setup.clock = [this] { return qint64(m_web.Requests().size()) * kMinutesPerRequest * 60 * 1000; };
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsFailed(frame, QStringLiteral("libSendalLogicDll.so")); }, 10000))
        << m_web.Requests().join(' ').toStdString();
    QTest::qWait(300);
    EXPECT_TRUE(frame->FileList()->IsFinished(QStringLiteral("Oxu")));
    EXPECT_FALSE(m_web.Requests().contains(QStringLiteral("/oxu/oxu_EN.qm")));
    EXPECT_TRUE(TempFiles().isEmpty());
    EXPECT_TRUE(frame->started.isEmpty());
    EXPECT_EQ(Read(QStringLiteral("libSendalLogicDll.so")), "old library");
}

TEST_F(UpdaterFlow, AFileOfUnknownSizeOrSentSlowlyStillArrivesWhole)
{
    QList<Offer> offers = ThreeFiles();
    Serve(offers);
    // Set after Serve, whose plain answers for these two paths they replace. The first file comes
    // without an announced length, so its end cannot be told from a byte count; the last one comes
    // slowly but must not be taken for a failed download.
    m_web.Put(QStringLiteral("/oxu/Oxu"), kNewProgram, WebServer::Way::NoLength);
    m_web.Put(QStringLiteral("/oxu/oxu_EN.qm"), kNewTranslation, WebServer::Way::Slow);
    TestFrame* frame = Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->quitEvents > 0; }, 15000));
    EXPECT_EQ(Read(QStringLiteral("Oxu")), kNewProgram);
    EXPECT_EQ(Read(QStringLiteral("lang/oxu_EN.qm")), kNewTranslation);
    EXPECT_TRUE(frame->FileList()->IsFinished(QStringLiteral("Oxu")));
}

// When the updater's own program is among the new files it cannot finish the job alone: it
// installs the rest, leaves its own file in the update folder, starts the assistant and then waits
// instead of quitting.
TEST_F(UpdaterFlow, WithItsOwnProgramAmongTheFilesTheUpdaterHandsOverToTheAssistant)
{
    QList<Offer> offers = ThreeFiles();
    // kOldRecipe has no entry of this name, so the file counts as new whatever its version.
    offers.append({QStringLiteral("OxuUpdate"), QStringLiteral("2.0"), QStringLiteral("/"), "#!/bin/sh\necho new updater\n"});
    for (const bool clientRunning : {false, true}) {
        SCOPED_TRACE(clientRunning ? "client running" : "no client");
        Write(QStringLiteral("update/client_recipe.xml"), kOldRecipe);
        Serve(offers);
        TestFrame* frame = Start();
        frame->clientRunning = clientRunning;
        // Waits for the start of the assistant and not for a quit, because in this ending the
        // updater sends itself none. The short wait after it would let a second, unwanted start
        // show.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->started.isEmpty(); }, 15000));
        QTest::qWait(100);
        ASSERT_EQ(frame->started.size(), 1) << "one assistant, started once";
        // The single argument tells the assistant whether a client was running: 1 for yes, 0 for
        // no.
        EXPECT_EQ(frame->started[0], (QStringList{Path(QStringLiteral("PemmetAssist")),
                                                   clientRunning ? QStringLiteral("1") : QStringLiteral("0")}));
        EXPECT_EQ(frame->quitEvents, 0) << "the assistant ends the updater";
        // Everything else is in place, and the updater's file waits for it.
        EXPECT_EQ(Read(QStringLiteral("Oxu")), kNewProgram);
        EXPECT_EQ(Read(QStringLiteral("update/OxuUpdate")), "#!/bin/sh\necho new updater\n");
        EXPECT_EQ(Read(QStringLiteral("update/client_recipe.xml")), m_serverRecipe);
        EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("OxuUpdate"))));
        m_frame.reset();
    }
}

// A set-up program among the downloads takes the place of the whole install step. It is started
// from the update folder, and the files downloaded along with it are not moved.
TEST_F(UpdaterFlow, ADownloadedSetUpProgramRunsInsteadOfTheInstall)
{
    QList<Offer> offers = ThreeFiles();
    offers.append({QStringLiteral("OXU_Setup"), QStringLiteral("3.0"), QStringLiteral("/"), "#!/bin/sh\nexit 0\n"});
    Serve(offers);
    TestFrame* frame = Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->quitEvents > 0; }, 15000));
    ASSERT_EQ(frame->started.size(), 1);
    EXPECT_EQ(frame->started[0], QStringList{Path(QStringLiteral("update/OXU_Setup"))});
    // A download arrives as plain bytes without a mode, so the updater has to make the file
    // executable before it can start it.
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("update/OXU_Setup"))).isExecutable());
    // Nothing else moved, the recipes as they were.
    EXPECT_EQ(Read(QStringLiteral("Oxu")), "#!/bin/sh\necho old client\n");
    EXPECT_EQ(Read(QStringLiteral("update/client_recipe.xml")), kOldRecipe);
    EXPECT_EQ(Read(QStringLiteral("update/server_recipe.xml")), m_serverRecipe);
}

TEST_F(UpdaterFlow, NothingOfferedLeavesNoRecipeAndEndsTheUpdater)
{
    Write(QStringLiteral("update/client_recipe.xml"), kOldRecipe);
    // The server offers the very bytes that are installed, so comparing the two recipes leaves no
    // file to fetch.
    m_web.Put(QStringLiteral("/oxu/server_recipe.xml"), kOldRecipe);
    TestFrame* frame = Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_web.Requests().isEmpty(); }, 5000));
    QTest::qWait(300);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("update/server_recipe.xml"))));
    EXPECT_EQ(frame->FileList()->topLevelItemCount(), 0);
    EXPECT_FALSE(frame->TrayIcon()->isVisible());
    EXPECT_TRUE(frame->started.isEmpty());
    // Shows both that the fetched server recipe was deleted and that the leftovers from SetUp are
    // cleared even when there is nothing to update.
    EXPECT_EQ(QDir(Path(QStringLiteral("update"))).entryList(QDir::Files | QDir::System),
              QStringList{"client_recipe.xml"});
    // Nothing left to do: it does not stay behind, invisible.
    EXPECT_EQ(frame->quitEvents, 1);
}

TEST_F(UpdaterTest, ARecipeNamingAFileOutsideTheProgramFolderIsRefusedWhole)
{
    // Lies beside the program folder, not in it. Paths that climb one level out would end in the
    // folder above both, which is why the checks below also look for a file x there.
    const QString outside = m_dir.filePath(QStringLiteral("outside"));
    QDir().mkpath(outside);
    // The ways out of the folder: dots in the name, dots in the path, both together, an absolute
    // name, and the same with backslashes, which are plain characters in a Unix file name but are
    // refused all the same. For example, /lang/../../outside/ goes down one level and up two, and
    // so reaches the folder above. The last case stays inside but would collide with the recipe
    // the updater itself keeps in the update folder.
    const QList<Offer> cases = {
        {QStringLiteral("../x"), QStringLiteral("1"), QStringLiteral("/"), "escaped"},
        {QStringLiteral("../../x"), QStringLiteral("1"), QStringLiteral("/lang/"), "escaped"},
        {outside + QStringLiteral("/abs"), QStringLiteral("1"), QStringLiteral("/"), "absolute"},
        {QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("/../"), "escaped"},
        {QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("/lang/../../outside/"), "escaped"},
        {QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("\\..\\"), "escaped"},
        {QStringLiteral("a\\..\\..\\x"), QStringLiteral("1"), QStringLiteral("/"), "escaped"},
        {QStringLiteral(".."), QStringLiteral("1"), QStringLiteral("/"), "escaped"},
        {QStringLiteral("server_recipe.xml"), QStringLiteral("1"), QStringLiteral("/"), "a recipe"},
    };
    const auto before = Snapshot();
    for (const Offer& bad : cases) {
        SCOPED_TRACE((bad.name + QLatin1Char(' ') + bad.relativePath).toStdString());
        // The good file stands first, so an updater that worked through the list until it met the
        // bad entry would already have asked for good.dat.
        const QList<Offer> offers = {{QStringLiteral("good.dat"), QStringLiteral("1"), QStringLiteral("/"), "good"}, bad};
        Serve(offers);
        const qsizetype asked = m_web.Requests().size();
        TestFrame* frame = Start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_web.Requests().size() > asked; }, 5000));
        QTest::qWait(300);
        EXPECT_EQ(m_web.Requests().size(), asked + 1) << "only the recipe was fetched";
        EXPECT_EQ(frame->FileList()->topLevelItemCount(), 0);
        EXPECT_TRUE(frame->started.isEmpty());
        EXPECT_EQ(Snapshot(), before);
        EXPECT_TRUE(QDir(outside).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("x"))));
        EXPECT_EQ(frame->quitEvents, 1) << "a refused recipe ends the updater";
        m_frame.reset();
    }
}

TEST_F(UpdaterTest, AFolderThatIsALinkOutOfTheProgramFolderIsNotWrittenThrough)
{
    const QString outside = m_dir.filePath(QStringLiteral("outside"));
    QDir().mkpath(outside);
    // Nothing in the path /lang/ gives it away, so the recipe is accepted and good.dat is
    // installed. Only the folder on the disk shows that the target lies elsewhere, so this has to
    // be caught when the file is moved.
    ASSERT_TRUE(QFile::link(outside, Path(QStringLiteral("lang"))));
    Write(QStringLiteral("update/client_recipe.xml"), "<Recipe/>");
    Serve({{QStringLiteral("good.dat"), QStringLiteral("1"), QStringLiteral("/"), "good"},
           {QStringLiteral("oxu_EN.qm"), QStringLiteral("1"), QStringLiteral("/lang/"), "through the link"}});
    TestFrame* frame = Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->quitEvents > 0; }, 10000));
    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_EQ(Read(QStringLiteral("good.dat")), "good");
    // The file that could not be installed is not recorded as installed, so
    // the next run offers it again.
    EXPECT_EQ(Read(QStringLiteral("update/client_recipe.xml")), "<Recipe/>");
}

TEST_F(UpdaterTest, FoldersOfTheRecipeAreMadeBelowTheProgramFolder)
{
    Write(QStringLiteral("update/client_recipe.xml"), "<Recipe/>");
    // Different spellings of a folder: the root as a slash, the root as an empty text, a doubled
    // slash, and single folders. For example, /a//b/ with b.dat must end as a/b/b.dat.
    Serve({{QStringLiteral("root.dat"), QStringLiteral("1"), QStringLiteral("/"), "r"},
           {QStringLiteral("empty.dat"), QStringLiteral("1"), QString(), "e"},
           {QStringLiteral("b.dat"), QStringLiteral("1"), QStringLiteral("/a//b/"), "b"},
           {QStringLiteral("l.qm"), QStringLiteral("1"), QStringLiteral("/lang/"), "l"},
           {QStringLiteral("p.so"), QStringLiteral("1"), QStringLiteral("/plugins/"), "p"}});
    TestFrame* frame = Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->quitEvents > 0; }, 10000));
    EXPECT_EQ(Read(QStringLiteral("root.dat")), "r");
    EXPECT_EQ(Read(QStringLiteral("empty.dat")), "e");
    EXPECT_EQ(Read(QStringLiteral("a/b/b.dat")), "b");
    EXPECT_EQ(Read(QStringLiteral("lang/l.qm")), "l");
    EXPECT_EQ(Read(QStringLiteral("plugins/p.so")), "p");
    // Each path starts again from the program folder. Had the folder of l.qm been carried over to
    // the next file, p.so would have landed in lang/plugins.
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("lang/plugins"))));
    // This is where empty.dat would end if its empty path were joined to the program folder
    // without a slash between them.
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("progempty.dat"))));
}

TEST_F(UpdaterTest, WithoutSettingsOrWithAFailedRecipeNothingIsFetchedOrKept)
{
    QFile::remove(Path(QStringLiteral("settings.ini")));
    {
        TestFrame* frame = Start();
        QTest::qWait(200);
        EXPECT_TRUE(m_web.Requests().isEmpty());
        EXPECT_EQ(frame->Stage(), 0);
        EXPECT_EQ(frame->quitEvents, 1) << "without settings there is nothing to wait for";
        m_frame.reset();
    }
    Write(QStringLiteral("settings.ini"), "[UpdateServer]\nwebhost=127.0.0.1\nwebpath=/oxu/\n");
    // The 404 carries a well-formed recipe as its body. An updater that read the body without
    // looking at the status would list the file a.
    m_web.PutStatus(QStringLiteral("/oxu/server_recipe.xml"), 404, "<Recipe><File Name=\"a\"/></Recipe>");
    Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_web.Requests().isEmpty(); }, 5000));
    QTest::qWait(300);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("update/server_recipe.xml"))));
    EXPECT_EQ(m_frame->FileList()->topLevelItemCount(), 0);
    EXPECT_EQ(m_frame->quitEvents, 1) << "a failed recipe ends the updater";
}

// Two limits that a timeout on silence does not cover. Each round is set up so that only one of
// them can end the download within the 15 seconds the test waits.
TEST_F(UpdaterFlow, ADownloadThatDripsOrNeverEndsFailsAtItsRateOrItsDeadline)
{
    const struct
    {
        const char* what;
        WebServer::Way way;
        int deadlineMs;
    } cases[] = {
        {"one byte every 200 ms, never silent for long", WebServer::Way::Drip, 600000},
        {"fast enough but without end", WebServer::Way::Endless, 1500},
    };
    const QString bad = QStringLiteral("/oxu/libSendalLogicDll.so");
    const auto before = Snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Serve(ThreeFiles());
        m_web.Put(bad, kNewLibrary, c.way);
        const qsizetype asked = m_web.Requests().size();
        TestFrame* frame = StartWith([&c](MainFrame::Setup& setup) {
            // Longer than the test waits, so the timeout cannot be what ends either download.
            setup.transferTimeoutMs = 60000;
            setup.rateWindowMs = 500;
            setup.minBytesPerSecond = 1000;
            setup.downloadDeadlineMs = c.deadlineMs;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsFailed(frame, QStringLiteral("libSendalLogicDll.so")); }, 15000))
            << m_web.Requests().mid(asked).join(' ').toStdString();
        QTest::qWait(300);
        EXPECT_EQ(m_web.Requests().mid(asked), (QStringList{"/oxu/server_recipe.xml", "/oxu/Oxu", bad}));
        EXPECT_TRUE(TempFiles().isEmpty());
        EXPECT_TRUE(frame->started.isEmpty());
        EXPECT_EQ(Read(QStringLiteral("libSendalLogicDll.so")), "old library");
        m_frame.reset();
    }
    auto after = Snapshot();
    after.remove(QStringLiteral("update/Oxu"));
    after.remove(QStringLiteral("update/server_recipe.xml"));
    auto expected = before;
    for (const char* gone : {"update/__TEMP_x.dll", "update/client_recipe.XML", "update/OxuUpdate"})
        expected.remove(QString::fromLatin1(gone));
    EXPECT_EQ(after, expected);
}

TEST_F(UpdaterFlow, AHugeDownloadIsRefusedByItsLengthAndOtherwiseNeverHeldWhole)
{
    const QString bad = QStringLiteral("/oxu/libSendalLogicDll.so");
    // Of unknown length and sent by another process as fast as the
    // connection goes: it arrives whole, and no block of it taken from the
    // network layer is larger than that layer's read buffer before it is
    // written.
    {
        constexpr qint64 kSize = 256LL * 1024 * 1024;
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("oxu")));
        // Lays a file out flat below oxu/, by name alone, as the updater asks for it: oxu_EN.qm is
        // fetched as /oxu/oxu_EN.qm though it is installed in lang/. The result is false when the
        // file cannot be opened or not all bytes are taken.
        const auto put = [&root](const QString& name, const QByteArray& body) {
            QFile file(root.filePath(QStringLiteral("oxu/") + name));
            return file.open(QIODevice::WriteOnly) && file.write(body) == body.size();
        };
        ASSERT_TRUE(put(QStringLiteral("server_recipe.xml"), Recipe(ThreeFiles())));
        for (const Offer& o : ThreeFiles())
            ASSERT_TRUE(put(o.name, o.body));
        QProcess server;
        server.start(QStringLiteral("python3"), {QStringLiteral(STREAM_SERVER), root.path(), bad, QString::number(kSize)});
        if (!server.waitForStarted(5000))
            OXU_SKIP_OR_FAIL("python3 cannot be started");
        ASSERT_TRUE(server.waitForReadyRead(10000));
        // The server prints its port as the first line. Text that is not a number becomes 0 and is
        // caught by the next check.
        const int port = server.readLine().trimmed().toInt();
        ASSERT_GT(port, 0);

        Write(QStringLiteral("update/client_recipe.xml"), kOldRecipe);
        TestFrame* frame = StartWith([port](MainFrame::Setup& setup) { setup.port = port; });
        // Kept in a variable so that the server is shut down before ASSERT_TRUE can leave the
        // test.
        const bool done = QTest::qWaitFor([&] { return frame->quitEvents > 0; }, 120000);
        server.closeWriteChannel();
        server.waitForFinished(5000);
        ASSERT_TRUE(done);
        EXPECT_EQ(QFileInfo(Path(QStringLiteral("libSendalLogicDll.so"))).size(), kSize);
        std::printf("a %lld MB download was held %lld KB at most before it was written\n", kSize >> 20,
                    frame->mostHeld >> 10);
        // A value of 0 would mean that nothing was measured, and the upper bound below would then
        // hold without proving anything.
        EXPECT_GT(frame->mostHeld, 0);
        EXPECT_LE(frame->mostHeld, MainFrame::kReadBufferBytes);
        QFile::remove(Path(QStringLiteral("libSendalLogicDll.so")));
        m_frame.reset();
    }
    // Announced past the limit: refused before its body is fetched.
    {
        constexpr qint64 kLimit = 64 * 1024 * 1024;
        constexpr qint64 kHuge = 600LL * 1024 * 1024;
        // The first part installed its files and removed the big library, so the old recipe and
        // the old library are put back before this second update.
        Write(QStringLiteral("update/client_recipe.xml"), kOldRecipe);
        Write(QStringLiteral("libSendalLogicDll.so"), "old library");
        Serve(ThreeFiles());
        m_web.PutStream(bad, kHuge, kHuge);
        TestFrame* frame = StartWith([](MainFrame::Setup& setup) { setup.maxFileBytes = kLimit; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsFailed(frame, QStringLiteral("libSendalLogicDll.so")); }, 60000));
        // Some bytes may already be on their way when the updater sees the length and breaks off,
        // so the bound is the limit and not zero.
        EXPECT_LT(m_web.Sent(bad), kLimit) << "the body was fetched after its length was known";
        EXPECT_TRUE(TempFiles().isEmpty());
        EXPECT_EQ(Read(QStringLiteral("libSendalLogicDll.so")), "old library");
        m_frame.reset();
    }
}

TEST_F(UpdaterTest, ARecipeNamingMoreFilesThanAReleaseIsRefusedWhole)
{
    QList<Offer> offers;
    // The loop includes the limit itself, so the recipe has exactly one entry too many. Each file
    // has a folder of its own, so even a partly handled recipe would leave a trace in the
    // snapshot.
    for (int i = 0; i <= MainFrame::kMaxRecipeEntries; ++i)
        offers.append({QStringLiteral("f%1.dat").arg(i), QStringLiteral("1"), QStringLiteral("/d%1/").arg(i), "x"});
    Serve(offers);
    const auto before = Snapshot();
    TestFrame* frame = Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_web.Requests().isEmpty(); }, 5000));
    QTest::qWait(500);
    EXPECT_EQ(m_web.Requests(), QStringList{"/oxu/server_recipe.xml"}) << "only the recipe was fetched";
    EXPECT_EQ(frame->FileList()->topLevelItemCount(), 0);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(frame->quitEvents, 1) << "a refused recipe ends the updater";
}

// The recipe is read with the client's bounded reader: nested 100,000 deep
// (about 700 KB) it is refused at once, nothing of it is fetched, and the
// updater ends.
TEST_F(UpdaterTest, ADeeplyNestedRecipeIsRefusedAndEndsTheUpdater)
{
    constexpr int kDepth = 100000;
    // The nesting is balanced, so its depth is the only thing wrong with it: 100,000 times the 3
    // bytes of the opening tag and the 4 of the closing one. The file entry comes before it, so a
    // reader that gave up half-way but kept what it had would go on to fetch good.dat.
    const QByteArray recipe = "<Recipe><File Name=\"good.dat\" Version=\"1\" RelativePath=\"/\"/>"
        + QByteArray("<a>").repeated(kDepth) + QByteArray("</a>").repeated(kDepth) + "</Recipe>";
    m_web.Put(QStringLiteral("/oxu/server_recipe.xml"), recipe);
    m_web.Put(QStringLiteral("/oxu/good.dat"), "good");
    const auto before = Snapshot();
    TestFrame* frame = Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->quitEvents > 0; }, 20000));
    EXPECT_EQ(m_web.Requests(), QStringList{"/oxu/server_recipe.xml"}) << "only the recipe was fetched";
    EXPECT_EQ(frame->FileList()->topLevelItemCount(), 0);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(UpdaterTest, FoldersAreMadeOnlyForTheFilesMovedIntoPlace)
{
    Write(QStringLiteral("update/client_recipe.xml"), "<Recipe/>");
    // A failed download: no folder of the recipe is made.
    {
        QList<Offer> offers;
        // Thirty files in folders of two levels each. The second download fails when the first has
        // already arrived, so not even d1/e/ may exist: folders are made when files are moved, not
        // when they are fetched.
        for (int i = 1; i <= 30; ++i)
            offers.append({QStringLiteral("f%1.dat").arg(i), QStringLiteral("1"), QStringLiteral("/d%1/e/").arg(i), "x"});
        Serve(offers);
        m_web.PutStatus(QStringLiteral("/oxu/f2.dat"), 404, "not here");
        TestFrame* frame = Start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsFailed(frame, QStringLiteral("f2.dat")); }, 10000));
        QTest::qWait(200);
        EXPECT_EQ(Folders(), QStringList{"update"});
        m_frame.reset();
    }
    // A file whose folders cannot all be made: it is not installed and the
    // folders made for it are gone; the others are installed in theirs.
    {
        // A part of 250 characters fits the usual Linux limit of 255 for one name, but twenty of
        // them with their slashes make 5020, past the usual 4096 for a whole path. The upper
        // folders can thus be made and a deeper one cannot, which leaves some to be taken away
        // again.
        const QString part(250, QLatin1Char('p'));
        QString tooDeep;
        for (int i = 0; i < 20; ++i)
            tooDeep += QLatin1Char('/') + part;
        Serve({{QStringLiteral("good.dat"), QStringLiteral("1"), QStringLiteral("/ok/"), "good"},
               {QStringLiteral("deep.dat"), QStringLiteral("1"), tooDeep + QLatin1Char('/'), "deep"}});
        TestFrame* frame = Start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame->quitEvents > 0; }, 10000));
        EXPECT_EQ(Read(QStringLiteral("ok/good.dat")), "good");
        // Only the folders of files that were installed remain, together with the updater's own.
        // None of the long ones made on the way down is left.
        EXPECT_EQ(Folders(), (QStringList{"ok", "update"}));
        EXPECT_EQ(Read(QStringLiteral("update/client_recipe.xml")), "<Recipe/>") << "the next run offers it again";
    }
}

} // namespace
