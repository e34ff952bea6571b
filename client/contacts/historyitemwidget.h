// Row widget of one call record: the kind icon, "nickname(login id)" and a
// grey line with the start and the duration. Mouse events pass through to
// the list beneath, which selects, opens menus and handles double clicks.
#pragma once

#include "client/shell/recorditem.h"

#include <QWidget>

class QLabel;

class HistoryItemWidget : public QWidget
{
    Q_OBJECT
public:
    explicit HistoryItemWidget(const RecordItem& record, QWidget* parent = nullptr);

    // Copies the record's first participant; a zero-filled record when the
    // record has none.
    void firstParticipant(StructFriendInfo& out) const;
    const RecordItem& record() const { return m_record; }

    // Picture of a record kind (0 incoming, 1 outgoing, 2 missed, 3 chat);
    // empty for any other kind.
    static QString KindIcon(int kind);

    QString nameText() const;
    QString detailText() const;

    void retranslateUi();

protected:
    void changeEvent(QEvent* event) override;

private:
    RecordItem m_record;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_detailLabel = nullptr;
};
