/*
 * Runs two writers in order on the default connection and undoes both when either fails, provided
 * the transaction was begun here.
 */
#include "client/chat/saveandmark.h"

#include "client/chat/chathistoryhealth.h"

#include <QSqlDatabase>

bool SaveAndMark(const std::function<bool()>& save, const std::function<bool()>& mark)
{
    QSqlDatabase db = QSqlDatabase::database();
    const bool own = db.transaction();
    if (!save()) {
        if (own)
            db.rollback();
        return false;
    }
    const bool marked = mark();
    if (!own)
        return marked;
    // A record without its mark would be recorded again next time.
    if (marked && db.commit())
        return true;
    // The error is read before the rollback, which may replace it.
    if (marked)
        ChatHistoryHealth::NoteError(db.lastError());
    db.rollback();
    return false;
}
