#include "interfaces/logicrecords.h"

#include <gtest/gtest.h>

#include <cstddef>

TEST(Records, SizesAndFieldOffsets)
{
    EXPECT_EQ(sizeof(LOGICGLOBALID), 12u);
    EXPECT_EQ(sizeof(LOGICSESSIONID), 16u);
    EXPECT_EQ(sizeof(StructFriendInfo), 2032u);
    EXPECT_EQ(sizeof(CONCISEINFO), 320u);
    // The integers follow the 1000 wide characters of text; the id is last.
    EXPECT_EQ(offsetof(StructFriendInfo, nStatus), 2000u);
    EXPECT_EQ(offsetof(StructFriendInfo, globalID), 2020u);
    EXPECT_EQ(offsetof(CONCISEINFO, nPictureIndex), 300u);
    EXPECT_EQ(offsetof(CONCISEINFO, globalID), 308u);
}

TEST(Records, NewRecordsAreZeroAndIdsCompareByValue)
{
    StructFriendInfo info;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&info);
    for (size_t i = 0; i < sizeof(info); ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;

    LOGICGLOBALID a {1, 2, -100};
    LOGICGLOBALID b = a;
    EXPECT_EQ(a, b);
    b.nUnitID = -911;
    EXPECT_NE(a, b);

    CFriendInfoArray list;
    list.Add(info);
    EXPECT_EQ(list.GetSize(), 1);
}
