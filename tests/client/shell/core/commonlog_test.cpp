/*
 * Checks the client's log by writing entries and then reading the files back from disk. Entries
 * with a full path go into a temporary folder, while bare or missing names go into "debuginfo"
 * beside the test program, which the tests have to create first. Both kinds are matched against
 * one line pattern of time, message and thread id. The remaining tests cover GetModuleDirectory
 * and the handler that routes Qt's own messages into a log.
 */
#include "client/shell/bytestream.h"
#include "client/shell/commonlog.h"
#include "platform/programdir.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString ExeFolder()
{
    return QFileInfo(QString::fromStdString(platform::ExecutablePath())).absolutePath();
}

// A file that can't be opened gives an empty list, just as an empty file does. The newline that
// ends the last entry would add an empty string after the split, so that one is dropped.
QStringList Lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The message group is greedy and the thread id is anchored at the end, so a message may contain
// parentheses itself, such as "(1, 2, 3)".
const QRegularExpression kLine(QStringLiteral("^time:\\d\\d:\\d\\d:\\d\\d\\.\\d{3},msg:(.*)\\((\\d+)\\)$"));

// The message part of the only line of a file.
std::string Message(const QString& path)
{
    // The checks are non-fatal because gtest's ASSERT macros need a function returning void. The
    // early return below is what keeps first() from being called on an empty list.
    const QStringList lines = Lines(path);
    EXPECT_EQ(lines.size(), 1);
    if (lines.isEmpty())
        return "<no line>";
    const auto match = kLine.match(lines.first());
    EXPECT_TRUE(match.hasMatch()) << lines.first().toStdString();
    return match.captured(1).toStdString();
}

class CommonLog : public ::testing::Test
{
protected:
    // A full path into the test's own folder.
    std::u16string FullPath(const QString& name) const
    {
        // The logger takes UTF-16 paths, while Path gives the same place as a QString for reading
        // back.
        return (dir.path() + QLatin1Char('/') + name).toStdU16String();
    }
    QString Path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    QTemporaryDir dir;
};

TEST_F(CommonLog, LineFormatAndThreadId)
{
    const auto log = FullPath(QStringLiteral("line.log"));
    WriteCommonLog(log.c_str(), 1000, u"Recv Data From (%d, %d, %d), msg type = %d", 1, 2, 3, 4);
    int otherTid = 0;
    std::thread([&] {
        // The worker notes its own id before it writes, and the join makes both the id and the
        // line available to the checks below.
        otherTid = int(gettid());
        WriteCommonLog(log.c_str(), 100, u"from %s", u"worker");
    }).join();

    const QStringList lines = Lines(Path(QStringLiteral("line.log")));
    ASSERT_EQ(lines.size(), 2);
    const auto first = kLine.match(lines[0]);
    ASSERT_TRUE(first.hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(first.captured(1), QStringLiteral("Recv Data From (1, 2, 3), msg type = 4"));
    // The number in parentheses is the kernel's thread id, as gettid gives it, so entries from two
    // threads can be told apart.
    EXPECT_EQ(first.captured(2).toInt(), int(gettid()));
    const auto second = kLine.match(lines[1]);
    ASSERT_TRUE(second.hasMatch()) << lines[1].toStdString();
    EXPECT_EQ(second.captured(1), QStringLiteral("from worker"));
    EXPECT_EQ(second.captured(2).toInt(), otherTid);
    EXPECT_NE(otherTid, int(gettid()));
}

TEST_F(CommonLog, LevelThreshold)
{
    // The threshold is 100: 99 is dropped and 100 is written. Each level has its own file, so the
    // existence of the file is the answer.
    const struct
    {
        int level;
        bool written;
    } cases[] = {{-1, false}, {0, false}, {99, false}, {100, true}, {101, true}, {1000, true}};
    for (const auto& c : cases) {
        const QString name = QStringLiteral("level%1.log").arg(c.level);
        const auto log = FullPath(name);
        WriteCommonLog(log.c_str(), c.level, u"level %d", c.level);
        EXPECT_EQ(QFile::exists(Path(name)), c.written) << c.level;
    }
}

TEST_F(CommonLog, FolderMustExist)
{
    const auto log = FullPath(QStringLiteral("missing/x.log"));
    WriteCommonLog(log.c_str(), 1000, u"nothing");
    // The logger does not create missing folders; the entry is dropped.
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("missing"))));
}

TEST_F(CommonLog, BackslashesMakeAFullPath)
{
    // On this platform toNativeSeparators leaves the slashes alone, so the path mixes "/" with one
    // backslash before the file name, and the logger has to accept both.
    const std::u16string log = (QDir::toNativeSeparators(dir.path()) + QStringLiteral("\\win.log")).toStdU16String();
    WriteCommonLog(log.c_str(), 100, u"back");
    EXPECT_EQ(Message(Path(QStringLiteral("win.log"))), "back");
}

