// Row widget of one contact group: an arrow picture and "name (online/total)".
// It keeps each member's presence, keyed by unit id, to count who is online.
#pragma once

#include "interfaces/logicrecords.h"

#include <QHash>
#include <QWidget>

class QEnterEvent;
class QLabel;

class ContactListTopLevelItem : public QWidget
{
public:
    explicit ContactListTopLevelItem(const QString& name, QWidget* parent = nullptr);
    ~ContactListTopLevelItem() override;

    // A new member counts as offline until its first state change.
    void AddMember(const LOGICGLOBALID& id);
    // Unknown unit ids are ignored, so the counts cannot drift.
    void RemoveMember(const LOGICGLOBALID& id);
    void SetMemberState(const LOGICGLOBALID& id, int state);
    // 0 for a unit id that is not a member.
    int GetMemberState(const LOGICGLOBALID& id) const;
    void SetName(const QString& name);
    QString GetName() const { return m_name; }
    void SetArrowPixmap(const QString& path);
    QString ArrowPixmap() const { return m_arrowPath; }
    int GetTotalCount() const { return m_total; }
    int GetOnlineCount() const { return m_online; }
    QString Text() const;
    bool IsHovered() const { return m_hovered; }

    void RefreshText();
    void retranslateUi();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QLabel* m_arrowLabel = nullptr;
    QLabel* m_textLabel = nullptr;
    QString m_name;
    QString m_arrowPath;
    int m_total = 0;
    int m_online = 0;
    bool m_hovered = false;
    bool m_pressed = false;
    QHash<int, int> m_memberStates;
};
