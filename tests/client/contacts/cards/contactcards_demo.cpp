// Renders the add-friend window (an incoming request, an own request that
// needs a verification text, a peer who refuses everyone), a contact card and
// the search window with results into PNGs in the given folder, for a look at
// the real thing under Xvfb.
#include "client/contacts/addfriendwindow.h"
#include "tests/client/contacts/cards/cardstestutil.h"
#include "client/contacts/advancedsearchwidget.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/contacts/contactinfo.h"
#include "client/shell/countrylist.h"
#include "client/shell/pentagon.h"
#include "client/contacts/qmtextedit.h"
#include "platform/wintext.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

namespace {
// Sets up a demo user, fills five add-friend windows, a contact card and a search window with
// sample data, and saves a picture of each. The windows are prepared first; a single-shot timer
// then calls Save on each one from inside the event loop and ends the program. Save renders a
// widget with grab and reports whether the file was written, and those reports together decide the
// exit code. The country list must be handed to the current user before the windows are built, and
// taken back before it goes out of scope.
bool Save(QWidget* w, const QDir& dir, const char* name)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    const bool ok = w->grab().save(path, "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir config;
    // Points the configuration folder at a temporary one before the application object exists, so
    // the run neither reads nor changes the real user's settings.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp"));
    CountryList countries;
    CurrentUserInfo* user = Pentagon::GetCurrentUser();
    // The user is given a pointer to a local object, so it is reset to nullptr before main
    // returns.
    user->SetCountryList(&countries);
    user->SetAccount(QStringLiteral("demo"));
    user->SetUserInfo(MakeUser(1, QStringLiteral("demo"), QStringLiteral("Demo"), 0));
    const QMap<int, QString> groups{{0, QStringLiteral("My Friends")}, {5, QStringLiteral("Colleagues")}};

    // An incoming request, "Reject" chosen so the reason row shows.
    auto* incoming = new AddFriendWindow;
    incoming->SetMsgType(AFM_RECV_REQUEST);
    // The markup in the nickname, and in the message below, lets the picture show how text from a
    // peer is displayed.
    incoming->SetFriendInfo(MakeUser(42, QStringLiteral("zhangsan"), QStringLiteral("张三 <b>Zhang</b>"), 12));
    incoming->SetGroups(groups);
    incoming->SetMessage(QStringLiteral("Hi, we met at the conference <i>yesterday</i>."));
    incoming->ShowWindow(true);

    auto* incomingReject = new AddFriendWindow;
    incomingReject->SetMsgType(AFM_RECV_REQUEST);
    incomingReject->SetFriendInfo(MakeUser(43, QStringLiteral("lisi"), QStringLiteral("李四"), 5));
    incomingReject->SetGroups(groups);
    incomingReject->SetMessage(QString());
    incomingReject->RejectOption()->setChecked(true);
    incomingReject->ShowWindow(true);

    // An own request to a peer who wants a verification text.
    auto* outgoing = new AddFriendWindow;
    outgoing->SetMsgType(AFM_NEED_VERIFY);
    outgoing->SetFriendInfo(MakeUser(44, QStringLiteral("emma"), QStringLiteral("Emma"), 104));
    outgoing->SetGroups(groups);
    // The privacy value selects the form of the window: 1 asks for a verification text, 2 is the
    // peer who refuses everyone, and 0 is the direct case. These three get no ShowWindow call
    // here; grab can also render a widget that is not on screen.
    outgoing->SetPrivacy(1);
    outgoing->VerifyEdit()->setPlainText(QStringLiteral("I am Demo from the office."));

    auto* refused = new AddFriendWindow;
    refused->SetMsgType(AFM_NEED_VERIFY);
    refused->SetFriendInfo(MakeUser(45, QStringLiteral("tom"), QStringLiteral("Tom"), 3));
    refused->SetPrivacy(2);

    auto* direct = new AddFriendWindow;
    direct->SetMsgType(AFM_NEED_VERIFY);
    direct->SetFriendInfo(MakeUser(46, QStringLiteral("wang"), QStringLiteral("Wang Wei"), 7));
    direct->SetGroups(groups);
    direct->SetPrivacy(0);

    // A card of a user who is not a contact, details allowed.
    StructFriendInfo carol = MakeCarol();
    // Replaces the intro from MakeCarol with markup and one very long word, to show how the card
    // copes with text that has no place to break.
    platform::ToWide(QStringLiteral("Likes hiking and <b>tea</b>. A very long word: "
                                    "supercalifragilisticexpialidocioussupercalifragilistic"),
                     carol.szIntro, INTRO_LEN);
    auto* card = new ContactInfo;
    card->SetAddable(true);
    card->SetFriendInfo(carol);
    card->ShowCard();
    card->ShowContactDetails(true);

    // The search window with three results and the criteria open.
    auto* search = new AdvancedSearchWidget;
    search->SetGroups(groups);
    search->ShowWindow();
    search->KeywordEdit()->setText(QStringLiteral("zh"));
    search->slot_AdvancedOptions();
    search->CountryList()->setCurrentIndex(search->CountryList()->findText(QStringLiteral("China")));
    // Needed before OnSearchResult, which ignores answers when no search is running.
    search->slot_StartSearch();
    CFriendInfoArray found;
    found.Add(MakeUser(51, QStringLiteral("zhangsan"), QStringLiteral("张三"), 12));
    found.Add(MakeUser(52, QStringLiteral("zhao"), QStringLiteral("Zhao Lei"), 104));
    // Repeats user 51, so four records end up as three rows.
    found.Add(MakeUser(51, QStringLiteral("zhangsan"), QStringLiteral("张三"), 12));
    found.Add(MakeUser(53, QStringLiteral("zhu"), QStringLiteral("Zhu <i>Yi</i>"), 203));
    search->OnSearchResult(0, 0, found, 3);
    search->slot_SearchDone();
    // Rows are sorted by login: zhangsan, zhao, zhu. Index 1 is therefore zhao, although the order
    // of arrival differs from the order shown.
    search->ResultList()->setCurrentItem(search->ResultList()->topLevelItem(1));

    // The delay gives the event loop time to show and lay out the windows. Capturing by reference
    // works because main stays in exec until the lambda calls exit.
    QTimer::singleShot(400, &app, [&] {
        bool ok = true;
        // The &= operator still calls Save after an earlier failure, so one unwritable file does
        // not keep the others from being tried.
        ok &= Save(incoming, out, "addfriend_request.png");
        ok &= Save(incomingReject, out, "addfriend_reject.png");
        ok &= Save(outgoing, out, "addfriend_verify.png");
        ok &= Save(refused, out, "addfriend_refused.png");
        ok &= Save(direct, out, "addfriend_direct.png");
        ok &= Save(card, out, "contact_card.png");
        ok &= Save(search, out, "advanced_search.png");
        app.exit(ok ? 0 : 1);
    });
    const int rc = app.exec();
    // Widgets have to be destroyed while the QApplication still exists, so these are deleted here,
    // before main's locals are.
    delete search;
    delete card;
    user->SetCountryList(nullptr);
    return rc;
}
