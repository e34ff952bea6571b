// The settings window: a navigation list of six pages (General, Network,
// Audio, VoIP, Hotkeys, E-Box) beside the stack of the pages. Every showPage
// reloads the pages from the settings store; while the window is open the
// pages only mark which values changed (the flags of GlobalSettings, kept for
// the life of the process); Save writes every marked value in one pass, keeps
// the auto-start entry in step, announces a new display mode and a new
// read-message hot key, and closes.
// Closing hides the window and reports it; the main window then deletes it.
// GUI thread; top-level, owned by the main window.
#pragma once

#include "client/shell/widgets/picturebkwndmodel.h"

#include <QHash>
#include <QVariant>

#include <functional>

class CommonButton;
class NavigationTreeWidget;
class PageAudio;
class PageEBox;
class PageGeneral;
class PageHotkeys;
class PageNetwork;
class PageVoIP;
class QLabel;
class QStackedWidget;
class QTreeWidgetItem;

class SettingsWnd : public PictureBkWndModel
{
    Q_OBJECT
public:
    // Page numbers of showPage (not the order of the list).
    enum Page { General = 0, Network = 1, Audio = 2, EBox = 3, VoIP = 4, Hotkeys = 5 };
    static constexpr int kPageCount = 6;

    explicit SettingsWnd(QWidget* parent = nullptr);

    // Reloads every page, makes the entry of `page` current (another number
    // leaves the current one), shows Audio, VoIP and Hotkeys only to a
    // signed-in user (E-Box never), centres and shows the window.
    void showPage(int page);
    // The page number of the current entry.
    int currentPage() const;
    bool signedInPagesShown() const { return m_signedInShown; }

    // The client program that the auto-start entry starts.
    static QString ClientProgram();

    PageGeneral* pageGeneral() const { return m_pageGeneral; }
    PageNetwork* pageNetwork() const { return m_pageNetwork; }
    PageAudio* pageAudio() const { return m_pageAudio; }
    PageEBox* pageEBox() const { return m_pageEBox; }
    PageVoIP* pageVoIP() const { return m_pageVoIP; }
    PageHotkeys* pageHotkeys() const { return m_pageHotkeys; }
    // Plays the pages' prompts.
    void setSoundPlayer(std::function<void(const QString&)> player);
    NavigationTreeWidget* navigationTree() const { return m_tree; }
    QTreeWidgetItem* entry(int page) const;
    QString descriptionText() const;
    CommonButton* saveButton() const { return m_saveBtn; }
    CommonButton* cancelButton() const { return m_cancelBtn; }

    void retranslateUi() override;

signals:
    void signal_ChangeDisplayMode(int mode);
    void signal_ChangeReadMsgHotkey(int modifiers, int key);
    void signal_SettingsWidgetClose();

public slots:
    void slot_Logout();

private slots:
    void slot_ChangePage(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void slot_SaveBtnClicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void updateDescription(QTreeWidgetItem* item);
    QTreeWidgetItem* AddEntry(const QString& icon);

    PageGeneral* m_pageGeneral = nullptr;
    PageNetwork* m_pageNetwork = nullptr;
    PageAudio* m_pageAudio = nullptr;
    PageEBox* m_pageEBox = nullptr;
    PageVoIP* m_pageVoIP = nullptr;
    PageHotkeys* m_pageHotkeys = nullptr;

    QTreeWidgetItem* m_itemGeneral = nullptr;
    QTreeWidgetItem* m_itemNetwork = nullptr;
    QTreeWidgetItem* m_itemAudio = nullptr;
    QTreeWidgetItem* m_itemEBox = nullptr;
    QTreeWidgetItem* m_itemVoIP = nullptr;
    QTreeWidgetItem* m_itemHotkeys = nullptr;

    NavigationTreeWidget* m_tree = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_descLabel = nullptr;
    QLabel* m_iconLabel = nullptr;
    CommonButton* m_saveBtn = nullptr;
    CommonButton* m_cancelBtn = nullptr;

    QString m_descGeneral;
    QString m_descNetwork;
    QString m_descEBox;
    QString m_descAudio;
    QString m_descVoIP;

    // The value each change index saves, from the page that shows it.
    // Indexes without an entry are not written.
    QHash<int, std::function<QVariant()>> m_values;
    bool m_signedInShown = false;
};
