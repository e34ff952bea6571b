// The update check against a loopback HTTP server: what each answer of the
// server leads to, checks that overlap, and the updater's restart.
#include "tests/client/shell/updatecheck/httpfixture.h"
#include "client/shell/updatecheck.h"
#include "platform/windowbus.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The installed side of the comparison: SetUp writes it to update/client_recipe.xml. It names two
// files, so a check that finds no installed recipe has two entries to report.
const QByteArray kClientRecipe =
    "<?xml version=\"1.0\"?>\n<Recipe>\n<File Name=\"a.dll\" Version=\"1.0.0\" RelativePath=\"\"/>\n"
    "<File Name=\"Oxu\" Version=\"1.12.0.2\" RelativePath=\"\"/>\n</Recipe>\n";
// Byte for byte the installed recipe, so comparing the two finds no difference and the check ends
// as up to date.
const QByteArray kSameRecipe = kClientRecipe;
// Differs from the installed recipe in one place: a.dll goes from 1.0.0 to 1.0.1 while Oxu stays
// at 1.12.0.2. That single step is why the tests expect one changed file.
const QByteArray kChangedRecipe =
    "<?xml version=\"1.0\"?>\n<Recipe>\n<File Name=\"a.dll\" Version=\"1.0.1\" RelativePath=\"\"/>\n"
    "<File Name=\"Oxu\" Version=\"1.12.0.2\" RelativePath=\"\"/>\n</Recipe>\n";

// None is the tests' own value for "no signal came before the wait ran out". The two UpToDate
// values are one signal, told apart by its bool argument.
enum class Outcome { None, Failed, UpdateFound, UpToDate, UpToDateRemind };

// Turns an outcome into words so that a failed comparison is readable. Callers wrap one side in
// std::string, which makes EXPECT_EQ compare the characters and not two pointers.
const char* Name(Outcome o)
{
    switch (o) {
    case Outcome::None: return "none";
    case Outcome::Failed: return "failed";
    case Outcome::UpdateFound: return "update found";
    case Outcome::UpToDate: return "up to date";
    case Outcome::UpToDateRemind: return "up to date, latest-version balloon";
    }
    return "?";
}

// Creates missing parent folders first, which update/client_recipe.xml needs in a fresh directory.
// It returns void because ASSERT_TRUE can only be used in such a function; a failed open leaves
// this helper, not the test that called it.
void WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A missing file reads as an empty array, the same as an empty one. The updater test relies on
// this when it polls a log that does not exist yet.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives each test its own program folder, server and UpdateCheck. The signals are collected in
// lists and counters, so a test can see a second report as well as the first.
class UpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The server has to listen before its port is handed to the check below.
        ASSERT_TRUE(m_http.Listen());
        // The web path joined with the recipe's file name gives /oxu/server_recipe.xml, the path
        // the server must see in the requests.
        WriteFile(Path("settings.ini"), "[UpdateServer]\nwebhost=127.0.0.1\nwebpath=/oxu/\n");
        WriteFile(Path("update/client_recipe.xml"), kClientRecipe);
        m_check.SetProgramDir(m_dir.path());
        m_check.SetPort(m_http.Port());
        // Shorter than the 15 seconds WaitForOutcome allows, so a silent server shows up as Failed
        // and not as None.
        m_check.SetTransferTimeout(10000);
        // Keeps these tests from starting a real program; the last test turns it back on with a
        // script in the updater's place.
        m_check.SetUpdaterEnabled(false);
        QObject::connect(&m_check, &UpdateCheck::signal_CheckFailed, [this] { m_outcomes << Outcome::Failed; });
        // Counted apart from the outcomes because it comes in addition to one: an answer that is
        // no recipe gives this signal and UpToDate.
        QObject::connect(&m_check, &UpdateCheck::signal_NotARecipe, [this] { ++m_notARecipe; });
        QObject::connect(&m_check, &UpdateCheck::signal_UpdateFound, [this](const QList<RecipeEntry>& files) {
            m_outcomes << Outcome::UpdateFound;
            m_files = files;
        });
        QObject::connect(&m_check, &UpdateCheck::signal_UpToDate, [this](bool remind) {
            m_outcomes << (remind ? Outcome::UpToDateRemind : Outcome::UpToDate);
        });
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // The downloaded recipe lies directly in the program folder, while the installed one is in its
    // update subfolder.
    QString ServerRecipe() const { return Path(QStringLiteral("server_recipe.xml")); }

    // Runs the event loop until something is reported and returns the first outcome, leaving later
    // ones in the list for size checks. It returns at once if the list is not empty, so a test
    // that checks repeatedly must clear m_outcomes before each start.
    Outcome WaitForOutcome()
    {
        (void)QTest::qWaitFor([this] { return !m_outcomes.isEmpty(); }, 15000);
        return m_outcomes.isEmpty() ? Outcome::None : m_outcomes.first();
    }

    // Members are destroyed from the last to the first, so the check goes away while its server
    // and its folder still exist.
    QTemporaryDir m_dir;
    HttpFixture m_http;
    UpdateCheck m_check;
    QList<Outcome> m_outcomes;
    // Filled by UpdateFound alone and not cleared by other outcomes; read it only after that
    // outcome has come.
    QList<RecipeEntry> m_files;
    int m_notARecipe = 0;
};

} // namespace

