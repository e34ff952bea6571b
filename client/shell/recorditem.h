// One call record, shared by the session manager, the history and the main
// window; copied by value through signals.
#pragma once

#include "interfaces/logicrecords.h"

#include <QDateTime>
#include <QMetaType>
#include <QTime>
#include <QVariant>

class RecordItem
{
public:
    RecordItem();

    // Both integers 0, both lists empty, duration 0:00:00.000; the start
    // time and the spare value stay.
    void clear();

    int m_nKind;          // 0 incoming, 1 outgoing, 2 missed, 3 chat
    int m_nFlag;          // -1 in the session manager's records
    CFriendInfoArray m_participants;
    CFriendInfoArray m_secondParticipants;
    QDateTime m_startTime;
    QTime m_duration;
    QVariant m_extra;
};

Q_DECLARE_METATYPE(RecordItem)
