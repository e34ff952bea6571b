// The crash reporter's dialog driven as a user would (fields typed, OK
// clicked) against a real FTP server on 127.0.0.1:21 of the test's private
// network, from a temporary program folder with a dump folder.
#include "client/shell/application.h"
#include "client/shell/globalsettings.h"
#include "crashreporter/detailview.h"
#include "crashreporter/fellwick.h"
#include "tests/crashreporter/ftpserver.h"
#include "tests/crashreporter/testutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The start of a report as the tests write it. What follows its length in a sent or kept file is
// taken as the appended block.
const QByteArray kReport("OXU crash report\nSignal:\t\t11 (SIGSEGV)\n\nBacktrace:\n/opt/oxu/Oxu(+0x1234) [0x5555]\n");
const char* kOkText = "OK(&O)";

// Types any text, not only ASCII, as key presses with text.
void TypeText(QWidget* widget, const QString& text)
{
    // The text travels in the key event itself, so no key code has to exist for it. The loop goes
    // by UTF-16 units, so a character outside the basic plane would arrive as two events.
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Random bytes include zeros and line-end bytes, which a transfer in text mode or through a C
// string would alter.
QByteArray RandomBytes(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (char& c : data)
        c = char(QRandomGenerator::global()->generate());
    return data;
}

bool WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A program folder with a dump folder holding a report and a core file, and
// the report server's settings.
class FellwickTest : public ::testing::Test
{
protected:
    // Some tests that loop over cases call this again for each case: the new folder replaces the
    // old one, which its QTemporaryDir deletes. The message and its counter are not reset here.
    void SetUp() override
    {
        m_prog = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_prog->isValid());
        // The variable must be set before a dialog is built, since it leads the program under test
        // to this folder.
        qputenv("OXU_PROGRAM_DIR", Prog().toUtf8());
        // The client's settings (the user's language) of this test alone.
        ASSERT_TRUE(QDir(Prog()).mkdir(QStringLiteral("config")));
        // setPath affects only QSettings objects created afterwards, so it comes before any dialog
        // or GlobalSettings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Prog() + QStringLiteral("/config"));
        ASSERT_TRUE(QDir(Prog()).mkdir(QStringLiteral("dump")));
        m_core = RandomBytes(300 * 1024);
        ASSERT_TRUE(WriteFile(Dump(QStringLiteral("crash.txt")), kReport));
        ASSERT_TRUE(WriteFile(Dump(QStringLiteral("core")), m_core));
        WriteSettings(QString::fromLatin1(FtpServer::kPassword));
    }

    void TearDown() override { qunsetenv("OXU_PROGRAM_DIR"); }

    QString Prog() const { return m_prog->path(); }
    QString Dump(const QString& name) const { return Prog() + QStringLiteral("/dump/") + name; }
    bool DumpExists() const { return QDir(Prog() + QStringLiteral("/dump")).exists(); }

    // Overwrites the file, so a test can call it after SetUp to put in another password. No port
    // is given, as the server listens on the usual 21.
    void WriteSettings(const QString& password)
    {
        const QByteArray ini = "[UpdateServer]\naddress=127.0.0.1\nusername=" + QByteArray(FtpServer::kUser)
            + "\npassword=" + password.toUtf8() + "\n";
        ASSERT_TRUE(WriteFile(Prog() + QStringLiteral("/settings.ini"), ini));
    }

    // Tests rely on the order of this list: index 1 is the name field, as the expected blocks
    // show.
    static QList<QLineEdit*> Fields(Fellwick& dialog) { return dialog.findChildren<QLineEdit*>(); }

    // Check boxes are found too, as they are QAbstractButtons. The text is the shown one with its
    // & mark, so it changes with the language, and a lookup by text of another language gives
    // null.
    static QAbstractButton* Button(Fellwick& dialog, const char* text)
    {
        for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
            if (b->text() == QString::fromUtf8(text))
                return b;
        return nullptr;
    }

    // Clicks OK and runs the program's event loop until it ends; answers a
    // message box with OK and keeps its text. The exit code, or 99 when the
    // program did not end.
    int PressOk(Fellwick& dialog)
    {
        // An early -99 tells a missing button apart from the 99 of a run that got stuck.
        QAbstractButton* ok = Button(dialog, kOkText);
        if (!ok)
            return -99;
        // The program's own loop: the dialog ends it with QCoreApplication::exit.
        QTimer watch;
        // A message box runs its own nested loop and blocks the dialog's code, but timers still
        // fire in it, so a repeating timer can find the box and press its button.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                // A box that has been answered can still exist for a moment; the visibility test
                // keeps it from being counted twice.
                if (box && box->isVisible()) {
                    m_message = box->text();
                    ++m_messages;
                    box->button(QMessageBox::Ok)->click();
                }
            }
        });
        watch.start(50);
        QTimer stuck;
        stuck.setSingleShot(true);
        // Without this limit a dialog that does not end the loop would hang the whole test run.
        QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        stuck.start(60000);
        // The click is queued to run inside exec, because a call to exit before the loop has
        // started has no effect.
        QTimer::singleShot(0, ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
        return QApplication::exec();
    }

    std::unique_ptr<QTemporaryDir> m_prog;
    QByteArray m_core;
    QString m_message;
    int m_messages = 0;
};