TEST_F(UpdateCheckTest, EachServerAnswerLeadsToItsOutcome)
{
    struct Case
    {
        const char* what;
        QByteArray answer;
        HttpFixture::Mode mode;
        // Starts the check through the menu's slot. It changes the result for an unchanged version
        // only; an answer that is no recipe gives the plain UpToDate even then.
        bool remind;
        Outcome outcome;
        bool notARecipe;
        // Whether server_recipe.xml is there afterwards. In this table that is so just for a found
        // update.
        bool fileKept;
    };
    using M = HttpFixture::Mode;
    // The 404 row carries a changed recipe on purpose: if the body were read in spite of the
    // status, the outcome would be UpdateFound. The two dropped connections carry the same recipe
    // for the same reason.
    const Case cases[] = {
        {"changed version", HttpFixture::Response(200, kChangedRecipe), M::Answer, false, Outcome::UpdateFound, false, true},
        {"same version", HttpFixture::Response(200, kSameRecipe), M::Answer, false, Outcome::UpToDate, false, false},
        {"same version, asked from the menu", HttpFixture::Response(200, kSameRecipe), M::Answer, true,
         Outcome::UpToDateRemind, false, false},
        {"error page holding a recipe", HttpFixture::Response(404, kChangedRecipe), M::Answer, false, Outcome::Failed,
         false, false},
        {"server error", HttpFixture::Response(500, "<html>oops</html>"), M::Answer, false, Outcome::Failed, false, false},
        {"redirect", HttpFixture::Response(301, {}, "Location: http://127.0.0.1:1/x\r\n"), M::Answer, false,
         Outcome::Failed, false, false},
        {"not a recipe", HttpFixture::Response(200, "<html><body>hello</body></html>"), M::Answer, true,
         Outcome::UpToDate, true, false},
        {"recipe without files, asked from the menu", HttpFixture::Response(200, "<Recipe/>"), M::Answer, true,
         Outcome::UpToDate, true, false},
        {"connection dropped after the request", HttpFixture::Response(200, kChangedRecipe), M::DropAfterRequest,
         false, Outcome::Failed, false, false},
        {"connection dropped inside the body", HttpFixture::Response(200, kChangedRecipe), M::DropMidBody, false,
         Outcome::Failed, false, false},
    };
    // One UpdateCheck runs through the whole table, so state left by a row would show in the next.
    // The first row leaves a recipe file and the second expects none, so a check without an update
    // must also remove an older file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_outcomes.clear();
        m_notARecipe = 0;
        m_http.SetAnswers({c.answer});
        m_http.SetMode(c.mode);
        if (c.remind)
            m_check.slot_CheckUpdateWithRemind();
        else
            m_check.slot_CheckUpdate();
        EXPECT_EQ(Name(WaitForOutcome()), std::string(Name(c.outcome)));
        // Catches a check that reports twice, for example a failure followed by a result.
        EXPECT_EQ(m_outcomes.size(), 1);
        EXPECT_EQ(m_notARecipe > 0, c.notARecipe);
        EXPECT_EQ(QFile::exists(ServerRecipe()), c.fileKept);
        if (c.fileKept) {
            EXPECT_EQ(ReadFile(ServerRecipe()), kChangedRecipe);
        }
        EXPECT_FALSE(m_check.IsRunning());
    }
    // A connection dropped before any answer may be tried once more.
    EXPECT_GE(m_http.Requests().size(), int(std::size(cases)));
    for (const QString& path : m_http.Requests())
        EXPECT_EQ(path, QStringLiteral("/oxu/server_recipe.xml"));
}

