// The portal-links panel: every tile, clicked, opens its address through
// the desktop (captured here), with the user's values percent-encoded, and
// nothing but http(s) is ever opened.
#include "tests/client/settings/urlrecorder.h"

#include "client/settings/weblinkmgr.h"
#include "client/settings/weblinklistwidget.h"
#include "client/shell/application.h"
#include "client/shell/pentagon.h"
#include "client/shell/webpageopener.h"
#include "client/shell/widgets/messagewindow.h"
#include "client/shell/widgets/grouptitleitem.h"
#include "client/shell/widgets/iconlistwidgetitem.h"
#include "client/shell/widgets/noresponseclickedlabel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// The base has a port and no trailing slash. The login address repeats it together with the
// account and password that SetUp stores, so a change to one of these values has to be made in all
// of them.
const char kBase[] = "http://portal.example:8080";
const char kLogin[] = "http://portal.example:8080/OXULogin?account=alice&password=s3cret";

// One row for one tile. The row's index is what ties it to the panel, since captions such as
// "Multi-Call" and "Web Call" occur twice.
struct Expected
{
    const char* caption;
    QString url;
};

// The login address already carries a query, so the id is joined with "&": Id(9) ends in
// "account=alice&password=s3cret&id=9".
QString Id(int id)
{
    return QStringLiteral("%1&id=%2").arg(QLatin1String(kLogin)).arg(id);
}

QString Type(int type)
{
    return QStringLiteral("%1/funcIntroIndex.jsp?type=%2").arg(QLatin1String(kBase)).arg(type);
}

// The current user is shared by the whole process, so what SetUp stores in it has to be cleared
// again or it would leak into later tests.
class WebLinkMgrTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        user()->SetWebBaseUrl(QLatin1String(kBase));
        user()->SetAccount(QStringLiteral("alice"));
        user()->SetPassword(QStringLiteral("s3cret"));
    }
    void TearDown() override
    {
        user()->SetWebBaseUrl(QString());
        user()->SetAccount(QString());
        user()->SetPassword(QString());
    }
    static CurrentUserInfo* user() { return Pentagon::GetCurrentUser(); }
    static QString Caption(IconListWidgetItem* tile) { return tile->CaptionLabel()->text(); }
    // Being a member, the recorder takes over the URL schemes before SetUp runs and gives them
    // back only after TearDown.
    UrlRecorder browser;
};

TEST_F(WebLinkMgrTest, EveryTileOpensItsAddress)
{
    // Rows stand in the order of panel.links(). The ids don't simply count up: Balance, Detail and
    // Replenish use 9, 8 and 7. Two tiles, Call Rate and Func. Rate, share type 2.
    const Expected table[] = {
        {"My OXU", QLatin1String(kLogin)},
        {"Homepage", WebLinkMgr::HomepageAddress()},
        {"Forum", WebLinkMgr::ForumAddress()},
        {"Function", Type(0)},
        {"Preferential", QStringLiteral("%1/pathfinder/").arg(QLatin1String(kBase))},
        {"Multi-Call", Id(1)},
        {"Web Call", Id(2)},
        {"G-Call", Id(3)},
        {"One Code", Id(4)},
        {"Combo", Id(5)},
        {"Business", Id(6)},
        {"Balance", Id(9)},
        {"Detail", Id(8)},
        {"Replenish", Id(7)},
        {"Phone Book", Id(10)},
        {"Bind", Id(11)},
        {"Domain Set", Id(12)},
        {"Site Set", Id(13)},
        {"Profile", Id(14)},
        {"Password", Id(15)},
        {"Centre", Type(3)},
        {"Call Rate", Type(2)},
        {"Func. Rate", Type(2)},
        {"Multi-Call", Type(11)},
        {"Web Call", Type(17)},
        {"G-Call", Type(13)},
        {"One Code", Type(15)},
        {"OXU", Type(19)},
    };
    WebLinkMgr panel;
    panel.resize(250, 500);
    panel.show();
    // These checks are fatal because the loop below indexes the table by tile number. The 28 tiles
    // and 5 group titles together make the 33 rows of the list.
    ASSERT_EQ(panel.links().size(), int(std::size(table)));
    ASSERT_EQ(panel.titles().size(), 5);
    ASSERT_EQ(panel.list()->count(), 33);
    for (int i = 0; i < panel.links().size(); ++i) {
        SCOPED_TRACE(table[i].caption);
        IconListWidgetItem* tile = panel.links().at(i);
        // Clearing before each click makes a count of 1 mean that this click opened exactly one
        // address.
        browser.urls.clear();
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(10, 10));
        ASSERT_EQ(browser.urls.size(), 1);
        // The fully encoded form is compared, so an escape that was lost or added shows up as a
        // difference.
        EXPECT_EQ(browser.urls.at(0).toString(QUrl::FullyEncoded), table[i].url);
    }
    // The panel's own texts, in the language in use.
    Application::setLanguage(QStringLiteral("oxu_EN"));
    // Pending events run before the captions are read, so that updates still waiting in the queue
    // have been applied.
    QCoreApplication::processEvents();
    for (int i = 0; i < panel.links().size(); ++i)
        EXPECT_EQ(Caption(panel.links().at(i)), QLatin1String(table[i].caption)) << i;
}

