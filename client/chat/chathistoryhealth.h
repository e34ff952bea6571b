// Whether the chat history can be written, as far as the last write told,
// and the one notice the user gets when it cannot: once each time it stops
// being written in a sign-in (not again while its notice is open), naming
// why (the disk is full, the file is read-only, ...), in the language in
// use. Messages are shown all the same; only their records are missing.
// The notice is a StoreNotice. GUI thread.
#pragma once

#include <QCoreApplication>
#include <QSqlError>
#include <QString>

class MessageWindow;

class ChatHistoryHealth
{
    Q_DECLARE_TR_FUNCTIONS(ChatHistoryHealth)

public:
    // A write of the history (a record, or its mark) failed with `error`.
    static void NoteError(const QSqlError& error);
    // A record could not be written: the user is told, unless told already
    // since the history was last written in this sign-in.
    static void RecordFailed();
    // A record was written: a failure after it is told again.
    static void RecordWritten();
    // A new sign-in: the next failure is told again.
    static void Forget();

    // Why the last write failed, in the user's words.
    static QString Reason();
    static QString NoticeText();
    // The box (created on first use), and how often this process told.
    static MessageWindow* Box();
    static int TimesTold();
};