TEST_F(UpdateCheckTest, TheChangedFilesAreReported)
{
    m_http.SetAnswers({HttpFixture::Response(200, kChangedRecipe)});
    m_check.slot_CheckUpdate();
    ASSERT_EQ(WaitForOutcome(), Outcome::UpdateFound);
    ASSERT_EQ(m_files.size(), 1);
    EXPECT_EQ(m_files[0].Name, QStringLiteral("a.dll"));
    // The version reported is the server's 1.0.1, not the installed 1.0.0.
    EXPECT_EQ(m_files[0].Version, QStringLiteral("1.0.1"));
}

TEST_F(UpdateCheckTest, AnUnreachableServerFails)
{
    // Listening on port 0 lets the system pick a free port; closing the server then leaves a port
    // where nobody answers. The number must be read before close(), since a closed QTcpServer
    // reports port 0.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    m_check.SetPort(closed.serverPort());
    closed.close();
    m_check.slot_CheckUpdate();
    EXPECT_EQ(WaitForOutcome(), Outcome::Failed);
    EXPECT_FALSE(QFile::exists(ServerRecipe()));
}

TEST_F(UpdateCheckTest, AMalformedHostFails)
{
    // One host holds a space and a slash, the other brings a port of its own although the port is
    // set separately. The settings file is rewritten between rows and the same check object must
    // pick up the new host.
    for (const char* host : {"bad host/x", "127.0.0.1:99"}) {
        SCOPED_TRACE(host);
        m_outcomes.clear();
        WriteFile(Path(QStringLiteral("settings.ini")), QByteArray("[UpdateServer]\nwebhost=") + host + "\nwebpath=/oxu/\n");
        m_check.slot_CheckUpdate();
        EXPECT_EQ(WaitForOutcome(), Outcome::Failed);
        EXPECT_FALSE(QFile::exists(ServerRecipe()));
    }
    // The second host points at the loopback address, so this also shows that no part of it was
    // used to reach the test server.
    EXPECT_TRUE(m_http.Requests().isEmpty());
}

TEST_F(UpdateCheckTest, AMissingClientRecipeMakesEveryFileAnUpdate)
{
    QFile::remove(Path(QStringLiteral("update/client_recipe.xml")));
    // With an installed recipe this answer would mean up to date. Without one, both a.dll and Oxu
    // count as new, which gives the two entries expected below.
    m_http.SetAnswers({HttpFixture::Response(200, kSameRecipe)});
    m_check.slot_CheckUpdate();
    EXPECT_EQ(WaitForOutcome(), Outcome::UpdateFound);
    EXPECT_EQ(m_files.size(), 2);
}

// The transfer time-out ends a silent server only; a server that sends a
// byte now and then would hold the check (and the window waiting for it at
// start) for as long as it likes. The whole check has a short deadline.
TEST_F(UpdateCheckTest, AServerThatTricklesOrSaysNothingEndsTheCheckAtItsDeadline)
{
    // The test sets its own deadline further down, so the built-in value is checked here.
    EXPECT_LE(UpdateCheck::kDefaultDeadlineMs, 10000);
    const struct
    {
        const char* what;
        HttpFixture::Mode mode;
        int delayMs;
    } cases[] = {
        {"one byte every 200 ms", HttpFixture::Mode::Trickle, 0},
        {"silent after the request", HttpFixture::Mode::Answer, 60000},
    };
    // Longer than the test runs: only the deadline ends these checks.
    m_check.SetTransferTimeout(60000);
    // 1000 ms is what the failure text below reports as "within 1 seconds"; change both together.
    m_check.SetDeadline(1000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_outcomes.clear();
        // Forgets the requests of the row before, so the count at the end belongs to this row.
        m_http.ClearRequests();
        m_http.SetAnswers({HttpFixture::Response(200, kChangedRecipe)});
        m_http.SetMode(c.mode);
        m_http.SetDelays({c.delayMs});
        m_check.slot_CheckUpdate();
        EXPECT_EQ(Name(WaitForOutcome()), std::string(Name(Outcome::Failed)));
        // A transfer time-out would be Failed as well; the reason text is what proves that the
        // deadline ended the check.
        EXPECT_TRUE(m_check.FailureReason().contains(QLatin1String("within 1 seconds")))
            << m_check.FailureReason().toStdString();
        EXPECT_FALSE(m_check.IsRunning());
        EXPECT_FALSE(QFile::exists(ServerRecipe()));
        // One request means that a check ended by its deadline was not tried again.
        EXPECT_EQ(m_http.Requests().size(), 1);
    }
}

