// The messages of others this account has recorded, known by what makes a
// message one message: its sender, number, sending time and text. Kept in
// the account's own database beside the chat history, each written in the
// same transaction as the message's history row, so a message is known here
// exactly when it is recorded, in this process or the next. A copy of a
// known message, live (a resend whose sender missed the answer) or left
// with the server (its sender's sign-in ended before the answer came), is
// then dropped: each is recorded and shown once. Messages without a sending
// time (from an earlier release) are not known here.
//
// Bounded: MaxPerSender rows a sender, the latest; past MaxRows in all the
// oldest of whoever holds the most give way. A note that gives way is kept
// among the past notes (a table of its own), since a copy left with the
// server comes at the next sign-in however many messages came in between:
// those are bounded by MaxPastRows alone, past which the oldest of whoever
// holds the most of them go. In both, the senders SetKeptLonger names (the
// user's friends, as the chat manager says when it gives way) give way only
// when nobody else holds any: however many strangers write, one at a time
// or each once, they push out their own notes, never a friend's. A sender
// is kept longer exactly while that answers yes for him (a friend removed
// is a stranger at the next give-way). The counts this takes are kept (read once a
// database, again after a transaction took a note back), so noting a
// message is an insert and a few lookups by index.
//
// When the table cannot take a note (the disk is full, the file read-only),
// what was received is kept in memory instead, for as long as the process
// runs, so that a copy is still known while the same database is in use; a
// note that cannot be written never costs the message's history row. Each
// of the two tables is looked at once a database (again after a failed
// write): one that cannot take a note for a reason that is not the disk or
// the file (another build's columns, a constraint or trigger that refuses
// rows, a view or index of its name) is kept aside under its aside name, in
// place of whatever held that name, and made anew. Each note is read back
// once written: a table that drops, changes or refuses a sender's note of
// its own doing (a trigger that let the look's probe by) is kept aside the
// same way at once, and the note goes into the new one.
//
// Works on the account's database connection (the default one); GUI thread.
#pragma once

#include "interfaces/logicrecords.h"

#include <QString>

#include <functional>

class ReceivedChatLedger
{
public:
    struct Identity
    {
        LOGICGLOBALID sender;
        int number = 0;
        QString sentTime;
        QString text;

        // Without a sending time a message cannot be told from another.
        bool isKnowable() const { return !sentTime.isEmpty(); }
        bool operator==(const Identity& o) const
        {
            return sender == o.sender && number == o.number && sentTime == o.sentTime && text == o.text;
        }
    };

    static constexpr int MaxPerSender = 200;
    static constexpr int MaxRows = 20000;
    static constexpr const char* kTable = "received_chat";
    static constexpr const char* kAsideTable = "received_chat_unreadable";
    static constexpr int MaxPastRows = 50000;
    static constexpr const char* kPastTable = "received_chat_past";
    static constexpr const char* kPastAsideTable = "received_chat_past_unreadable";

    // Recorded already.
    static bool Has(const Identity& id);
    // Runs `save`, which records the message in the history, and notes it,
    // in one transaction: both or neither reach the file (inside a
    // transaction someone else opened, both go with that one). What `save`
    // answers, false too when the note failed.
    static bool StoreWith(const Identity& id, const std::function<bool()>& save);
    // Who gives way last (none when empty), asked each time a note must go.
    static void SetKeptLonger(std::function<bool(const LOGICGLOBALID& sender)> keptLonger);

private:
    static bool Ensure();
    static bool Note(const Identity& id);
};