// The leading newline leaves a blank line after a report that itself ends with a newline.
const QByteArray kBlockHead("\n*****USER INFORMATION*****\n\n");

TEST_F(FellwickTest, OkSendsBothFilesWithTheUsersBlockAndRemovesTheDumpFolder)
{
    FtpServer server;
    ASSERT_TRUE(server.Problem().isEmpty()) << server.Problem().toStdString();
    Fellwick dialog;
    dialog.show();
    // Restart is ticked by default; left on, it would make the dialog try to start a client.
    qobject_cast<QCheckBox*>(Button(dialog, "Restart OXU"))->setChecked(false);
    const QStringList values {QStringLiteral("10086"), QStringLiteral("王小明 Ann"), QStringLiteral("13800000000"),
                              QStringLiteral("010-1234567"), QStringLiteral("ann@example.org"),
                              QStringLiteral("Room 5, 1 Road East")};
    const QList<QLineEdit*> fields = Fields(dialog);
    ASSERT_EQ(fields.size(), 6);
    for (int i = 0; i < 6; ++i)
        TypeText(fields[i], values[i]);
    QTextEdit* operation = dialog.findChild<QTextEdit*>();
    // The tags are typed as text and must arrive unchanged, neither taken as formatting nor
    // escaped.
    TypeText(operation, QStringLiteral("Opened a chat <b>window</b>"));

    EXPECT_EQ(PressOk(dialog), 0) << m_message.toStdString() << server.Log().toStdString();
    EXPECT_EQ(m_messages, 0) << m_message.toStdString();
    EXPECT_EQ(server.Files(), QStringList({QStringLiteral("core"), QStringLiteral("crash.txt")}));
    EXPECT_EQ(server.Received(QStringLiteral("core")), m_core);
    const QByteArray sent = server.Received(QStringLiteral("crash.txt"));
    EXPECT_TRUE(sent.startsWith(kReport));
    EXPECT_EQ(sent.mid(kReport.size()), kBlockHead
                  + "OXU Card:\t10086\n"
                    "Name:\t\t王小明 Ann\n"
                    "Cellphone:\t13800000000\n"
                    "Fixedphone:\t010-1234567\n"
                    "Email:\t\tann@example.org\n"
                    "Address:\tRoom 5, 1 Road East\n"
                    "Operation:\tOpened a chat <b>window</b>\n");
    // The folder goes once both files are on the server; the failing cases further down keep it.
    EXPECT_FALSE(DumpExists());
    EXPECT_FALSE(dialog.isVisible());
}

const QByteArray kQuestion("What's your operation when the program crash?");

