// The contact tree of the chat-records window: friends by group, service
// centres and strangers who wrote. Reports the selected node, and deletes
// one contact's stored history after the user confirmed it.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QTreeWidget>
#include <QVariant>

class ChatContactTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    // Node kinds of signal_PressedCertainNode.
    enum NodeKind { RootNode = 0, GroupNode = 1, ContactNode = 2, StrangersNode = 3 };

    explicit ChatContactTreeWidget(QWidget* parent = nullptr);
    ~ChatContactTreeWidget() override;

    // Reloads the tree that exists; does nothing when there is none.
    static void reloadInstance();
    static ChatContactTreeWidget* instance();
    static void clearInstance();

    void reload();
    void selectRoot();
    void selectContact(int unitId);
    void requestClearHistory();
    // Forgets a clear question still open, so its OK deletes nothing.
    void cancelClearRequest();
    void retranslateUi();

    QTreeWidgetItem* rootItem() const { return m_root; }
    QTreeWidgetItem* groupItem(int key) const;
    QTreeWidgetItem* contactItem(int unitId) const;

signals:
    void signal_PressedCertainNode(int kind, QVariant first = QVariant(), QVariant second = QVariant());
    void signal_ClearChatHistory(QString loginId, QString nickname);

public slots:
    void slot_currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void slot_itemExpanded(QTreeWidgetItem* item);
    void slot_itemCollapsed(QTreeWidgetItem* item);
    void slot_ConfirmClear();

protected:
    void changeEvent(QEvent* event) override;

private:
    QTreeWidgetItem* addGroup(const QString& name, int key);
    void addContact(QTreeWidgetItem* group, const QString& loginId, const QString& nickname, int pictureIndex,
                    int unitId);
    void labelGroup(int key, const QString& name);

    QHash<QTreeWidgetItem*, int> m_groups;
    QHash<QTreeWidgetItem*, int> m_contacts;
    QTreeWidgetItem* m_root = nullptr;
    QString m_serviceCenterText;
    QString m_myFriendsText;
    QString m_strangersText;
    QString m_allGroupsText;
    QString m_questionText;
    QString m_questionEndText;
    // The contact named in the open clear question: its records and no
    // other's go when the user confirms.
    QString m_pendingLoginId;
    QString m_pendingNickname;

    static inline QPointer<ChatContactTreeWidget> s_instance;
};
