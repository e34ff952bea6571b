// Moves chat records kept in the older per-contact XML files ("<login id>.xml"
// with root "ChatRecord") into the chat history table. Everything happens in
// one transaction: on any failure nothing changes in the table and no file is
// deleted; only files whose messages were committed are deleted.
#pragma once

#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>

class ChatRecordImporter
{
public:
    struct Message
    {
        QString date;
        QString time;
        QString senderName;
        QString receiverName;
        QString font;
        QString color;
        QString text;
        QString senderPicture;
        QString receiverPicture;
    };

    // Imports every record file of the folder into the open default
    // database. Returns the number of messages imported, or -1 when the
    // import failed and was rolled back.
    static int Import(const QString& accountFolder);

    // Reads "From", "To" and "Text" of one "Msg" element into the message
    // (the caller sets date and time).
    static void ReadMessage(const QDomElement& msg, Message& out);
    // The message part of a "Text" element's text: after the last "&".
    static QString MessageText(const QString& text);
};