TEST_F(UpdateCheckTest, AnOversizedAnswerFails)
{
    // The body is well-formed XML of 5,242,880 spaces plus 17 bytes of tags. A small recipe
    // without files ends as UpToDate, so Failed here comes from the size and not from the content.
    QByteArray body = "<Recipe>";
    body += QByteArray(5 * 1024 * 1024, ' ');
    body += "</Recipe>";
    m_http.SetAnswers({HttpFixture::Response(200, body)});
    m_check.slot_CheckUpdate();
    EXPECT_EQ(WaitForOutcome(), Outcome::Failed);
    EXPECT_FALSE(QFile::exists(ServerRecipe()));
}

// A check that cannot run ends at once as "no update", even when asked from
// the menu, without a request and without leaving a recipe file behind.
TEST_F(UpdateCheckTest, ACheckThatCannotRunEndsAtOnceWithoutAnUpdate)
{
    struct Case
    {
        const char* what;
        const char* settings; // nullptr: no settings.ini
        bool remind;
    };
    const Case cases[] = {
        {"no settings.ini", nullptr, false},
        {"no settings.ini, asked from the menu", nullptr, true},
        {"no UpdateServer group", "[Font]\nClearText=Arial,10\n", false},
        {"empty webhost", "[UpdateServer]\nwebhost=\nwebpath=/oxu/\n", false},
        {"blank webhost", "[UpdateServer]\nwebhost=   \nwebpath=/oxu/\n", false},
    };
    // A changed recipe is waiting on the server, so a request sent by mistake would turn into
    // UpdateFound.
    m_http.SetAnswers({HttpFixture::Response(200, kChangedRecipe)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_outcomes.clear();
        // Removed in each round, so a row with nullptr does not run on the settings of the row
        // before it.
        QFile::remove(Path(QStringLiteral("settings.ini")));
        if (c.settings)
            WriteFile(Path(QStringLiteral("settings.ini")), c.settings);
        if (c.remind)
            m_check.slot_CheckUpdateWithRemind();
        else
            m_check.slot_CheckUpdate();
        // Reported from the event loop, not inside the call.
        EXPECT_TRUE(m_outcomes.isEmpty());
        EXPECT_EQ(Name(WaitForOutcome()), std::string(Name(Outcome::UpToDate)));
        // Leaves the event loop time to deliver a second report, which the count below would then
        // show.
        QTest::qWait(50);
        EXPECT_EQ(m_outcomes.size(), 1);
        EXPECT_FALSE(QFile::exists(ServerRecipe()));
        EXPECT_FALSE(m_check.IsRunning());
    }
    EXPECT_TRUE(m_http.Requests().isEmpty());
}

// A recipe file that cannot be written (here a folder holds its name) also
// ends the check at once.
TEST_F(UpdateCheckTest, AnUnwritableRecipeFileEndsTheCheckWithoutAnUpdate)
{
    // Makes a directory with the recipe's name, so opening that path for writing fails.
    ASSERT_TRUE(QDir().mkpath(ServerRecipe()));
    m_http.SetAnswers({HttpFixture::Response(200, kChangedRecipe)});
    m_check.slot_CheckUpdate();
    EXPECT_EQ(Name(WaitForOutcome()), std::string(Name(Outcome::UpToDate)));
    EXPECT_TRUE(m_http.Requests().isEmpty());
    // The clean-up after the check must not take away the folder that was in its way.
    EXPECT_TRUE(QFileInfo(ServerRecipe()).isDir());
}

TEST_F(UpdateCheckTest, ALaterCheckReplacesOneThatStillRuns)
{
    struct Case
    {
        QByteArray first;
        QByteArray second;
        Outcome outcome;
    };
    const Case cases[] = {
        {kChangedRecipe, kSameRecipe, Outcome::UpToDate},
        {kSameRecipe, kChangedRecipe, Outcome::UpdateFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.outcome));
        m_outcomes.clear();
        // The first answer comes late, after the second check has ended.
        m_http.SetAnswers({HttpFixture::Response(200, c.first), HttpFixture::Response(200, c.second)});
        // Delays go by order of request: the first answer waits 600 ms, the second goes out at
        // once.
        m_http.SetDelays({600, 0});
        m_http.ClearRequests();
        m_check.slot_CheckUpdate();
        // The first check must have sent its request before the second starts. Otherwise the
        // second check could be the one that gets the first, delayed answer, and the row would
        // test nothing about replacing.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_http.Requests().isEmpty(); }, 5000));
        m_check.slot_CheckUpdate();
        EXPECT_EQ(WaitForOutcome(), c.outcome);
        // When the first answer is due, the replaced check has let its
        // connection go: the late answer reaches nothing.
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_http.FateOf(0) != HttpFixture::Fate::Pending; }, 5000));
        EXPECT_EQ(m_http.FateOf(0), HttpFixture::Fate::ClientGone);
        // The replaced check reports nothing, not even a failure, so the one outcome is that of
        // the second check.
        EXPECT_EQ(m_outcomes.size(), 1);
        EXPECT_EQ(m_http.Requests().size(), 2);
        if (c.outcome == Outcome::UpdateFound) {
            EXPECT_EQ(ReadFile(ServerRecipe()), kChangedRecipe);
        } else {
            EXPECT_FALSE(QFile::exists(ServerRecipe()));
        }
    }
}

