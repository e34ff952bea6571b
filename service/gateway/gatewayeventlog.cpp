/*
 * Appends events as compact JSON lines to a file or to standard output. Open must run before
 * Write, as it starts the clock that stamps each line and opens the one file object all lines go
 * through.
 */
#include "service/gateway/gatewayeventlog.h"

#include "platform/owneronly.h"

#include <QJsonDocument>

#include <cstdio>

bool GatewayEventLog::Open(const QString& path, QString* error)
{
    m_clock.start();
    // The log names cards and numbers called: owner-only.
    if (!path.isEmpty() && !platform::OwnerOnly::PrepareFile(path, error))
        return false;
    const bool ok = path.isEmpty() ? m_file.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered)
                                   : (m_file.setFileName(path), m_file.open(QIODevice::WriteOnly | QIODevice::Append));
    if (!ok && error)
        *error = QStringLiteral("cannot open the event log %1: %2").arg(path, m_file.errorString());
    return ok;
}

void GatewayEventLog::Write(const QString& role, const QString& event, QJsonObject fields)
{
    // Inserted last, so these three keys replace caller fields of the same name.
    fields.insert(QStringLiteral("t"), m_clock.elapsed());
    fields.insert(QStringLiteral("role"), role);
    fields.insert(QStringLiteral("event"), event);
    m_file.write(QJsonDocument(fields).toJson(QJsonDocument::Compact) + '\n');
    m_file.flush();
}
