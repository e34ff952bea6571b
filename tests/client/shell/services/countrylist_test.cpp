/*
 * Checks the built-in country, province and city tables. A dialling code leads to provinces and a
 * province name leads to cities, so the names must match exactly between the tables. An unknown
 * code or name gives a list with one empty string, not an empty list. The country names expected
 * here are the English source texts, so no translation may be active.
 */
#include "client/shell/countrylist.h"

#include <gtest/gtest.h>

namespace {

TEST(CountryListTest, TableSizes)
{
    CountryList list;
    EXPECT_EQ(list.GetCountryTable().size(), 230);
    EXPECT_EQ(list.GetCommonCountryTable().size(), 12);
    EXPECT_EQ(list.GetProvinceList("+86").size(), 34);
}

TEST(CountryListTest, DiallingCodes)
{
    CountryList list;
    ICountryList& face = list;
    const auto& table = face.GetCountryTable();
    // Several countries share a code, such as the three with "+47", so lookups go from name to
    // code and cannot be reversed.
    const struct {
        const char* name;
        const char* code;
    } cases[] = {
        {"Afghanistan", "+93"},  {"Macedonia", "+389"}, {"Canada", "+1"},    {"United States", "+1"},
        {"Kazakhstan", "+7"},    {"Russia", "+7"},      {"Bouvet Island", "+47"}, {"Norway", "+47"},
        {"Svalbard", "+47"},     {"Antarctica", "+672"}, {"Heard Island and McDonald Islands", "+672"},
        {"Norfolk Island", "+6723"}, {"Cote D'Ivoire", "+225"}, {"Zimbabwe", "+263"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.value(QString::fromLatin1(c.name)), QString::fromLatin1(c.code)) << c.name;
    // Kept out of the table above because fromLatin1 would turn each UTF-8 "é" into two wrong
    // characters.
    EXPECT_EQ(table.value(QStringLiteral("Sao Tomé and Príncipe")), "+239");

    const auto& common = face.GetCommonCountryTable();
    // The common table writes codes with "00" where the full table has '+': "001" here, "+1"
    // there.
    EXPECT_EQ(common.value("United States"), "001");
    EXPECT_EQ(common.value("Taiwan"), "00886");
    EXPECT_EQ(common.value("China"), "0086");
    EXPECT_EQ(common.value("India"), "0091");
    EXPECT_FALSE(common.contains("Canada"));
}

TEST(CountryListTest, ProvincesInTableOrder)
{
    CountryList list;
    const QStringList provinces = list.GetProvinceList("+86");
    ASSERT_EQ(provinces.size(), 34);
    EXPECT_EQ(provinces.mid(0, 4), QStringList({"北京", "上海", "天津", "重庆"}));
    EXPECT_EQ(provinces.mid(31), QStringList({"香港", "澳门", "台湾"}));
    // Only the exact code matches; neither a missing '+' nor an extra digit is forgiven.
    for (const char* code : {"+852", "", "86", "+860"})
        EXPECT_EQ(list.GetProvinceList(QString::fromLatin1(code)), QStringList({QString()})) << code;
}

TEST(CountryListTest, CitiesOfAProvince)
{
    CountryList list;
    EXPECT_EQ(list.GetCityList("香港"), QStringList({"香港"}));
    const QStringList jilin = list.GetCityList("吉林");
    ASSERT_EQ(jilin.size(), 9);
    // The province and one of its cities share a name, so the lookup must go by province.
    EXPECT_EQ(jilin.mid(0, 2), QStringList({"长春", "吉林"}));
    EXPECT_EQ(list.GetCityList("重庆").size(), 40);
    EXPECT_EQ(list.GetCityList("海南"), QStringList({"海口", "三亚"}));
    // Names as the tables hold them, variant characters included.
    EXPECT_TRUE(list.GetCityList("天津").contains("红挢"));
    EXPECT_TRUE(list.GetCityList("江西").contains("新馀"));
    // Longer, shorter and English forms all miss, so there is no partial matching.
    for (const char* name : {"", "Beijing", "北京市", "吉"})
        EXPECT_EQ(list.GetCityList(QString::fromUtf8(name)), QStringList({QString()})) << name;

    // Every province has its cities and the lists are refilled in place.
    const QStringList provinces = list.GetProvinceList("+86");
    // A non-empty first entry shows that the name was found, since a miss gives one empty string.
    for (const QString& province : provinces)
        EXPECT_FALSE(list.GetCityList(province).first().isEmpty()) << province.toStdString();
    // Kept as a reference on purpose: the next call changes what it shows. Callers that need the
    // earlier cities must copy the list, as done for jilin above.
    QStringList& shared = list.GetCityList("北京");
    EXPECT_EQ(shared.first(), "东城");
    list.GetCityList("上海");
    EXPECT_EQ(shared.first(), "黄浦");
}

} // namespace
