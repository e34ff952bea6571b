// The application font the client starts with.
#include "client/shell/clientstartup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ClientStartup, TheApplicationFontComesFromSettingsOrTheFallback)
{
    struct Case
    {
        const char* what;
        const char* settings; // null: no "settings.ini"
        QString family;       // empty: the toolkit's default font
        int pointSize;
    };
    QFont arial(QStringLiteral("Arial"), 10);
    const QByteArray arialText = "[Font]\nClearText=\"" + arial.toString().toUtf8() + "\"\n";
    const Case cases[] = {
        {"no settings.ini", nullptr, QString::fromUtf8("微软雅黑"), 9},
        {"no ClearText", "[Font]\nOther=1\n", {}, 0},
        {"empty ClearText", "[Font]\nClearText=\n", {}, 0},
        {"unreadable ClearText", "[Font]\nClearText=\"a,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19\"\n", {}, 0},
        {"Arial at 10 points", arialText.constData(), QStringLiteral("Arial"), 10},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        if (c.settings) {
            QFile file(dir.filePath(QStringLiteral("settings.ini")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.settings);
        }
        const QFont font = ClientStartup::ApplicationFont(dir.path());
        if (c.family.isEmpty()) {
            EXPECT_EQ(font, QFont()) << c.what;
        } else {
            EXPECT_EQ(font.family(), c.family) << c.what;
            EXPECT_EQ(font.pointSize(), c.pointSize) << c.what;
        }
    }
}

TEST(ClientStartup, PrepareSetsTheFontAndThePluginFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("plugins")));
    ClientStartup::Prepare(dir.path());
    EXPECT_EQ(QApplication::font().family(), QString::fromUtf8("微软雅黑"));
    EXPECT_TRUE(QCoreApplication::libraryPaths().contains(dir.path() + QStringLiteral("/plugins")));
}