// The block appended to the report, byte for byte, for what the user typed
// into the six fields and the operation box. Written through the dialog; the
// send then stops for want of a server, which keeps the report to read.
TEST_F(FellwickTest, TheUsersBlockIsWrittenByteForByte)
{
    struct Case
    {
        const char* name;
        QStringList fields;
        QString operation;
        QByteArray block;
    };
    const QStringList all {QStringLiteral("10086"), QStringLiteral("王小明 Ann"), QStringLiteral("13800000000"),
                           QStringLiteral("010-1234567"), QStringLiteral("ann@example.org"),
                           QStringLiteral("Room 5, 1 Road East")};
    const QStringList none(6);
    // A label is written even when its field is empty. The operation is copied untrimmed, with its
    // blank line, leading spaces and trailing tab, and then one newline is added. With nothing
    // typed, the question itself stands in its place.
    const Case cases[] = {
        {"all fields", all, QStringLiteral("Opened a chat window"),
         "OXU Card:\t10086\nName:\t\t王小明 Ann\nCellphone:\t13800000000\nFixedphone:\t010-1234567\n"
         "Email:\t\tann@example.org\nAddress:\tRoom 5, 1 Road East\nOperation:\tOpened a chat window\n"},
        {"empty fields", none, QStringLiteral("it froze"),
         "OXU Card:\t\nName:\t\t\nCellphone:\t\nFixedphone:\t\nEmail:\t\t\nAddress:\t\nOperation:\tit froze\n"},
        {"multi-line operation", QStringList {QString(), QStringLiteral("Ann"), QString(), QString(), QString(), QString()},
         QStringLiteral("dialled\nthen hung up\n\n  it froze\t"),
         "OXU Card:\t\nName:\t\tAnn\nCellphone:\t\nFixedphone:\t\nEmail:\t\t\nAddress:\t\n"
         "Operation:\tdialled\nthen hung up\n\n  it froze\t\n"},
        {"nothing typed", none, QString(),
         "OXU Card:\t\nName:\t\t\nCellphone:\t\nFixedphone:\t\nEmail:\t\t\nAddress:\t\nOperation:\t" + kQuestion
             + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // With no settings.ini the send cannot succeed, which gives exit code 1 and keeps the
        // report. The block must be in the file all the same, so writing it may not depend on the
        // send.
        ASSERT_TRUE(QFile::remove(Prog() + QStringLiteral("/settings.ini")));
        Fellwick dialog;
        dialog.show();
        qobject_cast<QCheckBox*>(Button(dialog, "Restart OXU"))->setChecked(false);
        const QList<QLineEdit*> fields = Fields(dialog);
        ASSERT_EQ(fields.size(), 6);
        for (int i = 0; i < 6; ++i)
            TypeText(fields[i], c.fields[i]);
        QTextEdit* operation = dialog.findChild<QTextEdit*>();
        // The prompt is never mixed with what is typed.
        EXPECT_TRUE(operation->toPlainText().isEmpty());
        // Inserted in one go instead of typed, so that the newlines and tabs of the case go in as
        // text.
        operation->insertPlainText(c.operation);
        EXPECT_EQ(PressOk(dialog), 1);
        const QByteArray report = ReadFile(Dump(QStringLiteral("crash.txt")));
        ASSERT_TRUE(report.startsWith(kReport));
        EXPECT_EQ(report.mid(kReport.size()), kBlockHead + c.block);
    }
}

struct SendFailure
{
    const char* name;
    bool serverRuns;
    bool writable;
    const char* password;
    bool settingsFile;
    const char* message;
};

TEST_F(FellwickTest, AFailedSendKeepsTheDumpFolderAndSaysWhy)
{
    const SendFailure cases[] = {
        {"log-in refused", true, true, "not-the-password", true, "The report server refused the log-in"},
        {"upload refused", true, false, FtpServer::kPassword, true, "The report server did not accept core, crash.txt"},
        {"no server", false, true, FtpServer::kPassword, true, "The report server could not be reached"},
        {"no settings.ini", false, true, FtpServer::kPassword, false, "there is no settings.ini"},
    };
    for (const SendFailure& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp leaves these as they were, so each case clears them to count its own box.
        m_message.clear();
        m_messages = 0;
        SetUp();
        WriteSettings(QString::fromLatin1(c.password));
        if (!c.settingsFile)
            QFile::remove(Prog() + QStringLiteral("/settings.ini"));
        // Only some cases have a server. It is destroyed at the end of the turn, so that the next
        // case can listen on the same port or find nobody there.
        std::unique_ptr<FtpServer> server;
        if (c.serverRuns) {
            server = std::make_unique<FtpServer>(c.writable);
            ASSERT_TRUE(server->Problem().isEmpty()) << server->Problem().toStdString();
        }

        Fellwick dialog;
        dialog.show();
        qobject_cast<QCheckBox*>(Button(dialog, "Restart OXU"))->setChecked(false);
        TypeText(Fields(dialog)[1], QStringLiteral("Ann"));
        EXPECT_EQ(PressOk(dialog), 1);
        // One box for the whole send, even when both files were refused; that case names both in
        // one message.
        EXPECT_EQ(m_messages, 1);
        EXPECT_TRUE(m_message.contains(QString::fromUtf8(c.message))) << m_message.toStdString();
        EXPECT_TRUE(m_message.contains(QStringLiteral("kept in"))) << m_message.toStdString();
        // The box must not show the password, whichever step failed.
        EXPECT_FALSE(m_message.contains(QString::fromLatin1(c.password)));
        // Nothing is lost: both files stay, the report with the user's words.
        ASSERT_TRUE(DumpExists());
        EXPECT_EQ(ReadFile(Dump(QStringLiteral("core"))), m_core);
        const QByteArray report = ReadFile(Dump(QStringLiteral("crash.txt")));
        EXPECT_TRUE(report.startsWith(kReport));
        EXPECT_TRUE(report.contains("\nName:\t\tAnn\n"));
        if (server) {
            EXPECT_TRUE(server->Files().isEmpty());
        }
    }
}

TEST_F(FellwickTest, EveryKeptFileIsSentAndTheDetailsGoWithTheCrashTheUserSaw)
{
    struct Case
    {
        const char* name;
        const char* named; // by the crashing client
        const char* described;
    };
    // The last case names a report that is not among the three files, so the choice falls back to
    // the newest, crash-1700000300-3.txt.
    const Case cases[] = {
        {"no name: the newest report", "", "crash-1700000300-3.txt"},
        {"the report the client named", "crash-1700000200-2.txt", "crash-1700000200-2.txt"},
        {"a named path counts by its file name", "../../x/crash-1700000200-2.txt", "crash-1700000200-2.txt"},
        {"a name that is no report there: the newest", "crash-1700000400-4.txt", "crash-1700000300-3.txt"},
    };
    // Three crashes' reports, the oldest kept from a send that failed (its
    // user's block already in it), oldest first; the core of the last.
    const QStringList reports {QStringLiteral("crash-1700000100-1.txt"), QStringLiteral("crash-1700000200-2.txt"),
                               QStringLiteral("crash-1700000300-3.txt")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_TRUE(QFile::remove(Dump(QStringLiteral("crash.txt"))));
        QMap<QString, QByteArray> before;
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < reports.size(); ++i) {
            // Each report gets its number so that a mix-up shows, and the first already ends with
            // a block from another user, which must stay as it is.
            before[reports[i]] = kReport + QByteArray::number(i) + (i == 0 ? kBlockHead + "Name:\t\tBob\n" : "");
            ASSERT_TRUE(WriteFile(Dump(reports[i]), before[reports[i]]));
            QFile file(Dump(reports[i]));
            // The file is opened for reading as well because WriteOnly alone would empty it;
            // setFileTime needs an open file.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            // The three reports get ages of 300, 200 and 100 seconds, so the last is the newest.
            // Their own write times could lie too close together to order them.
            ASSERT_TRUE(file.setFileTime(now.addSecs(-100 * (reports.size() - i)), QFileDevice::FileModificationTime));
        }
        FtpServer server;
        ASSERT_TRUE(server.Problem().isEmpty()) << server.Problem().toStdString();

        Fellwick dialog;
        dialog.SetNamedReport(QString::fromUtf8(c.named));
        dialog.show();
        qobject_cast<QCheckBox*>(Button(dialog, "Restart OXU"))->setChecked(false);
        TypeText(Fields(dialog)[1], QStringLiteral("Ann"));
        EXPECT_EQ(PressOk(dialog), 0) << m_message.toStdString();
        EXPECT_EQ(m_messages, 0) << m_message.toStdString();

        EXPECT_EQ(server.Files(), QStringList({QStringLiteral("core")}) + reports);
        EXPECT_EQ(server.Received(QStringLiteral("core")), m_core);
        for (const QString& name : reports) {
            const QByteArray block = kBlockHead
                + "OXU Card:\t\nName:\t\tAnn\nCellphone:\t\nFixedphone:\t\nEmail:\t\t\nAddress:\t\nOperation:\t"
                + kQuestion + "\n";
            // The new block goes on the one chosen report; the other two must reach the server
            // exactly as they were.
            const QByteArray expected = before[name] + (name == QLatin1String(c.described) ? block : QByteArray());
            EXPECT_EQ(server.Received(name), expected) << name.toStdString();
        }
        EXPECT_FALSE(DumpExists());
    }
}