TEST_F(WebLinkMgrTest, AccountAndPasswordAreEncodedAndComeBackWhole)
{
    // Each value would damage an address built by plain joining. "&", "=" and "#" would split the
    // query or start a fragment, "%3" and "%4" look like QString::arg place markers, and the
    // others bring spaces, a plus sign, non-ASCII text and path characters.
    const QString hostile[] = {
        QStringLiteral("a&b=c#d"), QStringLiteral("100%3 + %4"), QStringLiteral("中文 密码"), QStringLiteral("x?y/z\\"),
    };
    WebLinkMgr panel;
    for (const QString& value : hostile) {
        SCOPED_TRACE(value.toStdString());
        user()->SetAccount(value);
        // The extra "!" makes the password differ from the account, so swapping the two would be
        // noticed.
        user()->SetPassword(value + QStringLiteral("!"));
        browser.urls.clear();
        panel.slot_Balance();
        ASSERT_EQ(browser.urls.size(), 1);
        const QUrl url = browser.urls.at(0);
        EXPECT_EQ(url.host(), QStringLiteral("portal.example"));
        EXPECT_EQ(url.path(), QStringLiteral("/OXULogin"));
        const QUrlQuery query(url);
        // QUrlQuery leaves a literal "+" as a plus sign, so a space encoded as "+" would not come
        // back as the original value.
        EXPECT_EQ(query.queryItemValue(QStringLiteral("account"), QUrl::FullyDecoded), value);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded), value + QStringLiteral("!"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("id")), QStringLiteral("9"));
        // Exactly account, password and id may be present. An unencoded "a&b=c#d" would yield a
        // separate item "b" and push the rest into the fragment.
        EXPECT_EQ(query.queryItems().size(), 3);
        EXPECT_TRUE(url.fragment().isEmpty());
    }
}

TEST_F(WebLinkMgrTest, OnlyWebAddressesAreOpened)
{
    // No base, three schemes other than http(s), and a bare host without a scheme. The recorder
    // also handles file and ftp, so an attempt to open one of those would be counted.
    const char* bases[] = {"", "file:///home/alice", "javascript:alert(1)", "ftp://portal.example", "portal.example"};
    WebLinkMgr panel;
    for (const char* base : bases) {
        SCOPED_TRACE(base);
        user()->SetWebBaseUrl(QLatin1String(base));
        browser.urls.clear();
        // The four slots run before a single check, so one address opened by any of them is enough
        // to fail it.
        panel.slot_MyOXU();
        panel.slot_Preferential();
        panel.slot_HelpCentre();
        panel.slot_Password();
        EXPECT_TRUE(browser.urls.isEmpty());
        // The maker's own pages do not depend on the portal.
        panel.slot_Homepage();
        ASSERT_EQ(browser.urls.size(), 1);
        EXPECT_EQ(browser.urls.at(0).scheme(), QStringLiteral("http"));
    }
    // A base ending in "/" gives no double slash.
    user()->SetWebBaseUrl(QStringLiteral("https://portal.example/"));
    browser.urls.clear();
    panel.slot_FunctionIntro();
    ASSERT_EQ(browser.urls.size(), 1);
    EXPECT_EQ(browser.urls.at(0).toString(), QStringLiteral("https://portal.example/funcIntroIndex.jsp?type=0"));
}

