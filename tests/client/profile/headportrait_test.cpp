// The head-portrait dialog: the rows of the pictures, the preselection from
// the user's record and what Save and Cancel give back.
#include "profiletestsupport.h"

#include "client/settings/headportrait.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/headlist.h"

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>

// Every test gets its own dialog, so a choice or scroll position cannot leak from one test into
// the next. The dialog is destroyed before the base fixture is torn down.
class HeadPortraitTest : public ProfileTest
{
protected:
    void SetUp() override
    {
        ProfileTest::SetUp();
        dialog = std::make_unique<HeadPortrait>();
    }
    void TearDown() override
    {
        dialog.reset();
        ProfileTest::TearDown();
    }
    // Changes only the current user's record. The dialog picks the new picture up at its next
    // showDialog, so call this first.
    static void UsePicture(int picture)
    {
        StructFriendInfo me = OwnRecord();
        me.nPictureIndex = picture;
        Pentagon::GetCurrentUser()->SetUserInfo(me);
    }
    std::unique_ptr<HeadPortrait> dialog;
};

TEST_F(HeadPortraitTest, TheListHoldsTheFiftyEightPicturesInFourGroups)
{
    HeadList* list = dialog->avatarList();
    ASSERT_EQ(list->count(), HeadPortrait::ROW_COUNT);
    int pictures = 0;
    for (int row = 0; row < list->count(); ++row) {
        const int picture = HeadPortrait::PictureOfRow(row);
        // A negative picture number marks a group line, a row that holds a widget in place of a
        // picture.
        if (picture < 0) {
            EXPECT_NE(list->itemWidget(list->item(row)), nullptr) << row;
            continue;
        }
        ++pictures;
        EXPECT_EQ(list->item(row)->data(Qt::UserRole).toString(), HeadPortrait::PicturePath(picture));
        EXPECT_EQ(HeadPortrait::RowOfPicture(picture), row);
        EXPECT_FALSE(QPixmap(HeadPortrait::PicturePath(picture)).isNull()) << picture;
    }
    EXPECT_EQ(pictures, 58);
    EXPECT_TRUE(dialog->isModal());
}

TEST_F(HeadPortraitTest, TheUsersPictureIsPreselectedAndSavedBack)
{
    // The rows run ahead of the picture numbers because group lines take rows of their own:
    // picture 1 is on row 2 after the line on row 1, picture 101 on row 30 after the line on row
    // 29, and picture 201 on row 51 after the line on row 50.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 2}, {5, 6}, {27, 28}, {101, 30}, {120, 49}, {201, 51}, {210, 60}};
    for (const auto& [picture, row] : cases) {
        SCOPED_TRACE(picture);
        UsePicture(picture);
        // A new spy for each case keeps the expected count at one, although the dialog is reused.
        QSignalSpy saved(dialog.get(), SIGNAL(signal_SaveChange(int)));
        dialog->showDialog();
        EXPECT_EQ(dialog->avatarList()->currentRow(), row);
        EXPECT_EQ(dialog->chosenIndex(), picture);
        EXPECT_EQ(dialog->previewLabel()->pixmap().size(), QSize(64, 64));
        dialog->saveButton()->click();
        ASSERT_EQ(saved.count(), 1);
        EXPECT_EQ(saved.first().first().toInt(), picture);
        EXPECT_FALSE(dialog->isVisible());
    }
}

TEST_F(HeadPortraitTest, TheListOpensAtItsTopWithTheChosenPictureInViewWhole)
{
    // Reopened after the list was scrolled away, and first opened.
    for (int picture : {3, 120, 0, 210, 5}) {
        SCOPED_TRACE(picture);
        UsePicture(picture);
        dialog->showDialog();
        HeadList* list = dialog->avatarList();
        const QRect shown = list->visualItemRect(list->currentItem());
        EXPECT_TRUE(list->viewport()->rect().contains(shown))
            << shown.y() << "+" << shown.height() << " in " << list->viewport()->height();
        // Pictures 3, 0 and 5 sit on rows 4, 0 and 6, near enough to the top that the list must
        // not scroll. Pictures 120 and 210, on rows 49 and 60, only have to be fully visible.
        if (HeadPortrait::RowOfPicture(picture) < 14) {
            EXPECT_EQ(list->verticalScrollBar()->value(), 0);
        }
        dialog->cancelButton()->click();
        // Leaves the list halfway down, so the next round shows that reopening sets the position
        // anew.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    }
}

TEST_F(HeadPortraitTest, GroupLinesAndUnknownPicturesLeaveTheChoice)
{
    // Picture 28 lies just past the first numbered group, which ends at 27, so no row is selected
    // and the fresh dialog's choice stays 0.
    UsePicture(28);
    dialog->showDialog();
    EXPECT_EQ(dialog->avatarList()->currentRow(), -1);
    EXPECT_EQ(dialog->chosenIndex(), 0);

    dialog->avatarList()->setCurrentRow(10);
    EXPECT_EQ(dialog->chosenIndex(), 9);
    // Row 29 is a group line: it can become the current row, but the choice stays at picture 9
    // from row 10.
    dialog->avatarList()->setCurrentRow(29);
    EXPECT_EQ(dialog->chosenIndex(), 9);
    // 150 falls in the gap between 120 and 201; here the current row is the group line on row 29.
    UsePicture(150);
    dialog->showDialog();
    EXPECT_EQ(dialog->avatarList()->currentRow(), 29);
    // Beyond the set: no current row, the preview empties, the choice stays.
    UsePicture(211);
    dialog->showDialog();
    EXPECT_EQ(dialog->avatarList()->currentRow(), -1);
    EXPECT_TRUE(dialog->previewLabel()->pixmap().isNull());
    QSignalSpy saved(dialog.get(), SIGNAL(signal_SaveChange(int)));
    dialog->cancelButton()->click();
    dialog->showDialog();
    dialog->close();
    EXPECT_EQ(saved.count(), 0);
    dialog->showDialog();
    dialog->saveButton()->click();
    ASSERT_EQ(saved.count(), 1);
    // Picture 9 has outlived the group line, both unknown pictures, Cancel and close, and only
    // Save reports it.
    EXPECT_EQ(saved.first().first().toInt(), 9);
}
