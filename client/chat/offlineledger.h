// What the last answer of offline messages held, kept in the account's own
// database beside the chat history, and which of its messages are already
// recorded there.
//
// The server forgets a batch of offline messages only when the client asks
// for the next one, so a batch recorded just before the client, its
// connection or the server went away comes again at the next sign-in, in
// the same order. Kept in the database and not in the process, the memory
// outlives a restart: the first answer of a sign-in that starts with the
// same messages (chat id, sender, receivers, time and text, place by place)
// has the recorded ones dropped. A message's history row and its mark here
// are committed together, so whatever moment a kill picks, a recorded
// message is marked and a marked one is recorded. Messages alike in every
// field are told apart by their place in the answer, so none of them is
// taken for another.
//
// Works on the account's database connection (the default one); GUI thread.
#pragma once

#include "interfaces/logicrecords.h"

#include <QList>
#include <QString>

#include <functional>

class OfflineLedger
{
public:
    struct Message
    {
        int chatId = 0;
        LOGICGLOBALID sender;
        CLogicGlobalIDArray receivers;
        QString time;
        QString text;

        bool operator==(const Message& o) const
        {
            return chatId == o.chatId && sender == o.sender && receivers == o.receivers && time == o.time
                && text == o.text;
        }
    };
    struct Entry
    {
        Message message;
        bool stored = false;
    };

    // The last answer given to `account`, in place order; empty when there
    // is none or it was another account's.
    static QList<Entry> Load(const QString& account);
    // The message at `place` of the answer being read, not yet recorded;
    // what an earlier answer held from that place on, or for another
    // account, goes.
    static bool Record(const QString& account, int place, const Message& message);
    // Forgets the places from `place` on (0: the whole answer).
    static bool Forget(int place);
    // Runs `save`, which records the message at `place` in the history, and
    // marks the place recorded, in one transaction: both or neither reach
    // the file. What `save` answers, false too when the mark failed.
    static bool StoreAt(int place, const std::function<bool()>& save);

    static constexpr const char* kTable = "offline_last_answer";

private:
    static bool Ensure();
};