// Where the service has named no web site, every portal tile tells the user
// so in the message box rather than doing nothing; the maker's own pages
// still open.
TEST_F(WebLinkMgrTest, WithoutAWebSiteEveryPortalLinkSaysSo)
{
    user()->SetWebBaseUrl(QString());
    WebLinkMgr panel;
    panel.resize(250, 500);
    panel.show();
    // The message box is a single shared instance. It is hidden before each click because a box
    // left over from the previous tile would otherwise count as this tile's answer.
    MessageWindow* box = MessageWindow::Instance();
    ASSERT_EQ(panel.links().size(), 28);
    for (int i = 0; i < panel.links().size(); ++i) {
        SCOPED_TRACE(i);
        box->hide();
        browser.urls.clear();
        QTest::mouseClick(panel.links().at(i), Qt::LeftButton, {}, QPoint(10, 10));
        // Indexes 1 and 2 are Homepage and Forum in the table of EveryTileOpensItsAddress.
        // Reordering the tiles means changing these numbers too.
        const bool makersPage = i == 1 || i == 2;
        EXPECT_EQ(browser.urls.size(), makersPage ? 1 : 0);
        EXPECT_EQ(box->isVisible(), !makersPage);
        if (!makersPage) {
            EXPECT_EQ(box->Text(), WebPageOpener::NoAddressText());
        }
    }
    // The instance outlives the panel, so it is hidden here to keep it from showing in a later
    // test.
    box->hide();
}

TEST_F(WebLinkMgrTest, TitlesAndCaptionsFollowTheLanguage)
{
    // The panel is built before the language changes, so the test covers the retranslation of
    // existing widgets and not just their first texts.
    WebLinkMgr panel;
    Application::setLanguage(QStringLiteral("oxu_ZH"));
    QCoreApplication::processEvents();
    const QString chinese = panel.titles().at(1)->TitleLabel()->text();
    Application::setLanguage(QStringLiteral("oxu_EN"));
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.titles().at(1)->TitleLabel()->text(), QStringLiteral("Product"));
    // The Chinese title is only required to exist and to differ from the English one, which leaves
    // its wording free to change.
    EXPECT_NE(chinese, QStringLiteral("Product"));
    EXPECT_FALSE(chinese.isEmpty());
}

TEST_F(WebLinkMgrTest, EveryCaptionFitsItsTile)
{
    WebLinkMgr panel;
    panel.resize(250, 500);
    panel.show();
    for (const char* language : {"oxu_EN", "oxu_ZH", "oxu_TR"}) {
        SCOPED_TRACE(language);
        Application::setLanguage(QLatin1String(language));
        QCoreApplication::processEvents();
        // A null receiver delivers the waiting layout requests of all widgets, so the widths below
        // are measured after the new captions have been laid out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (IconListWidgetItem* tile : panel.links()) {
            const QLabel* caption = tile->CaptionLabel();
            // Words are measured one at a time because a caption may break at its spaces, while a
            // single word wider than the tile has nowhere to break.
            for (const QString& word : caption->text().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                EXPECT_LE(caption->fontMetrics().horizontalAdvance(word), tile->width())
                    << word.toStdString() << " in " << tile->width();
            }
        }
        // Still three tiles a row in the narrow main window.
        EXPECT_LE(3 * panel.links().first()->width(), panel.list()->viewport()->width() - 2);
    }
    // The language applies to the whole process, so English is put back after the last pass has
    // left it at Turkish.
    Application::setLanguage(QStringLiteral("oxu_EN"));
}

} // namespace