TEST_F(CommonLog, PathOfTheLimitIsRefused)
{
    // The folder plus its slash. The first name brings the whole path to OXU_MAX_PATH - 1 units,
    // leaving one for the terminator; the second reaches the limit itself and nothing is written.
    const int base = int(dir.path().size()) + 1;
    ASSERT_LT(base + 10, OXU_MAX_PATH);
    const QString fits = QString(OXU_MAX_PATH - 1 - base, QLatin1Char('a'));
    const QString tooLong = QString(OXU_MAX_PATH - base, QLatin1Char('b'));
    WriteCommonLog(FullPath(fits).c_str(), 100, u"fits");
    WriteCommonLog(FullPath(tooLong).c_str(), 100, u"too long");
    EXPECT_EQ(Message(Path(fits)), "fits");
    EXPECT_FALSE(QFile::exists(Path(tooLong)));
}

TEST_F(CommonLog, FormatTable)
{
    const auto log = FullPath(QStringLiteral("fmt.log"));
    const QString path = Path(QStringLiteral("fmt.log"));
    // The file is removed before each entry because Message expects exactly one line in it.
    auto check = [&](const char* expected, auto write) {
        QFile::remove(path);
        write();
        EXPECT_EQ(Message(path), expected);
    };
    const char16_t* nullWide = nullptr;
    check("addr=10.0.0.1, port=18987", [&] { WriteCommonLog(log.c_str(), 100, u"addr=%s, port=%d", u"10.0.0.1", 18987); });
    // %S takes narrow UTF-8 text and %s takes UTF-16 text.
    check("narrow UTF-8 中", [&] { WriteCommonLog(log.c_str(), 100, u"%S %s", "narrow", u"UTF-8 中"); });
    check("4294967295 ff FF 0000ABCD", [&] { WriteCommonLog(log.c_str(), 100, u"%u %x %X %08X", 0xFFFFFFFFu, 255, 255, 0xABCD); });
    check("[   -7] [-7   ] [+7]", [&] { WriteCommonLog(log.c_str(), 100, u"[%5d] [%-5d] [%+d]", -7, -7, 7); });
    // Precision cuts before width pads: "abc" under "%-5.2s" becomes "ab" and then gets three
    // spaces on the right.
    check("[   ab] [ab] [ab   ]", [&] { WriteCommonLog(log.c_str(), 100, u"[%5s] [%.2s] [%-5.2s]", u"ab", u"abc", u"abc"); });
    // The star takes its width from the arguments, so 3 is the width and 7 the value.
    check("[  7]", [&] { WriteCommonLog(log.c_str(), 100, u"[%*d]", 3, 7); });
    // These values do not fit into 32 bits, so a length modifier that was ignored would change the
    // output. ULONG_MAX is 18446744073709551615 where long has 64 bits.
    check("-9000000000 18446744073709551615 -3",
          [&] { WriteCommonLog(log.c_str(), 100, u"%lld %lu %ld", -9000000000LL, ULONG_MAX, -3L); });
    check("c=中 C=z 100%", [&] { WriteCommonLog(log.c_str(), 100, u"c=%c C=%C 100%%", int(u'中'), int('z')); });
    // The null is held in a pointer of the text type that %s expects, and it is logged as a word
    // instead of being followed.
    check("(null)", [&] { WriteCommonLog(log.c_str(), 100, u"%s", nullWide); });
    check("1.50", [&] { WriteCommonLog(log.c_str(), 100, u"%.2f", 1.5); });
    // An unknown conversion is copied as it stands and uses up no argument, so the 5 is still
    // there for %d.
    check("%q 5", [&] { WriteCommonLog(log.c_str(), 100, u"%q %d", 5); });
    // Line breaks are written as a backslash and a letter, whether they come from an argument or
    // from the format, which keeps one entry on one line.
    check("a\\nb\\r", [&] { WriteCommonLog(log.c_str(), 100, u"a%sb\r", u"\n"); });
    check("end %", [&] { WriteCommonLog(log.c_str(), 100, u"end %"); });
}

// Tests below use the folder "debuginfo" beside the test program and
// remove it afterwards.
class DefaultLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = ExeFolder() + QStringLiteral("/debuginfo");
        // The tests need to start without the folder, since NothingWithoutTheFolder checks that
        // logging does not create it.
        ASSERT_FALSE(QFileInfo::exists(folder)) << "left over: " << folder.toStdString();
    }
    void TearDown() override { QDir(folder).removeRecursively(); }

    // Lines of a file that carry the given marker (other programs beside
    // this one may log there meanwhile).
    QStringList LinesWith(const QString& file, const QString& marker) const
    {
        return Lines(folder + QLatin1Char('/') + file).filter(marker);
    }

    QString folder;
};

