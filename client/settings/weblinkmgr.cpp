/*
 * Shows a panel of link tiles in titled groups and opens the web page behind the tile that is
 * clicked. The table in Groups drives all of it: the constructor makes the titles and tiles from
 * it, Retranslate gives them their texts, and OpenLink finds a link by counting through it. A
 * click goes from the tile's signal to a slot with a fixed number, then through OpenLink and
 * Address to WebPageOpener. The table, the handler array and the slot numbers must therefore keep
 * the same order.
 */
#include "client/settings/weblinkmgr.h"

#include "client/settings/weblinklistwidget.h"
#include "client/shell/pentagon.h"
#include "client/shell/webpageopener.h"
#include "client/shell/widgets/grouptitleitem.h"
#include "client/shell/widgets/iconlistwidgetitem.h"
#include "client/shell/widgets/noresponseclickedlabel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QListWidgetItem>
#include <QUrl>
#include <QVBoxLayout>

namespace {

using Form = WebLinkMgr::Form;

const char kIconFolder[] = ":/MainFrame/Resources/weblink/";
// The maker's own pages, outside the portal (set when the client is built).
const char kHomepage[] = OXU_HOMEPAGE_URL;
const char kForum[] = OXU_FORUM_URL;

// Keeps a value from breaking the query apart: "a&b" becomes "a%26b" and stays one parameter. The
// encoded result is plain ASCII, so the Latin-1 conversion loses nothing.
QString Encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

const QList<WebLinkMgr::Group>& WebLinkMgr::Groups()
{
    // Built at the first call and shared from then on. The texts are only marked for translation
    // here and are looked up in Retranslate, so one table serves every language. The number is
    // sent as the id for PortalId and as the type for Intro, where 0 counts too: "Function" asks
    // for type=0. The other forms ignore it. The groups hold 5, 4, 5, 6 and 8 links, 28 in all.
    static const QList<Group> groups = {
        {QT_TRANSLATE_NOOP("WebLinkMgr", "OXU"),
         {
             {QT_TRANSLATE_NOOP("WebLinkMgr", "My OXU"), "MyOXU.png", Form::Portal, 0},
             {QT_TRANSLATE_NOOP("WebLinkMgr", "Homepage"), "Homepage.png", Form::Homepage, 0},
             {QT_TRANSLATE_NOOP("WebLinkMgr", "Forum"), "Forum.png", Form::Forum, 0},
             {QT_TRANSLATE_NOOP("WebLinkMgr", "Function"), "FuncIntro.png", Form::Intro, 0},
             {QT_TRANSLATE_NOOP("WebLinkMgr", "Preferential"), "Preferential.png", Form::Offers, 0},
         }},
        {QT_TRANSLATE_NOOP("WebLinkMgr", "Product"),
         {
             {QT_TRANSLATE_NOOP("WebLinkMgr", "Multi-Call"), "MultiCall.png", Form::PortalId, 1},
             {QT_TRANSLATE_NOOP("WebLinkMgr", "Web Call"), "WebCall.png", Form::PortalId, 2},
             {QT_TRANSLATE_NOOP("WebLinkMgr", "G-Call"), "GlobalCall.png", Form::PortalId, 3},
             {QT_TRANSLATE_NOOP("WebLinkMgr", "One Code"), "OneCode.png", Form::PortalId, 4},
         }},
        {QT_TRANSLATE_NOOP("WebLinkMgr", "Account"),
         {
             {QT_TRANSLATE_NOOP("WebLinkMgr", "Combo"), "Combo.png", Form::PortalId, 5},
             {QT_TRANSLATE_NOOP("WebLinkMgr", "Business"), "Business.png", Form::PortalId, 6},
             {QT_TRANSLATE_NOOP("WebLinkMgr", "Balance"), "Balance.png", Form::PortalId, 9},
             {QT_TRANSLATE_NOOP("WebLinkMgr", "Detail"), "Detail.png", Form::PortalId, 8},
             {QT_TRANSLATE_NOOP("WebLinkMgr", "Replenish"), "Replenish.png", Form::PortalId, 7},
         }},
        {QT_TRANSLATE_NOOP("WebLinkMgr", "Settings"),
         {
             {QT_TRANSLATE_NOOP("WebLinkMgr", "Phone Book"), "Phonebook_48x48.png", Form::PortalId, 10},
             {QT_TRANSLATE_NOOP("WebLinkMgr", "Bind"), "BindNumber.png", Form::PortalId, 11},
             {QT_TRANSLATE_NOOP("WebLinkMgr", "Domain Set"), "CustomDomainName.png", Form::PortalId, 12},
             {QT_TRANSLATE_NOOP("WebLinkMgr", "Site Set"), "CustomWeb.png", Form::PortalId, 13},
             {QT_TRANSLATE_NOOP("WebLinkMgr", "Profile"), "Profile_48x48.png", Form::PortalId, 14},
             {QT_TRANSLATE_NOOP("WebLinkMgr", "Password"), "Password_48x48.png", Form::PortalId, 15},
         }},
        {QT_TRANSLATE_NOOP("WebLinkMgr", "Help"),
         {
             {QT_TRANSLATE_NOOP("WebLinkMgr", "Centre"), "HelpCentre.png", Form::Intro, 3},
             {QT_TRANSLATE_NOOP("WebLinkMgr", "Call Rate"), "CallRate.png", Form::Intro, 2},
             {QT_TRANSLATE_NOOP("WebLinkMgr", "Func. Rate"), "FunctionRate.png", Form::Intro, 2},
             {QT_TRANSLATE_NOOP("WebLinkMgr", "Multi-Call"), "MultiCallHelp.png", Form::Intro, 11},
             {QT_TRANSLATE_NOOP("WebLinkMgr", "Web Call"), "WebCallHelp.png", Form::Intro, 17},
             {QT_TRANSLATE_NOOP("WebLinkMgr", "G-Call"), "GlobalCallHelp.png", Form::Intro, 13},
             {QT_TRANSLATE_NOOP("WebLinkMgr", "One Code"), "OneCodeHelp.png", Form::Intro, 15},
             {QT_TRANSLATE_NOOP("WebLinkMgr", "OXU"), "OXUHelp.png", Form::Intro, 19},
         }},
    };
    return groups;
}

QString WebLinkMgr::HomepageAddress()
{
    return QString::fromLatin1(kHomepage);
}

QString WebLinkMgr::ForumAddress()
{
    return QString::fromLatin1(kForum);
}

QString WebLinkMgr::Address(const Link& link, const QString& webBase, const QString& account, const QString& password)
{
    // The two fixed pages are answered before the base is checked, so they open even when there is
    // no usable web base.
    if (link.form == Form::Homepage)
        return HomepageAddress();
    if (link.form == Form::Forum)
        return ForumAddress();
    // An unusable base gives an empty address, which OpenLink still passes on so that the user
    // gets an answer.
    if (!WebPageOpener::IsWebAddress(QUrl(webBase, QUrl::StrictMode)))
        return {};
    QString base = webBase;
    // Removes every trailing slash, since each path below brings its own: a base ending in "//"
    // loses both.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // One substitution pass: an account or password holding "%3" stays
    // what it is.
    switch (link.form) {
    case Form::Portal:
        // Encoding itself can produce text that looks like a marker. The account "a/b" becomes
        // "a%2Fb", and with chained arg() calls its "%2" would be replaced by the password.
        return QStringLiteral("%1/OXULogin?account=%2&password=%3").arg(base, Encoded(account), Encoded(password));
    case Form::PortalId:
        // The "Balance" link has number 9, so its address ends in "&id=9".
        return QStringLiteral("%1/OXULogin?account=%2&password=%3&id=%4")
            .arg(base, Encoded(account), Encoded(password), QString::number(link.number));
    case Form::Intro:
        // These pages get neither account nor password: "Centre", with number 3, asks just for
        // type=3.
        return QStringLiteral("%1/funcIntroIndex.jsp?type=%2").arg(base, QString::number(link.number));
    case Form::Offers:
        return QStringLiteral("%1/pathfinder/").arg(base);
    // Homepage and Forum have already returned above, so no form in the table ends here.
    default:
        return {};
    }
}

WebLinkMgr::WebLinkMgr(QWidget* parent)
    : QWidget(parent)
{
    m_list = new WebLinkListWidget(this);
    m_list->setObjectName(QStringLiteral("webLinkList"));
    for (const Group& group : Groups()) {
        // Titles and tiles are appended in table order, so a position in m_links is also the place
        // that OpenLink counts to.
        m_titles << AddGroupTitle();
        for (const Link& link : group.links) {
            IconListWidgetItem* tile = AddLink();
            // The icon is set once, as it does not depend on the language; the caption waits for
            // Retranslate.
            tile->SetPixmap(QLatin1String(kIconFolder) + QLatin1String(link.icon));
            m_links << tile;
        }
    }
    using Slot = void (WebLinkMgr::*)();
    // Matched to the tiles by position, and each slot passes that same position to OpenLink.
    // slot_Phonebook stands at 14 because the groups before it hold 5 + 4 + 5 links.
    static const Slot handlers[] = {
        &WebLinkMgr::slot_MyOXU,         &WebLinkMgr::slot_Homepage,      &WebLinkMgr::slot_Forum,
        &WebLinkMgr::slot_FunctionIntro, &WebLinkMgr::slot_Preferential,  &WebLinkMgr::slot_MultiCall,
        &WebLinkMgr::slot_WebCall,       &WebLinkMgr::slot_GlobalCall,    &WebLinkMgr::slot_OneCode,
        &WebLinkMgr::slot_ComboOrder,    &WebLinkMgr::slot_BusinessOrder, &WebLinkMgr::slot_Balance,
        &WebLinkMgr::slot_Detail,        &WebLinkMgr::slot_Replenish,     &WebLinkMgr::slot_Phonebook,
        &WebLinkMgr::slot_BindNumber,    &WebLinkMgr::slot_CustomDomain,  &WebLinkMgr::slot_CustomWeb,
        &WebLinkMgr::slot_Profile,       &WebLinkMgr::slot_Password,      &WebLinkMgr::slot_HelpCentre,
        &WebLinkMgr::slot_CallRate,      &WebLinkMgr::slot_FunctionRate,  &WebLinkMgr::slot_MultiCallHelp,
        &WebLinkMgr::slot_WebCallHelp,   &WebLinkMgr::slot_GlobalCallHelp, &WebLinkMgr::slot_OneCodeHelp,
        &WebLinkMgr::slot_OXUHelp,
    };
    // Checks the length of this array only. It does not compare it with the table, so a new link
    // needs a handler here and a new count.
    static_assert(std::size(handlers) == 28);
    // Stops at the shorter of the two lists; a tile beyond the handlers would be shown but do
    // nothing when clicked.
    for (int i = 0; i < m_links.size() && i < int(std::size(handlers)); ++i)
        connect(m_links.at(i), &IconListWidgetItem::signal_clicked, this, handlers[i]);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    // The texts are set now as well: without a translation for the chosen
    // language no language change would ever arrive to set them.
    Retranslate();
}

GroupTitleItem* WebLinkMgr::AddGroupTitle()
{
    auto* item = new QListWidgetItem(m_list);
    // Far wider than the panel is expected to be, so that in the wrapping list a title fills a row
    // of its own and the tiles start on the next one.
    item->setSizeHint(QSize(2000, 25));
    // Without the selectable flag a title cannot be highlighted like a link.
    item->setFlags(Qt::ItemIsEnabled);
    // Made without a parent because setItemWidget hands the widget over to the list.
    auto* title = new GroupTitleItem;
    m_list->setItemWidget(item, title);
    return title;
}

IconListWidgetItem* WebLinkMgr::AddLink()
{
    auto* item = new QListWidgetItem(m_list);
    item->setSizeHint(QSize(kTileWidth, kTileHeight));
    // Kept beside the tiles because the size belongs to the list item, not to the widget on it,
    // and Retranslate has to change it.
    m_linkItems << item;
    auto* tile = new IconListWidgetItem(QString(), QString());
    m_list->setItemWidget(item, tile);
    return tile;
}

void WebLinkMgr::Retranslate()
{
    // The two counters run through the titles and tiles in the order in which the constructor made
    // them. The bounds checks leave out any table entry that has no widget.
    int title = 0;
    int link = 0;
    for (const Group& group : Groups()) {
        if (title < m_titles.size())
            m_titles.at(title++)->SetTitle(tr(group.title));
        for (const Link& entry : group.links) {
            if (link < m_links.size())
                m_links.at(link++)->SetText(tr(entry.caption));
        }
    }
    // Every tile as wide as the widest word of any caption needs, so that
    // no caption is cut ("Preferential"); captions of several words wrap.
    int width = kTileWidth;
    // Measured after the new captions are set, because the widths come from the labels' text. The
    // search starts again from kTileWidth on each call, so the tiles can also shrink after a
    // language change. If the widest words take 40 and 75 pixels, the result is 75 plus
    // kCaptionMargin, unless kTileWidth is larger.
    for (const IconListWidgetItem* tile : std::as_const(m_links)) {
        const QFontMetrics metrics = tile->CaptionLabel()->fontMetrics();
        const QString caption = tile->CaptionLabel()->text();
        for (const QString& word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            width = qMax(width, metrics.horizontalAdvance(word) + kCaptionMargin);
    }
    // Group titles are not in this list, so they keep their full-row width.
    for (QListWidgetItem* item : std::as_const(m_linkItems))
        item->setSizeHint(QSize(width, kTileHeight));
}

void WebLinkMgr::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    // The base class gets every event, the language change included.
    QWidget::changeEvent(event);
}

void WebLinkMgr::OpenLink(int place)
{
    int index = 0;
    for (const Group& group : Groups()) {
        for (const Link& link : group.links) {
            // The counter goes up for each link whether it matches or not, and it runs on across
            // groups. For place 6 it passes the five links of the first group and one of the
            // second, and stops at "Web Call". A place outside the table matches nothing, and
            // nothing opens.
            if (index++ != place)
                continue;
            // Read at the click and not when the panel is built, so the address carries the
            // account and web base of that moment.
            CurrentUserInfo* user = Pentagon::GetCurrentUser();
            const QUrl url(Address(link, user->GetWebBaseUrl(), user->GetAccount(), user->GetPassword()),
                           QUrl::StrictMode);
            // Nothing but a web page is handed to the desktop; without the
            // service's web site the user is told so.
            WebPageOpener::Open(url);
            return;
        }
    }
}

// The numbers count through all groups, which begin at 0, 5, 9, 14 and 20. A link inserted in the
// table shifts the number of each one after it, here and in the handler array.
void WebLinkMgr::slot_MyOXU() { OpenLink(0); }
void WebLinkMgr::slot_Homepage() { OpenLink(1); }
void WebLinkMgr::slot_Forum() { OpenLink(2); }
void WebLinkMgr::slot_FunctionIntro() { OpenLink(3); }
void WebLinkMgr::slot_Preferential() { OpenLink(4); }
void WebLinkMgr::slot_MultiCall() { OpenLink(5); }
void WebLinkMgr::slot_WebCall() { OpenLink(6); }
void WebLinkMgr::slot_GlobalCall() { OpenLink(7); }
void WebLinkMgr::slot_OneCode() { OpenLink(8); }
void WebLinkMgr::slot_ComboOrder() { OpenLink(9); }
void WebLinkMgr::slot_BusinessOrder() { OpenLink(10); }
void WebLinkMgr::slot_Balance() { OpenLink(11); }
void WebLinkMgr::slot_Detail() { OpenLink(12); }
void WebLinkMgr::slot_Replenish() { OpenLink(13); }
void WebLinkMgr::slot_Phonebook() { OpenLink(14); }
void WebLinkMgr::slot_BindNumber() { OpenLink(15); }
void WebLinkMgr::slot_CustomDomain() { OpenLink(16); }
void WebLinkMgr::slot_CustomWeb() { OpenLink(17); }
void WebLinkMgr::slot_Profile() { OpenLink(18); }
void WebLinkMgr::slot_Password() { OpenLink(19); }
// The eight help links take 20 to 27, the last places in the table.
void WebLinkMgr::slot_HelpCentre() { OpenLink(20); }
void WebLinkMgr::slot_CallRate() { OpenLink(21); }
void WebLinkMgr::slot_FunctionRate() { OpenLink(22); }
void WebLinkMgr::slot_MultiCallHelp() { OpenLink(23); }
void WebLinkMgr::slot_WebCallHelp() { OpenLink(24); }
void WebLinkMgr::slot_GlobalCallHelp() { OpenLink(25); }
void WebLinkMgr::slot_OneCodeHelp() { OpenLink(26); }
void WebLinkMgr::slot_OXUHelp() { OpenLink(27); }
