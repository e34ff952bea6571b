// The new-group and rename-group dialogs.
#include "client/contacts/addnewgroupwidget.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/contacts/modifygroupwidget.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Takes one dialog through an empty, a too long and a blank name, then shows it again to see that
// nothing of the first use is left.
TEST(GroupDialogsTest, NewGroupTakesNameAsTyped)
{
    AddNewGroupWidget dlg;
    dlg.ShowWindow();
    EXPECT_EQ(dlg.size(), QSize(250, 150));
    EXPECT_EQ(dlg.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Add New Group"));
    EXPECT_EQ(dlg.AddButton()->text(), QStringLiteral("    Add    "));
    QSignalSpy create(&dlg, &AddNewGroupWidget::signal_CreateNewGroup);
    QSignalSpy closed(&dlg, &AddNewGroupWidget::signal_CreateNewGroupDlgClose);
    // Two spies count signals but can't tell which came first. This shared list records that the
    // name is sent before the dialog reports its closing.
    QStringList order;
    QObject::connect(&dlg, &AddNewGroupWidget::signal_CreateNewGroup, [&] { order << QStringLiteral("create"); });
    QObject::connect(&dlg, &AddNewGroupWidget::signal_CreateNewGroupDlgClose, [&] { order << QStringLiteral("close"); });

    EXPECT_FALSE(dlg.AddButton()->isEnabled());
    // Return must follow the same rule as the disabled button: with no name, nothing is sent.
    QTest::keyClick(dlg.NameEdit(), Qt::Key_Return);
    EXPECT_EQ(create.count(), 0);
    // Seventeen letters are typed and sixteen stay, so the final q is dropped.
    QTest::keyClicks(dlg.NameEdit(), QStringLiteral("abcdefghijklmnopq"));
    EXPECT_EQ(dlg.NameEdit()->text(), QStringLiteral("abcdefghijklmnop"));
    EXPECT_TRUE(dlg.AddButton()->isEnabled());
    dlg.NameEdit()->clear();
    EXPECT_FALSE(dlg.AddButton()->isEnabled());
    // Three spaces count as a name: the button is enabled and the text is sent untrimmed.
    QTest::keyClicks(dlg.NameEdit(), QStringLiteral("   "));
    dlg.AddButton()->click();
    ASSERT_EQ(create.count(), 1);
    EXPECT_EQ(create.at(0).at(0).toString(), QStringLiteral("   "));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(order, (QStringList{QStringLiteral("create"), QStringLiteral("close")}));
    EXPECT_FALSE(dlg.isVisible());

    // Shown again: empty; the frame's close only tells the owner.
    dlg.ShowWindow();
    EXPECT_TRUE(dlg.NameEdit()->text().isEmpty());
    // Closing by the frame adds a second close signal but no second create signal.
    dlg.close();
    EXPECT_EQ(closed.count(), 2);
    EXPECT_EQ(create.count(), 1);
}

TEST(GroupDialogsTest, RenameShowsCurrentNameSelected)
{
    ModifyGroupWidget dlg;
    dlg.showWithName(QStringLiteral("Work"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Rename Group"));
    EXPECT_EQ(dlg.ModifyButton()->text(), QStringLiteral("    Modify    "));
    // The old name is selected as a whole, so typing would replace it.
    EXPECT_EQ(dlg.NameEdit()->selectedText(), QStringLiteral("Work"));
    EXPECT_TRUE(dlg.ModifyButton()->isEnabled());
    QSignalSpy rename(&dlg, &ModifyGroupWidget::signal_RenameGroup);
    QSignalSpy closed(&dlg, &ModifyGroupWidget::signal_RenameGroupDlgClose);

    dlg.NameEdit()->clear();
    EXPECT_FALSE(dlg.ModifyButton()->isEnabled());
    // With the name emptied, Return neither renames nor closes the dialog.
    QTest::keyClick(dlg.NameEdit(), Qt::Key_Return);
    EXPECT_EQ(rename.count(), 0);
    EXPECT_EQ(closed.count(), 0);
    // The typed text has 19 characters: a space, Team, a space and 13 digits. The field keeps 16,
    // which leaves ten digits, and the leading space is sent with the name.
    QTest::keyClicks(dlg.NameEdit(), QStringLiteral(" Team 2345678901234"));
    EXPECT_EQ(dlg.NameEdit()->text().size(), 16);
    QTest::keyClick(dlg.NameEdit(), Qt::Key_Return);
    ASSERT_EQ(rename.count(), 1);
    EXPECT_EQ(rename.at(0).at(0).toString(), QStringLiteral(" Team 2345678901"));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(dlg.isVisible());

    // Cancel reports the closing only, so the rename count stays at 1.
    dlg.showWithName(QStringLiteral("Work"));
    dlg.CancelButton()->click();
    EXPECT_EQ(closed.count(), 2);
    EXPECT_EQ(rename.count(), 1);
}

} // namespace
