// The pinyin table: GBK entries, file order, several readings, the resource.
#include "client/contacts/pinyintable.h"

#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// PinyinTable::LoadBytes is fed GBK bytes here, so the literals are converted first. The cast to
// QByteArray on return runs the encoder.
QByteArray Gbk(const QString& text)
{
    QStringEncoder encode("GBK");
    return encode(text);
}

TEST(PinyinTableTest, SpellsEveryReadingInTableOrder)
{
    PinyinTable table;
    // The input mixes both kinds of separator, a doubled comma and an item with no colon or
    // quotes, so the checks below also cover text that is not a plain entry.
    table.LoadBytes(Gbk(QStringLiteral("zhang:'张长',\r\nchang:'长常',\r\n,,san:'三',\r\nbad,\r\nsan:'叁',\r\n")));
    EXPECT_EQ(table.EntryCount(), 4);
    // 长 stands under zhang first and chang second; both readings are joined in that order with
    // nothing between them.
    EXPECT_EQ(table.Spell(QStringLiteral("长")), QStringLiteral("zhangchang"));
    // Letters and digits add nothing, and 三 has lost its reading because the later san entry lists
    // 叁 alone.
    EXPECT_EQ(table.Spell(QStringLiteral("张a1三")), QStringLiteral("zhang"));
    // A repeated syllable replaces the earlier characters.
    EXPECT_EQ(table.Characters(QStringLiteral("san")), QStringLiteral("叁"));
    EXPECT_EQ(table.Spell(QStringLiteral("叁")), QStringLiteral("san"));
    EXPECT_EQ(table.Spell(QString()), QString());
}

TEST(PinyinTableTest, MissingFileLeavesTableEmpty)
{
    PinyinTable table;
    table.LoadBytes(Gbk(QStringLiteral("a:'啊',")));
    // The table is filled beforehand, so the zero count shows that a failed Load drops the old
    // entries.
    EXPECT_FALSE(table.Load(QStringLiteral("/nonexistent/Pinyin.txt")));
    EXPECT_EQ(table.EntryCount(), 0);
    EXPECT_EQ(table.Spell(QStringLiteral("啊")), QString());
}

TEST(PinyinTableTest, ResourceCoversTheCommonCharacters)
{
    PinyinTable table;
    ASSERT_TRUE(table.Load(QStringLiteral(":/MainFrame/Resources/Pinyin.txt")));
    EXPECT_GT(table.EntryCount(), 390);
    EXPECT_EQ(table.Spell(QStringLiteral("张三")), QStringLiteral("zhangsan"));
    EXPECT_EQ(table.Spell(QStringLiteral("语音测试")), QStringLiteral("yuyinceshi"));
    EXPECT_EQ(table.Spell(QStringLiteral("女")), QStringLiteral("nv"));
    // A character read in several ways carries each reading.
    const QString xing = table.Spell(QStringLiteral("行"));
    // The order of the readings depends on the resource, so each is looked for on its own.
    EXPECT_TRUE(xing.contains(QStringLiteral("xing")));
    EXPECT_TRUE(xing.contains(QStringLiteral("hang")));
}

} // namespace