TEST_F(DefaultLog, NothingWithoutTheFolder)
{
    // A null name stands for the default file and a bare name for a file in the same folder. At
    // this high level only the missing folder can hold the entries back.
    WriteCommonLog(nullptr, 1000, u"no folder");
    WriteCommonLog(u"calls.log", 1000, u"no folder");
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(DefaultLog, NamesGoIntoTheFolder)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    // The process id sets this run's entries apart from those of other programs that log to the
    // same files.
    const QString marker = QStringLiteral("marker-%1").arg(getpid());
    const std::u16string m = marker.toStdU16String();
    WriteCommonLog(nullptr, 100, u"default %s", m.c_str());
    WriteCommonLog(u"calls.log", 100, u"named %s", m.c_str());
    // This entry carries the marker too, so finding just one line in the default file also proves
    // that level 99 was dropped.
    WriteCommonLog(nullptr, 99, u"dropped %s", m.c_str());

    const QStringList common = LinesWith(QStringLiteral("CommonLog.log"), marker);
    ASSERT_EQ(common.size(), 1);
    EXPECT_TRUE(kLine.match(common[0]).hasMatch());
    EXPECT_TRUE(common[0].contains(QStringLiteral("msg:default ") + marker + QLatin1Char('(')));
    const QStringList named = LinesWith(QStringLiteral("calls.log"), marker);
    ASSERT_EQ(named.size(), 1);
    EXPECT_TRUE(named[0].contains(QStringLiteral("msg:named ") + marker + QLatin1Char('(')));
}

TEST_F(DefaultLog, OwnedByteStreamTracesItsSize)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    // Constructing the stream writes the trace, so the folder has to exist beforehand. The text
    // has no room for a marker; the unusual size takes its place, and the closing "(" in the
    // filter rules out longer numbers.
    CByteStream stream(12345, true);
    const QStringList lines =
        LinesWith(QStringLiteral("CommonLog.log"), QStringLiteral("msg:AAAAA CByteStream dwBufSize = 12345, m_dwMaxSize = 12345("));
    EXPECT_EQ(lines.size(), 1);
}

TEST(ModuleDirectory, ExecutableFolder)
{
    WCHAR buffer[OXU_MAX_PATH];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // The size is given in bytes, not in units, and the buffer itself is returned.
    EXPECT_EQ(GetModuleDirectory(buffer, sizeof(buffer)), buffer);
    const QString folder = QString::fromUtf16(buffer);
    EXPECT_EQ(folder, ExeFolder());
    EXPECT_FALSE(folder.endsWith(QLatin1Char('/')));
    // The rest of the buffer must be zero to its very end, not merely terminated, which the "#"
    // filling makes visible.
    for (size_t i = size_t(folder.size()); i < std::size(buffer); ++i)
        ASSERT_EQ(buffer[i], 0) << i;
}

TEST(ModuleDirectory, TooSmallBufferStaysEmpty)
{
    // Four units can't hold the folder's path with its terminator. The result is an emptied buffer
    // and not a shortened path.
    WCHAR buffer[4] = {u'#', u'#', u'#', u'#'};
    GetModuleDirectory(buffer, sizeof(buffer));
    for (WCHAR c : buffer)
        EXPECT_EQ(c, 0);
    WCHAR guard[3] = {u'#', u'#', u'#'};
    // Two units, or 4 bytes, are announced, so the third has to keep its "#" even while the buffer
    // is being cleared.
    GetModuleDirectory(guard, 2 * sizeof(WCHAR));
    EXPECT_EQ(guard[2], u'#');
}

// Qt's messages go to the log; the terminal gets only critical ones.
TEST(CommonLogMessageHandler, DebugLinesGoToTheLogNotTheTerminal)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("client.log"));
    const QString err = dir.filePath(QStringLiteral("stderr.txt"));

    // Flushed before the switch so that text already buffered still reaches the real terminal and
    // not the file.
    std::fflush(stderr);
    // Keeps a second descriptor for the real terminal, which is needed to restore it at the end.
    const int saved = ::dup(2);
    ASSERT_GE(saved, 0);
    const int file = ::open(QFile::encodeName(err).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, 2);
    ::close(file);
    InstallCommonLogMessageHandler(log);
    // QDebug puts a space between streamed items, which is why the expected line reads "id= 42".
    qDebug() << "Send chat data to certain user, global id=" << 42;
    qInfo("info line");
    qWarning("warning line %d", 7);
    qCritical("critical line");
    // Passing null brings back Qt's default handler, so later tests do not log to a file in a
    // folder that is gone.
    qInstallMessageHandler(nullptr);
    // Flushed again while descriptor 2 still points to the file, or buffered text would end up on
    // the terminal and be missing from the check.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);

    const QStringList lines = Lines(log);
    ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
    const char* expected[] = {"debug: Send chat data to certain user, global id= 42", "info: info line",
                              "warning: warning line 7", "critical: critical line"};
    for (int i = 0; i < 4; ++i) {
        const auto m = kLine.match(lines[i]);
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(m.captured(1).toStdString(), expected[i]);
    }
    QFile terminal(err);
    ASSERT_TRUE(terminal.open(QIODevice::ReadOnly));
    // The whole content is compared, so the three lesser messages must be absent, and the critical
    // one appears without the time and thread id that its log line has.
    EXPECT_EQ(terminal.readAll(), QByteArray("critical: critical line\n"));
}

} // namespace