TEST_F(FellwickTest, AnEmptyDumpFolderIsRemovedWithoutAMessage)
{
    ASSERT_TRUE(QFile::remove(Dump(QStringLiteral("crash.txt"))));
    ASSERT_TRUE(QFile::remove(Dump(QStringLiteral("core"))));
    Fellwick dialog;
    dialog.show();
    qobject_cast<QCheckBox*>(Button(dialog, "Restart OXU"))->setChecked(false);
    // With nothing to send, no server is needed: none runs here, and the result is still 0 without
    // a message.
    EXPECT_EQ(PressOk(dialog), 0);
    EXPECT_EQ(m_messages, 0);
    EXPECT_FALSE(DumpExists());
}

TEST_F(FellwickTest, RestartWithoutSendingStartsTheClientAndClears)
{
    const QString marker = Prog() + QStringLiteral("/client.started");
    const QString client = Prog() + QStringLiteral("/Oxu");
    ASSERT_TRUE(WriteFile(client, "#!/bin/sh\npwd > \"$PWD/client.started\"\n"));
    QFile::setPermissions(client, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Fellwick dialog;
    dialog.show();
    // Only sending is switched off; restart stays ticked as it is by default.
    qobject_cast<QCheckBox*>(Button(dialog, "Send Report(&S)"))->setChecked(false);
    EXPECT_EQ(PressOk(dialog), 0);
    EXPECT_FALSE(DumpExists());
    // The client is a separate process that may get going after the dialog has ended, so the
    // marker is waited for.
    ASSERT_TRUE(SpinUntil([&] { return QFile::exists(marker); }));
    EXPECT_EQ(ReadFile(marker).trimmed(), QFile::encodeName(Prog()));
}

TEST_F(FellwickTest, ClosingTheDialogDiscardsTheReport)
{
    Fellwick dialog;
    dialog.show();
    // Closing without OK counts as a decision not to report, so the files are deleted and not kept
    // for the next start.
    dialog.close();
    EXPECT_FALSE(DumpExists());
}

TEST_F(FellwickTest, ALanguageChangeRetitlesButKeepsTheUsersWords)
{
    // The translations come from the folder the test environment names, not from the temporary one
    // that SetUp made.
    Application::loadTranslations(qEnvironmentVariable("OXU_TEST_PROGRAM_DIR") + QStringLiteral("/dumperlang"));
    ASSERT_TRUE(Application::availableLanguages().contains(QStringLiteral("fellwick_TR")));
    // Two dialogs: one gets the user's words and one is left alone. The language is set for the
    // whole application, so choosing it in the first must retitle the second too.
    Fellwick typed;
    Fellwick untouched;
    QTextEdit* words = typed.findChild<QTextEdit*>();
    words->setPlainText(QStringLiteral("I was dialling"));
    QComboBox* languages = typed.findChild<QComboBox*>();
    ASSERT_EQ(languages->count(), 3);
    EXPECT_EQ(languages->itemText(1), QStringLiteral("Chinese Traditional (繁体中文)"));

    // The prompt is no text of the box: only the user's words are.
    QTextEdit* prompt = untouched.findChild<QTextEdit*>();
    languages->setCurrentIndex(1);
    // Lets queued language change events reach both dialogs before they are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(words->toPlainText(), QStringLiteral("I was dialling"));
    EXPECT_EQ(prompt->placeholderText(), QStringLiteral("程式崩潰時您正在進行什麼操作？"));
    EXPECT_TRUE(prompt->toPlainText().isEmpty());
    EXPECT_EQ(Button(typed, "重新啟動 OXU") != nullptr, true);

    languages->setCurrentIndex(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(words->toPlainText(), QStringLiteral("I was dialling"));
    EXPECT_EQ(prompt->placeholderText(), QStringLiteral("What's your operation when the program crash?"));
    EXPECT_TRUE(prompt->toPlainText().isEmpty());
    EXPECT_NE(Button(untouched, kOkText), nullptr);
    // The language belongs to the application and would otherwise carry over into later tests.
    Application::setLanguage(QString());
}

TEST_F(FellwickTest, TheReporterSpeaksTheLanguageTheUserChoseInTheClient)
{
    Application::loadTranslations(qEnvironmentVariable("OXU_TEST_PROGRAM_DIR") + QStringLiteral("/dumperlang"));
    struct Case
    {
        const char* name;
        QList<QPair<const char*, const char*>> stored;
        const char* language;
        const char* okText;
    };
    // The client stores names such as oxu_TR, which become the reporter's own fellwick_TR. A
    // user's choice counts only if the user has an entry of their own: ann has one and gets
    // oxu_TR, while bob has none, so bob/Language is passed over for the common oxu_EN. oxu_FR has
    // no counterpart and gives the default, fellwick_ZH.
    const Case cases[] = {
        {"nothing stored: the client's default", {}, "fellwick_ZH", "确定(&O)"},
        {"the client's choice before any sign-in", {{"Language", "oxu_EN"}}, "fellwick_EN", "OK(&O)"},
        {"the last user's own choice",
         {{"RecentUser", "ann"}, {"ann", "ann"}, {"Language", "oxu_EN"}, {"ann/Language", "oxu_TR"}},
         "fellwick_TR", "確定(&O)"},
        {"a last user without settings of its own",
         {{"RecentUser", "bob"}, {"Language", "oxu_EN"}, {"bob/Language", "oxu_TR"}}, "fellwick_EN", "OK(&O)"},
        {"a language the reporter has not", {{"Language", "oxu_FR"}}, "fellwick_ZH", "确定(&O)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            GlobalSettings settings;
            // SetUp is not repeated per case here, so what the previous case stored is removed
            // first.
            for (const char* key : {"Language", "RecentUser", "ann", "bob"})
                settings.Remove(QString::fromLatin1(key));
            for (const auto& [key, value] : c.stored)
                settings.SetValue(QString::fromLatin1(key), QString::fromLatin1(value));
        }
        EXPECT_EQ(Fellwick::UserLanguage(), QString::fromLatin1(c.language));

        Fellwick dialog;
        dialog.SelectLanguage(Fellwick::UserLanguage());
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.findChild<QComboBox*>()->currentData().toString(), QString::fromLatin1(c.language));
        EXPECT_NE(Button(dialog, c.okText), nullptr);
        // The program is named as it is called here, in every language.
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            EXPECT_FALSE(label->text().contains(QLatin1String(".exe"))) << label->text().toStdString();
        const QString apology = dialog.findChildren<QLabel*>().first()->text();
        EXPECT_TRUE(apology.contains(QLatin1String("Oxu "))) << apology.toStdString();
    }
    Application::setLanguage(QString());
}

TEST_F(FellwickTest, TheReportViewShowsTheReportAsPlainTextAndReloadsIt)
{
    // Two lines of as many characters, narrow and wide ones: their ends are
    // one column on screen, as are the cells after a tab.
    const QByteArray report = kReport + "<b>not bold</b> & <i>x</i>\n" + "il.:'|1|\nWM@#_~m|2|\n\tx\n";
    ASSERT_TRUE(WriteFile(Dump(QStringLiteral("crash.txt")), report));
    Fellwick dialog;
    dialog.show();
    QAbstractButton* detail = Button(dialog, "View Detail(&D)");
    ASSERT_NE(detail, nullptr);
    // The click returns although the view is modal, so the view must open without a nested loop,
    // or the checks below would not run while it is visible.
    detail->click();
    // The view is a window of its own, so it is looked for among the top-level widgets. Finding
    // exactly one after each later click shows that it is reused and not created again.
    auto views = [] {
        QList<DetailView*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* v = qobject_cast<DetailView*>(w))
                found << v;
        return found;
    };
    ASSERT_EQ(views().size(), 1);
    DetailView* view = views().first();
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->isModal());
    EXPECT_EQ(view->size(), QSize(600, 650));
    EXPECT_EQ(view->Text(), QString::fromUtf8(report));
    // Every character of a line takes one width on screen, so the report's
    // columns line up; tabs stop every eight of those widths.
    const QTextEdit* text = view->findChild<QTextEdit*>();
    // Finds a whole line by the newlines around it, steps over the first of them with the + 1, and
    // returns the left edge of the cursor before the given character.
    const auto x = [&](const QString& line, qsizetype column) {
        QTextCursor cursor(text->document());
        cursor.setPosition(int(view->Text().indexOf(QLatin1Char('\n') + line + QLatin1Char('\n')) + 1 + column));
        return text->cursorRect(cursor).left();
    };
    const qreal space = QFontMetricsF(text->font()).horizontalAdvance(QLatin1Char(' '));
    EXPECT_GT(space, 0);
    // Column 6 lies after six narrow characters in one line and six wide ones in the other. Column
    // 8 is the end of the narrow line.
    EXPECT_EQ(x(QStringLiteral("il.:'|1|"), 6), x(QStringLiteral("WM@#_~m|2|"), 6));
    EXPECT_EQ(x(QStringLiteral("il.:'|1|"), 8), x(QStringLiteral("WM@#_~m|2|"), 8));
    EXPECT_DOUBLE_EQ(text->tabStopDistance(), 8 * space);
    // Cursor positions are whole pixels, hence the tolerance of 1.
    EXPECT_NEAR(x(QStringLiteral("\tx"), 1) - x(QStringLiteral("\tx"), 0), 8 * space, 1);
    // Nor would a machine whose fixed font is a proportional one show them
    // otherwise: such a font gives way to one whose characters share a width.
    QFont proportional(QStringLiteral("sans-serif"));
    proportional.setStyleHint(QFont::SansSerif);
    const QFontMetricsF shown(DetailView::ColumnFont(proportional));
    for (char c = '!'; c <= '~'; ++c)
        EXPECT_EQ(shown.horizontalAdvance(QLatin1Char(c)), shown.horizontalAdvance(QLatin1Char(' '))) << c;
    view->close();

    // The user block's values start in one column on screen.
    const QByteArray block = kBlockHead
        + "OXU Card:\t1\nName:\t\tAnn\nCellphone:\t1\nFixedphone:\t1\nEmail:\t\ta@b\nAddress:\tx\n"
          "Operation:\tdialled\n";
    ASSERT_TRUE(WriteFile(Dump(QStringLiteral("crash.txt")), kReport + block));
    detail->click();
    ASSERT_EQ(views().size(), 1);
    {
        const QString shown = view->Text();
        QList<int> columns;
        for (const char* label : {"OXU Card:", "Name:", "Cellphone:", "Fixedphone:", "Email:", "Address:",
                                  "Operation:"}) {
            const QString start = QStringLiteral("\n") + QLatin1String(label);
            const qsizetype at = shown.indexOf(start);
            ASSERT_GE(at, 0) << label;
            qsizetype value = at + start.size();
            // Labels are followed by one or two tabs. With stops every 8 characters, Name: ends at
            // 5 and needs two, to 8 and then 16, while Cellphone: ends at 10 and one takes it to
            // 16.
            while (shown.at(value) == QLatin1Char('\t'))
                ++value;
            QTextCursor cursor(text->document());
            cursor.setPosition(int(value));
            columns << text->cursorRect(cursor).left();
        }
        EXPECT_EQ(columns, QList<int>(7, columns.first()));
        // The values must also stand to the right of the margin, or seven equal positions at the
        // left edge would pass.
        EXPECT_GT(columns.first(), text->cursorRect(QTextCursor(text->document())).left());
    }
    view->close();

    // The same view again, with the file as it is now.
    ASSERT_TRUE(WriteFile(Dump(QStringLiteral("crash.txt")), "changed\n"));
    detail->click();
    ASSERT_EQ(views().size(), 1);
    EXPECT_EQ(views().first(), view);
    EXPECT_EQ(view->Text(), QStringLiteral("changed\n"));
    view->close();
}

