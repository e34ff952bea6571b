// The update assistant program, copied into a temporary program folder:
// it ends a running updater, puts the downloaded updater in place and starts
// the client, whatever folder it was started in.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QByteArray kOldUpdater = "#!/bin/sh\necho old updater\n";
const QByteArray kNewUpdater = "#!/bin/sh\necho new updater\n";
// The script appends to client.log beside itself, found through $0, and not in its working folder,
// so the log lands in the program folder wherever the client was started. The text it writes names
// that working folder, which lets a test check both that the client ran and where.
const QByteArray kClient = "#!/bin/sh\necho \"client started in $(pwd)\" >> \"$(dirname \"$0\")/client.log\"\n";

class Assistant : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_runtime.isValid());
        m_program = m_dir.filePath(QStringLiteral("prog"));
        ASSERT_TRUE(QDir().mkpath(m_program + QStringLiteral("/update")));
        ASSERT_TRUE(QDir().mkpath(m_program + QStringLiteral("/debuginfo")));
        // QFile::copy carries the permissions over, so the copy can be run at once.
        ASSERT_TRUE(QFile::copy(QStringLiteral(ASSISTANT), Path("PemmetAssist")));
        Write("OxuUpdate", kOldUpdater, true);
        // The download has no execute bits, so an executable updater after a run got them from the
        // assistant and not from the downloaded file.
        Write("update/OxuUpdate", kNewUpdater, false);
        Write("Oxu", kClient, true);
        m_env = QProcessEnvironment::systemEnvironment();
        // A value set in the shell that runs the tests must not reach the assistant.
        m_env.remove(QStringLiteral("OXU_PROGRAM_DIR"));
        m_env.insert(QStringLiteral("OXU_RUNTIME_DIR"), m_runtime.path());
    }

    QString Path(const char* relative) const { return m_program + QLatin1Char('/') + QLatin1String(relative); }

    void Write(const char* relative, const QByteArray& content, bool executable)
    {
        QFile file(Path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        // These bits replace whatever the file had. Opening an existing file keeps its old mode,
        // so rewriting an executable with executable false would otherwise leave it runnable.
        QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
        if (executable)
            p |= QFile::ExeOwner | QFile::ExeUser;
        QFile::setPermissions(Path(relative), p);
    }

    QByteArray Read(const char* relative) const
    {
        QFile file(Path(relative));
        // The marker sets a file that cannot be opened apart from an empty one, and lets
        // ClientStarted poll before the log exists.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Runs the assistant with the argument in the given folder; its exit code.
    int Run(const QStringList& arguments, const QString& workingDir = QString())
    {
        QProcess assistant;
        assistant.setProcessEnvironment(m_env);
        assistant.setWorkingDirectory(workingDir.isEmpty() ? m_program : workingDir);
        assistant.start(Path("PemmetAssist"), arguments);
        EXPECT_TRUE(assistant.waitForFinished(20000));
        // A crash gives -1, which cannot be mistaken for the exit code 1 the tests expect. After a
        // timeout the failure is already recorded and the destructor of QProcess kills the
        // assistant.
        return assistant.exitStatus() == QProcess::NormalExit ? assistant.exitCode() : -1;
    }

    bool ClientStarted()
    {
        // The client is not a child of the test, so there is no process to wait for; its log is
        // polled for up to five seconds instead.
        return QTest::qWaitFor([&] { return Read("client.log").startsWith("client started"); }, 5000);
    }

    QTemporaryDir m_dir;
    // Both the assistant and the fake updater get this folder through m_env, so they share one
    // runtime folder apart from the user's own.
    QTemporaryDir m_runtime;
    QString m_program;
    QProcessEnvironment m_env;
};

TEST_F(Assistant, ReplacesTheUpdaterKeepingItExecutableAndStartsTheClientWithAnyArgument)
{
    for (const QStringList& arguments : {QStringList{"0"}, QStringList{"1"}, QStringList{}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        // Each round has to restore what the last one used up. The log goes too: the client
        // appends, so an old line would satisfy ClientStarted and a second line would break the
        // exact comparison below.
        Write("OxuUpdate", kOldUpdater, true);
        Write("update/OxuUpdate", kNewUpdater, false);
        QFile::remove(Path("client.log"));
        EXPECT_EQ(Run(arguments), 1);
        EXPECT_EQ(Read("OxuUpdate"), kNewUpdater);
        EXPECT_TRUE(QFileInfo(Path("OxuUpdate")).isExecutable());
        EXPECT_FALSE(QFileInfo::exists(Path("update/OxuUpdate")));
        EXPECT_TRUE(ClientStarted());
        EXPECT_EQ(Read("client.log").trimmed(), "client started in " + m_program.toUtf8());
    }
}

TEST_F(Assistant, EndsTheRunningUpdaterFirstAskingBeforeKilling)
{
    for (const char* mode : {"window", "stubborn"}) {
        SCOPED_TRACE(mode);
        Write("update/OxuUpdate", kNewUpdater, false);
        QProcess updater;
        updater.setProcessEnvironment(m_env);
        // The fake updater watches the program file the assistant replaces:
        // Linux would let a running program's file be replaced, so only the
        // updater itself can tell whether that happened while it still ran.
        updater.start(QStringLiteral(PLATFORM_PEER),
                      {QString::fromLatin1(mode), QStringLiteral("OxuUpdate"), Path("OxuUpdate")});
        // The assistant may start only once the updater has reported ready, or it could run before
        // there is anything to end.
        ASSERT_TRUE(updater.waitForStarted(5000) && updater.waitForReadyRead(5000));
        ASSERT_EQ(updater.readLine().trimmed(), "ready");
        EXPECT_EQ(Run({"1"}), 1);
        ASSERT_TRUE(updater.waitForFinished(5000)) << "the updater still runs";
        // QProcess reports a process ended by a signal as CrashExit. The window mode must
        // therefore leave by itself when asked, while the stubborn one has to be killed.
        EXPECT_EQ(updater.exitStatus(), QString::fromLatin1(mode) == "window" ? QProcess::NormalExit : QProcess::CrashExit);
        EXPECT_FALSE(updater.readAll().contains("changed")) << "the updater was replaced before it ended";
        EXPECT_EQ(Read("OxuUpdate"), kNewUpdater);
    }
}

TEST_F(Assistant, WithoutANewUpdaterTheOldOneStaysAndTheClientStillStarts)
{
    QFile::remove(Path("update/OxuUpdate"));
    EXPECT_EQ(Run({"0"}), 1);
    EXPECT_EQ(Read("OxuUpdate"), kOldUpdater);
    EXPECT_TRUE(QFileInfo(Path("OxuUpdate")).isExecutable());
    EXPECT_TRUE(ClientStarted());
    // The log lies in the debuginfo folder that SetUp created.
    EXPECT_TRUE(Read("debuginfo/CommonLog.log").contains("ASSIST --- 33333 MoveFile"));
}

TEST_F(Assistant, StartedInAnotherFolderItStillWorksOnItsProgramFolder)
{
    // This folder repeats the relative path of the download. An assistant that resolved paths
    // against its working folder would move the decoy to elsewhere/OxuUpdate and leave the real
    // updater old.
    const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere + QStringLiteral("/update")));
    QFile decoy(elsewhere + QStringLiteral("/update/OxuUpdate"));
    ASSERT_TRUE(decoy.open(QIODevice::WriteOnly));
    decoy.write("decoy");
    decoy.close();
    EXPECT_EQ(Run({"0"}, elsewhere), 1);
    EXPECT_EQ(Read("OxuUpdate"), kNewUpdater);
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/update/OxuUpdate")));
    EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/OxuUpdate")));
    EXPECT_TRUE(ClientStarted());
}

} // namespace

int main(int argc, char** argv)
{
    // QTest::qWaitFor processes events while it polls, so the application object has to exist
    // before the tests run and outlive them.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
