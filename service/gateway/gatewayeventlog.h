// The gateway stand-in's event log: one JSON object a line, flushed at once,
// so a test or a person can follow every message as it happens. Each line
// has "t" (milliseconds since the start), "role" ("server" or "node"),
// "event", and the event's fields. Passwords are never written.
// Owner thread only.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QString>

class GatewayEventLog
{
public:
    // Empty path: standard output. False with a reason when it cannot open.
    bool Open(const QString& path, QString* error);
    void Write(const QString& role, const QString& event, QJsonObject fields = {});

private:
    QFile m_file;
    QElapsedTimer m_clock;
};