// A program stopped while the answer arrives leaves the recipe of the last
// check whole: the new one replaces it only when complete.
TEST_F(UpdateCheckTest, TheKeptRecipeStaysWholeUntilTheNewOneIsComplete)
{
    WriteFile(ServerRecipe(), kChangedRecipe);
    // The added space leaves the recipe's meaning alone but makes the new file differ from the old
    // one, so the contents tell which of them is on disk.
    m_http.SetAnswers({HttpFixture::Response(200, kChangedRecipe + QByteArray(" "))});
    m_http.SetDelays({800});
    m_check.slot_CheckUpdate();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_http.Requests().isEmpty(); }, 5000));
    // About 100 ms into an answer delayed by 800 ms, the check is still running when the file is
    // read.
    QTest::qWait(100);
    EXPECT_EQ(ReadFile(ServerRecipe()), kChangedRecipe);
    EXPECT_EQ(WaitForOutcome(), Outcome::UpdateFound);
    EXPECT_EQ(ReadFile(ServerRecipe()), kChangedRecipe + QByteArray(" "));
    // Only the recipe and what the test wrote are in the folder.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("server_recipe.xml"), QStringLiteral("settings.ini")}));
}

TEST_F(UpdateCheckTest, ARunningUpdaterIsToldToQuitAndTheUpdaterIsStarted)
{
    // Without settings the check ends without a request, which leaves the updater's start as the
    // thing under test.
    QFile::remove(Path(QStringLiteral("settings.ini")));
    const QString log = Path(QStringLiteral("updater.log"));
    // Each start appends one line to a log beside the script, so the log's content counts the
    // starts.
    WriteFile(Path(QStringLiteral("OxuUpdate")), "#!/bin/sh\necho started >> \"$(dirname \"$0\")/updater.log\"\n");
    // A file written by QFile is not executable, and the script could not be started without the
    // owner's execute right.
    QFile::setPermissions(Path(QStringLiteral("OxuUpdate")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_check.SetUpdaterEnabled(true);

    // First with no updater running, then with one that quits when told.
    m_check.slot_CheckUpdate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReadFile(log) == "started\n"; }, 5000));

    // Plays a running updater under the title OxuUpdate. It is on the heap because it deletes
    // itself when told to quit, and it uses deleteLater because that happens inside its own
    // signal.
    auto* updater = new platform::WindowBusEndpoint;
    ASSERT_TRUE(updater->SetTitle(QStringLiteral("OxuUpdate")));
    QList<quint32> received;
    QObject::connect(updater, &platform::WindowBusEndpoint::messageReceived, updater,
                     [&received, updater](quint32 msg, quintptr, qintptr) {
                         received << msg;
                         if (msg == platform::WM_QUIT_MSG)
                             updater->deleteLater();
                     });
    m_check.slot_CheckUpdate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReadFile(log) == "started\nstarted\n"; }, 8000));
    // Exactly one message, the request to quit, reached the running updater before the new one was
    // started.
    EXPECT_EQ(received, QList<quint32>{platform::WM_QUIT_MSG});
}
