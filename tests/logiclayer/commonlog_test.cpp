// The layer's debug-line writer: where lines go, when, and their form.
#include "logiclayer/commonlog.h"
#include "tests/logiclayer/testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Gives an empty string when the file can't be opened, so a missing log fails the checks on its
// content.
QString ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(CommonLog, WritesOnlyFromLevelHundredIntoAnExistingDebugFolder)
{
    QTemporaryDir dir;
    testsupport::PointProgramDirAt(dir.path().toStdString());
    const QString log = dir.path() + "/debuginfo/CommonLog.log";

    // Even a high level must not create the folder: its absence switches the writer off.
    logiclayer::WriteCommonLog(nullptr, 1000, "no folder yet %d", 1);
    EXPECT_FALSE(QDir(dir.path() + "/debuginfo").exists());

    ASSERT_TRUE(QDir(dir.path()).mkdir("debuginfo"));
    logiclayer::WriteCommonLog(nullptr, 99, "too low");
    EXPECT_FALSE(QFile::exists(log));
    // Level 100 is the lowest that is written. The temporary from Utf8() lives until the end of
    // this statement, so its c_str() stays valid during the call.
    logiclayer::WriteCommonLog(nullptr, 100, "Tharn --- Recv Chat Response from (%d, %d, %d) %s", 1, 2, 3,
                               logiclayer::Utf8(u"N\u00e9").c_str());
    logiclayer::WriteCommonLog(nullptr, 1000, "second");
    // Dropping empty parts removes the piece after the final newline, leaving one entry per
    // written line.
    const QStringList lines = ReadAll(log).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // The number in the closing brackets is matched as digits of any value.
    const QRegularExpression form(
        QStringLiteral("^time:\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d,msg:Tharn --- Recv Chat Response from \\(1, 2, 3\\) N\u00e9\\(\\d+\\)$"));
    EXPECT_TRUE(form.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(",msg:second("));

    // A bare name lands in debuginfo, while the full path below is used unchanged.
    logiclayer::WriteCommonLog(u"calls.log", 1000, "named");
    EXPECT_TRUE(ReadAll(dir.path() + "/debuginfo/calls.log").contains("msg:named("));
    const QString full = dir.path() + "/elsewhere.log";
    logiclayer::WriteCommonLog(reinterpret_cast<const char16_t*>(full.utf16()), 1000, "as given");
    EXPECT_TRUE(ReadAll(full).contains("msg:as given("));
}

} // namespace
