/*
 * Checks that the pictures compiled in through the Qt resource system load by path with the
 * expected pixel size, and that CachedPixmap shares decoded pictures. The first test decodes
 * straight from the resources with QImage, so the pixmap cache plays no part in its result. The
 * second goes through CachedPixmap and looks into QPixmapCache under the same path, which serves
 * as the key. That cache belongs to the whole process, so the test first drops the entry it is
 * about to check.
 */
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

TEST(IconSet, PicturesAreCompiledInUnderTheirNames)
{
    const struct {
        const char* name;
        QSize size;
    } pictures[] = {
        {"logo.png", {24, 24}},          {"logo_gray.png", {24, 24}},       {"logo_busy.png", {24, 24}},
        {"logo_hide.png", {24, 24}},     {"logo_leave.png", {24, 24}},      {"none.png", {24, 24}},
        {"state_online.png", {16, 16}},  {"state_offline.png", {16, 16}},   {"state_busy.png", {16, 16}},
        {"state_leave.png", {16, 16}},   {"bk_left.png", {12, 38}},         {"bk_mid.png", {4, 38}},
        {"bk_right.png", {12, 38}},      {"close_normal.png", {24, 18}},    {"close_hover.png", {24, 18}},
        {"close_press.png", {24, 18}},   {"min_normal.png", {24, 18}},      {"max_hover.png", {24, 18}},
        {"normal_press.png", {24, 18}},  {"normalLeft.png", {4, 20}},       {"hoverMid.png", {4, 20}},
        {"pressRight.png", {4, 20}},     {"disableMid.png", {4, 20}},       {"Getinfo.png", {64, 64}},
        {"Question.png", {64, 64}},      {"information.png", {64, 64}},     {"warning.png", {64, 64}},
        {"attention.png", {64, 64}},     {"clear.png", {16, 16}},           {"about.png", {403, 303}},
        {"default_small_sys_msg.png", {32, 32}},
        {"mainbar/contact_cur.png", {32, 32}},  {"mainbar/OXU_cur_press.png", {32, 32}},
        {"mainbar/call_hover.png", {32, 32}},   {"mainbar/dial_normal.png", {32, 32}},
        {"mainbar/history_press.png", {32, 32}},
        {"avatar/64x64/default_big_0.png", {64, 64}},   {"avatar/32x32/default_small_27.png", {32, 32}},
        {"avatar/32x32/default_small_101.png", {32, 32}}, {"avatar/64x64/default_big_210.png", {64, 64}},
        {"avatar/128x128/default_128x128_120.png", {128, 128}},
    };
    // A picture that fails to load ends the test at once, as its size would mean nothing, while a
    // wrong size is reported and the loop goes on.
    for (const auto& p : pictures) {
        const QString path = QStringLiteral(":/MainFrame/Resources/") + QLatin1String(p.name);
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << p.name;
        EXPECT_EQ(image.size(), p.size) << p.name;
    }
    // Picture numbers outside the built-in ranges have no picture.
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/MainFrame/Resources/avatar/32x32/default_small_28.png")));
    // 28 is one past the 27 in the table and 100 one below its 101, so the two checks sit at both
    // edges of the gap.
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/MainFrame/Resources/avatar/32x32/default_small_100.png")));
}

#include "client/shell/widgets/cachedpixmap.h"

#include <QPixmapCache>

TEST(CachedPixmap, DecodedOnceAndMissingPicturesRetried)
{
    const QString slice = QStringLiteral(":/MainFrame/Resources/bk_mid.png");
    // An entry left by earlier code in the same process would otherwise hide whether this call
    // decodes and stores the picture.
    QPixmapCache::remove(slice);
    const QPixmap first = CachedPixmap(slice);
    ASSERT_FALSE(first.isNull());
    QPixmap cached;
    ASSERT_TRUE(QPixmapCache::find(slice, &cached));
    // Copies of a pixmap share one cache key and a fresh decode gets a new one, so equal keys
    // prove that the second call reused the first result.
    EXPECT_EQ(CachedPixmap(slice).cacheKey(), first.cacheKey());

    const QString missing = QStringLiteral(":/MainFrame/Resources/no_such_slice.png");
    EXPECT_TRUE(CachedPixmap(missing).isNull());
    // A stored null pixmap would be found by later calls and block a retry. Only the return value
    // counts here.
    EXPECT_FALSE(QPixmapCache::find(missing, &cached));
}
