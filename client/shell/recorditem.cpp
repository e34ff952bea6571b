/*
 * Gives a call record the same zero kind, flag and duration when built and when cleared.
 */
#include "client/shell/recorditem.h"

RecordItem::RecordItem()
    : m_nKind(0)
    , m_nFlag(0)
    , m_duration(0, 0, 0, 0)
{
}

void RecordItem::clear()
{
    m_nKind = 0;
    m_nFlag = 0;
    m_participants.RemoveAll();
    m_secondParticipants.RemoveAll();
    m_duration = QTime(0, 0, 0, 0);
}
