#include "platform/autostart.h"

#include "platform/owneronly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {

const char kEntryName[] = "OXU.desktop";
const char kExecKey[] = "Exec=";

// The reverse of ExecArgument: the file's string escapes first, then the
// quoting of the Exec line.
QString ReadExecArgument(const QString& value)
{
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 == value.size()) {
            unescaped += c;
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case u's': unescaped += u' '; break;
        case u'n': unescaped += u'\n'; break;
        case u't': unescaped += u'\t'; break;
        case u'r': unescaped += u'\r'; break;
        default: unescaped += next; break;
        }
    }
    QString program;
    bool quoted = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted && c == u'\\' && i + 1 < unescaped.size()) {
            program += unescaped[++i];
        } else if (c == u'%' && i + 1 < unescaped.size() && unescaped[i + 1] == u'%') {
            program += c;
            ++i;
        } else if (!quoted && c.isSpace()) {
            break;
        } else {
            program += c;
        }
    }
    return program;
}

} // namespace

QString AutoStart::EntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/")
        + QLatin1String(kEntryName);
}

QString AutoStart::ExecArgument(const QString& program)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    // The Exec value is itself a string value of the file: its backslashes
    // are escaped once more.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    return quoted;
}

bool AutoStart::Enable(const QString& program)
{
    if (program.isEmpty() || program.contains(u'\n') || program.contains(u'\r'))
        return false;
    const QString path = EntryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=OXU\n");
    text += QLatin1String(kExecKey) + ExecArgument(program) + u'\n';
    text += QStringLiteral("Terminal=false\nX-GNOME-Autostart-enabled=true\n");
    // Never through QSaveFile: on a full disk it can put an empty file in the
    // entry's place.
    return OwnerOnly::WriteWhole(path, text.toUtf8());
}

bool AutoStart::Disable()
{
    const QString path = EntryPath();
    return !QFileInfo::exists(path) || QFile::remove(path);
}

bool AutoStart::IsEnabled()
{
    return QFileInfo::exists(EntryPath());
}

QString AutoStart::Program()
{
    QFile file(EntryPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // An entry is a few lines; a larger file is not ours.
    const QByteArray bytes = file.read(64 * 1024);
    for (const QString& line : QString::fromUtf8(bytes).split(u'\n')) {
        if (line.startsWith(QLatin1String(kExecKey)))
            return ReadExecArgument(line.mid(qsizetype(sizeof(kExecKey) - 1)));
    }
    return {};
}

} // namespace platform
