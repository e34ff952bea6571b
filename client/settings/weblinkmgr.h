// The portal-links panel of the main window: the service's web portal as a
// grid of icon tiles in five titled groups. A click opens the page in the
// user's browser; most pages go through the portal's login entry with the
// signed-in user's account and password, so that the user arrives signed
// in. Every value taken from the user is percent-encoded, and only http and
// https addresses are ever opened. GUI thread; owned by the main window.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class GroupTitleItem;
class IconListWidgetItem;
class QListWidgetItem;
class WebLinkListWidget;

class WebLinkMgr : public QWidget
{
    Q_OBJECT
public:
    // How a link's address is made from the portal's base address.
    enum class Form {
        Portal,    // base/OXULogin?account=..&password=..
        PortalId,  // the same with &id=<number>
        Intro,     // base/funcIntroIndex.jsp?type=<number>
        Offers,    // base/pathfinder/
        Homepage,  // the maker's home page
        Forum,     // the maker's forum
    };
    struct Link
    {
        const char* caption;
        const char* icon;
        Form form;
        int number;
    };
    struct Group
    {
        const char* title;
        QList<Link> links;
    };
    // The five groups with their links, in display order.
    static const QList<Group>& Groups();
    static QString HomepageAddress();
    static QString ForumAddress();
    // The address of `link`; empty when the base address is not an http(s)
    // one (the service has not named its portal yet).
    static QString Address(const Link& link, const QString& webBase, const QString& account, const QString& password);

    explicit WebLinkMgr(QWidget* parent = nullptr);

    WebLinkListWidget* list() const { return m_list; }
    const QList<GroupTitleItem*>& titles() const { return m_titles; }
    const QList<IconListWidgetItem*>& links() const { return m_links; }

public slots:
    void slot_MyOXU();
    void slot_Homepage();
    void slot_Forum();
    void slot_FunctionIntro();
    void slot_Preferential();
    void slot_MultiCall();
    void slot_WebCall();
    void slot_GlobalCall();
    void slot_OneCode();
    void slot_ComboOrder();
    void slot_BusinessOrder();
    void slot_Balance();
    void slot_Detail();
    void slot_Replenish();
    void slot_Phonebook();
    void slot_BindNumber();
    void slot_CustomDomain();
    void slot_CustomWeb();
    void slot_Profile();
    void slot_Password();
    void slot_HelpCentre();
    void slot_CallRate();
    void slot_FunctionRate();
    void slot_MultiCallHelp();
    void slot_WebCallHelp();
    void slot_GlobalCallHelp();
    void slot_OneCodeHelp();
    void slot_OXUHelp();

protected:
    void changeEvent(QEvent* event) override;

private:
    GroupTitleItem* AddGroupTitle();
    IconListWidgetItem* AddLink();
    void Retranslate();
    // Opens the link of the given place in display order (0..27).
    void OpenLink(int place);

    WebLinkListWidget* m_list = nullptr;
    QList<GroupTitleItem*> m_titles;
    QList<IconListWidgetItem*> m_links;
    QList<QListWidgetItem*> m_linkItems;
    // A link tile's least size, and the room kept beside its caption.
    static constexpr int kTileWidth = 64;
    static constexpr int kTileHeight = 64;
    static constexpr int kCaptionMargin = 4;
};
