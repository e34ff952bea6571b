// Digit keyboard: every rebuild moves every digit, the same seed from the
// same arrangement gives the same arrangement, keys report their digit.
#include "tests/client/shell/widgets2/testsupport.h"
#include "client/shell/widgets/vkeyboard.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QVector<int> kIdentity = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// The digits shown, read from the frame's grid row by row.
QVector<int> Shown(const VKeyboard& keyboard)
{
    auto* grid = qobject_cast<QGridLayout*>(keyboard.Frame()->layout());
    QVector<int> shown;
    if (!grid)
        return shown;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 5; ++c) {
            QLayoutItem* item = grid->itemAtPosition(r, c);
            auto* key = item ? qobject_cast<QPushButton*>(item->widget()) : nullptr;
            shown.append(key ? key->text().toInt() : -1);
        }
    return shown;
}

// One cycle through all ten positions: following position -> digit from
// the previous arrangement visits every position before coming back.
bool SingleCycle(const QVector<int>& before, const QVector<int>& after)
{
    QVector<int> positionOf(10);
    for (int k = 0; k < 10; ++k)
        positionOf[before[k]] = k;
    int k = 0;
    for (int step = 1; step <= 10; ++step) {
        k = positionOf[after[k]];
        if (k == 0)
            return step == 10;
    }
    return false;
}

} // namespace

TEST(VKeyboard, ShuffleLeavesNoDigitInPlaceForAnySeed)
{
    QVector<int> order = kIdentity;
    for (quint32 seed = 0; seed < 1000; ++seed) {
        const QVector<int> before = order;
        VKeyboard::ShuffleOrder(order, seed);
        QVector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, kIdentity) << seed;
        for (int k = 0; k < 10; ++k)
            ASSERT_NE(order[k], before[k]) << "seed " << seed << " position " << k;
        ASSERT_TRUE(SingleCycle(before, order)) << seed;
    }
}

TEST(VKeyboard, SameSeedFromSameArrangementGivesSameArrangement)
{
    for (quint32 seed : {0u, 1u, 500u, 999u}) {
        QVector<int> a = {3, 1, 4, 0, 5, 9, 2, 6, 8, 7};
        QVector<int> b = a;
        VKeyboard::ShuffleOrder(a, seed);
        VKeyboard::ShuffleOrder(b, seed);
        EXPECT_EQ(a, b) << seed;
    }
    // Different seeds reach different arrangements.
    QVector<int> a = kIdentity;
    QVector<int> b = kIdentity;
    VKeyboard::ShuffleOrder(a, 1);
    VKeyboard::ShuffleOrder(b, 2);
    EXPECT_NE(a, b);
}

TEST(VKeyboard, FreshKeyboardShowsNoDigitAtItsOwnPosition)
{
    for (int i = 0; i < 20; ++i) {
        VKeyboard keyboard;
        const QVector<int> shown = Shown(keyboard);
        ASSERT_EQ(shown, keyboard.KeyOrder());
        for (int k = 0; k < 10; ++k)
            EXPECT_NE(shown[k], k);
        EXPECT_NE(shown[0], 0);
        EXPECT_NE(shown[9], 9);
    }
}

TEST(VKeyboard, RebuildUsesTheSeedAndTheLastArrangement)
{
    VKeyboard keyboard;
    quint32 seed = 321;
    keyboard.SetSeedSource([&seed] { return seed; });
    for (int round = 0; round < 5; ++round) {
        QVector<int> expected = keyboard.KeyOrder();
        VKeyboard::ShuffleOrder(expected, seed);
        const QVector<int> before = keyboard.KeyOrder();
        keyboard.BuildKeys();
        EXPECT_EQ(keyboard.KeyOrder(), expected);
        EXPECT_EQ(Shown(keyboard), expected);
        EXPECT_TRUE(SingleCycle(before, keyboard.KeyOrder()));
        seed += 137;
    }
}

TEST(VKeyboard, KeysReportTheirDigitWhereverTheySit)
{
    VKeyboard keyboard;
    keyboard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&keyboard));
    QSignalSpy spy(&keyboard, &VKeyboard::signal_CertainBtnClicked);
    for (int round = 0; round < 3; ++round) {
        QPushButton* seven = keyboard.Key(7);
        ASSERT_NE(seven, nullptr);
        EXPECT_EQ(seven->text(), QStringLiteral("7"));
        QTest::mouseClick(seven, Qt::LeftButton);
        ASSERT_EQ(spy.count(), round + 1);
        EXPECT_EQ(spy.last().at(0).toInt(), 7);
        keyboard.BuildKeys();
    }
    QTest::mouseClick(keyboard.Key(0), Qt::LeftButton);
    EXPECT_EQ(spy.last().at(0).toInt(), 0);
}

TEST(VKeyboard, ManyRebuildsLeaveOneFrameWithTenKeys)
{
    VKeyboard keyboard;
    keyboard.show();
    for (int i = 0; i < 100; ++i)
        keyboard.BuildKeys();
    const QList<QGroupBox*> frames = keyboard.findChildren<QGroupBox*>();
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames.first(), keyboard.Frame());
    const QList<QPushButton*> keys = keyboard.findChildren<QPushButton*>();
    ASSERT_EQ(keys.size(), 10);
    for (int d = 0; d < 10; ++d) {
        QPushButton* key = keyboard.Key(d);
        ASSERT_NE(key, nullptr) << d;
        EXPECT_EQ(key->parentWidget(), keyboard.Frame());
        EXPECT_EQ(key->size(), QSize(26, 20));
        EXPECT_TRUE(key->isVisible());
    }
    // Keys at the keyboard's left edge, the frame's grid without gaps.
    EXPECT_EQ(keyboard.Frame()->x(), 0);
    EXPECT_EQ(keyboard.Frame()->layout()->spacing(), 0);
}