TEST_F(FellwickTest, WithoutAReportTheViewOpensEmpty)
{
    ASSERT_TRUE(QFile::remove(Dump(QStringLiteral("crash.txt"))));
    DetailView view;
    // A null name with no report in the folder; the core file that is still there must not be
    // shown instead.
    view.ShowReport(QString());
    EXPECT_TRUE(view.Text().isEmpty());
    view.close();
}

TEST_F(FellwickTest, TheReportPrintsToPdf)
{
    DetailView view;
    view.LoadReport(QStringLiteral("crash.txt"));
    const QString pdf = Prog() + QStringLiteral("/report.pdf");
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    view.Print(&printer);
    const QByteArray data = ReadFile(pdf);
    EXPECT_TRUE(data.startsWith("%PDF-"));
    // The character after Page is part of the search so that a /Pages tree node is not counted as
    // a page.
    EXPECT_GE(data.count("/Type /Page\n") + data.count("/Type /Page\r") + data.count("/Type /Page "), 1)
        << data.left(2000).toStdString();
    // This mark closes a PDF, so finding it last shows that the document was finished by the time
    // Print returned.
    EXPECT_TRUE(data.trimmed().endsWith("%%EOF"));
}

} // namespace

namespace {

TEST(FellwickProgram, WithoutADumpFolderItEndsAtOnceWithMinusOne)
{
    QTemporaryDir prog;
    QProcess fellwick;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OXU_PROGRAM_DIR"), prog.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    fellwick.setProcessEnvironment(env);
    fellwick.start(qEnvironmentVariable("OXU_TEST_PROGRAM_DIR") + QStringLiteral("/Fellwick"), {});
    ASSERT_TRUE(fellwick.waitForFinished(20000)) << fellwick.errorString().toStdString();
    EXPECT_EQ(fellwick.exitStatus(), QProcess::NormalExit);
    // Only the low 8 bits of an exit code reach the parent, so -1 arrives as 255.
    EXPECT_EQ(fellwick.exitCode(), 255);
    // Ending at once also means that nothing, such as a settings file, was left in the folder.
    EXPECT_TRUE(QDir(prog.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace
