/*
 * Pins the binary layout of the structures shared across the library boundary and the state of
 * freshly built ones. The first test is a table of sizes and offsets worked out by the compiler
 * and compared with fixed numbers, so a field added, widened or moved shows up under its name. The
 * second test checks default construction, comparison of ids and adding to the friend array.
 */
#include "interfaces/icorvellogicp2pconfmanageobject.h"
#include "interfaces/logicrecords.h"

#include <gtest/gtest.h>

#include <cstddef>

// The records cross the library boundary: their fields lie where both sides
// expect them. The text fields are wide characters of two bytes; the
// integers follow the 1000 characters of text, the id is last.
TEST(Records, SizesAndFieldOffsets)
{
    struct Row
    {
        const char* field;
        size_t offset;
        size_t expected;
    };
    // Gaps between neighbouring offsets give field widths in bytes: szNickName runs from 198 to
    // 300, which is 102 bytes or 51 two-byte characters. The sizes catch growth after the last
    // listed field: globalID starts at 2020 and takes 12 bytes, giving 2032.
    const Row rows[] = {
        {"StructFriendInfo size", sizeof(StructFriendInfo), 2032},
        {"szLoginID", offsetof(StructFriendInfo, szLoginID), 0},
        {"szNickName", offsetof(StructFriendInfo, szNickName), 198},
        {"szCountry", offsetof(StructFriendInfo, szCountry), 300},
        {"szProvince", offsetof(StructFriendInfo, szProvince), 402},
        {"szCity", offsetof(StructFriendInfo, szCity), 504},
        {"szEmail", offsetof(StructFriendInfo, szEmail), 606},
        {"szPhone", offsetof(StructFriendInfo, szPhone), 804},
        {"szCellphone", offsetof(StructFriendInfo, szCellphone), 1002},
        {"szHomepage", offsetof(StructFriendInfo, szHomepage), 1200},
        {"szIntro", offsetof(StructFriendInfo, szIntro), 1398},
        {"nStatus", offsetof(StructFriendInfo, nStatus), 2000},
        {"nPictureIndex", offsetof(StructFriendInfo, nPictureIndex), 2004},
        {"nAge", offsetof(StructFriendInfo, nAge), 2008},
        {"nGender", offsetof(StructFriendInfo, nGender), 2012},
        {"nGroupIndex", offsetof(StructFriendInfo, nGroupIndex), 2016},
        {"globalID", offsetof(StructFriendInfo, globalID), 2020},
        {"LOGICGLOBALID size", sizeof(LOGICGLOBALID), 12},
        {"nUnitType", offsetof(LOGICGLOBALID, nUnitType), 0},
        {"nClusterId", offsetof(LOGICGLOBALID, nClusterId), 4},
        {"nUnitID", offsetof(LOGICGLOBALID, nUnitID), 8},
        {"LOGICSESSIONID size", sizeof(LOGICSESSIONID), 16},
        {"CONCISEINFO size", sizeof(CONCISEINFO), 320},
        {"CONCISEINFO nPictureIndex", offsetof(CONCISEINFO, nPictureIndex), 300},
        {"CONCISEINFO globalID", offsetof(CONCISEINFO, globalID), 308},
        {"szGroupName", offsetof(StructGroupInfo, szGroupName), 4},
        {"szPhoneName", offsetof(StructPhoneBookItem, szPhoneName), 8},
        {"participant record", sizeof(CORVELCONFPARTICIPANT), 32},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.offset, r.expected) << r.field;
}

TEST(Records, NewRecordsAreZeroAndIdsCompareByValue)
{
    // Declared without an initialiser on purpose, so the zeros must come from the type's own
    // construction.
    StructFriendInfo info;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&info);
    for (size_t i = 0; i < sizeof(info); ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;

    LOGICGLOBALID a {1, 2, -100};
    LOGICGLOBALID b = a;
    EXPECT_EQ(a, b);
    // A difference in one member, with the other two still equal, must be enough to make ids
    // unequal.
    b.nUnitID = -911;
    EXPECT_NE(a, b);

    CFriendInfoArray list;
    list.Add(info);
    EXPECT_EQ(list.GetSize(), 1);
}
