// Shows the phone book window filled from a phone-book answer inside the
// signed-in client, its add dialog with a refused entry, its modify dialog
// and a delete question on a real display, and saves screenshots into the
// folder given as the argument. An optional second argument picks a
// language key ("oxu_ZH", "oxu_TR", "oxu_EN").
//   xvfb-run -a -s "-screen 0 1280x1024x24" <build>/tests/phonebook_demo /tmp/out oxu_EN
#include "client/app/mainframe.h"
#include "client/bridge/commmgr.h"
#include "client/calls/dialmgr.h"
#include "client/calls/infoeditor.h"
#include "client/calls/modifyphoneedit.h"
#include "client/calls/phonebook.h"
#include "client/calls/phonebooktableview.h"
#include "client/shell/application.h"
#include "client/shell/globalsettings.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/messagewindow.h"
#include "platform/wintext.h"
#include "tests/client/app/mainframeprobe.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QMouseEvent>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Lets the windows finish layout and painting. One round can post events that only a later round
// handles, hence the repetition. Each round is limited to about 20 ms, so 25 of them take around
// half a second at most, and less when nothing is pending.
void Settle()
{
    for (int i = 0; i < 25; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Draws the widget itself into an image, so other windows on the display do not appear in it. The
// result is false when the file could not be written.
bool Save(QWidget* window, const QString& path)
{
    Settle();
    const bool ok = window->grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    return ok;
}

// Emits the button's release signal directly, without moving a real mouse. The event lives on the
// stack and is valid only during the emit.
void LeftClick(AbstractBtn* button)
{
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                  Qt::NoModifier);
    emit button->MouseReleased(&e);
}

} // namespace

int main(int argc, char** argv)
{
    // Both folders are declared before the application, so they outlive it and are removed when
    // main returns.
    QTemporaryDir config;
    QTemporaryDir program;
    // Set before the application is created, so that settings and program files are looked up in
    // the temporary folders and the user's own stay untouched.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("OXU_PROGRAM_DIR", program.path().toLocal8Bit());
    Application app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    const QString language = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // Keeps the pictures of several languages apart: "oxu_EN" gives phonebook_oxu_EN.png, and no
    // language gives phonebook.png.
    const QString suffix = language.isEmpty() ? QString() : QLatin1Char('_') + language;
    QDir().mkpath(out);
    InitGlobalSettingsDefaults();
    Application::loadTranslations(QStringLiteral(OXU_TEST_LANG_DIR));
    if (!language.isEmpty())
        Application::setLanguage(language);

    MainFrame frame;
    frame.SetQuitHandler([] {});
    frame.show();
    Settle();
    StructFriendInfo me;
    platform::ToWide(QStringLiteral("alice"), me.szLoginID, LOGIN_ID_LEN);
    platform::ToWide(QStringLiteral("Alice Wonder"), me.szNickName, NICKNAME_LEN);
    me.globalID = {1, 1, 7};
    CurrentUserInfo* hub = Pentagon::GetCurrentUser();
    hub->SetUserInfo(me);
    hub->SetAccount(QStringLiteral("alice"));
    // The account's folder is made before its settings are seeded.
    QDir(program.path()).mkpath(QStringLiteral("alice"));
    Pentagon::GetGlobalSettings()->SeedAccountSettings(QStringLiteral("alice"));
    Pentagon::GetSharedState()->SetValue(2);
    // Emitted by hand, so the receivers in the client run as after a sign-in without any server
    // being contacted.
    emit MainFrameProbe(frame).commMgr()->signal_OnLogined(0, me);
    Settle();
    // Switched as the user does it, from the main window's language menu.
    for (QAction* action : frame.findChildren<QAction*>()) {
        // The menu entry is found by the language key in its data. Without a language argument
        // nothing is triggered.
        if (!language.isEmpty() && action->isCheckable() && action->data().toString() == language)
            action->trigger();
    }
    Settle();

    // The service's answer, oldest entry first.
    const char* const rows[][4] = {{"1", "Office", "0086", "01089281234"}, {"2", "王芳", "0086", "13800138000"},
                                   {"3", "Bob Smith", "001", "2025550143"}, {"4", "Dr. <Müller>", "0049", "3012345678"},
                                   {"5", "Anna", "0044", "2071234567"}};
    CPhoneBookItemArray items;
    for (const auto& r : rows) {
        StructPhoneBookItem item;
        item.nPhoneIndex = QByteArray(r[0]).toInt();
        // The size of the target array goes along with each text as the limit for the copy.
        platform::ToWide(QString::fromUtf8(r[1]), item.szPhoneName, std::size(item.szPhoneName));
        platform::ToWide(QString::fromUtf8(r[2]), item.szCountryCode, std::size(item.szCountryCode));
        platform::ToWide(QString::fromUtf8(r[3]), item.szPhoneNumber, std::size(item.szPhoneNumber));
        items.Add(item);
    }
    DialMgr* dial = MainFrameProbe(frame).dialMgr();
    // The answer is handed directly to the slot that takes it, in place of a network reply.
    dial->slot_OnGetPhonebook(0, 0, items);
    LeftClick(dial->phoneBookButton());
    Phonebook* book = dial->phoneBook();
    // The table shows the last entry first, so row 2 is Bob Smith, the middle one of five.
    book->tableView()->selectRow(2);
    bool ok = Save(book, out + QStringLiteral("/phonebook%1.png").arg(suffix));
    // The search text is a regular expression: this one leaves Anna and Bob Smith.
    book->searchEdit()->setText(QStringLiteral("^A|Bob"));
    // Save stands to the left of &&, so the picture is taken even when an earlier one failed. The
    // other way round, one failure would skip all the rest.
    ok = Save(book, out + QStringLiteral("/phonebook_search%1.png").arg(suffix)) && ok;
    // With the search empty, the row number used below counts over all five entries again.
    book->searchEdit()->clear();

    LeftClick(book->addButton());
    InfoEditor* add = book->addDialog();
    add->nameEdit()->setText(QStringLiteral("Anne"));
    // Code 0044 with this number is already Anna's entry, so confirming is refused under the new
    // name too, and the dialog stays open for the picture.
    add->countryBox()->setCurrentIndex(add->countryBox()->findData(QStringLiteral("0044")));
    add->numberEdit()->setText(QStringLiteral("2071234567"));
    add->confirmButton()->click();
    ok = Save(add, out + QStringLiteral("/phonebook_add_exists%1.png").arg(suffix)) && ok;
    add->close();

    // Row 1 is "Dr. <Müller>", whose angle brackets must show as text. The row stays selected, so
    // the delete question below names the same entry.
    book->tableView()->selectRow(1);
    book->slot_ShowModifyDlg();
    ok = Save(book->modifyDialog(), out + QStringLiteral("/phonebook_modify%1.png").arg(suffix)) && ok;
    book->modifyDialog()->close();

    LeftClick(book->deleteButton());
    ok = Save(book->openQuestions().first(), out + QStringLiteral("/phonebook_delete_question%1.png").arg(suffix)) && ok;
    return ok ? 0 : 1;
}
