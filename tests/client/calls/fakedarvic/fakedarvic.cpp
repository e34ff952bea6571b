// A stand-in for the IP-call module, built as "libdarvic.so" in a folder of
// its own: it records every command it is given and answers by the number
// of a call command:
//   "refuse"      returns -1 without an event (a call held elsewhere);
//   "events:A,B"  reports the events A and B from inside Start, then 0;
//   anything else reports 107 and returns 0.
// Stop reports 113 when a call was started. FakeDarvicCommands gives the
// recorded commands, one a line, and empties the record.
#include "interfaces/idarvicsink.h"

#include <QString>
#include <QStringList>

namespace {
QStringList g_commands;
IDarvicSink* g_sink = nullptr;
} // namespace

extern "C" {

__attribute__((visibility("default"))) int Start(DarvicOwnerWindow, const char16_t* command, IDarvicSink* sink)
{
    const QString text = QString::fromUtf16(command);
    g_commands << text;
    if (text.startsWith(QLatin1String("-property-")))
        return g_sink ? 0 : -1;
    const QString number = text.section(QLatin1Char('-'), -1);
    if (number == QLatin1String("refuse"))
        return -1;
    g_sink = sink;
    if (number.startsWith(QLatin1String("events:"))) {
        for (const QString& code : number.mid(7).split(QLatin1Char(',')))
            if (sink)
                sink->OnEvent(code.toInt(), u"");
        return 0;
    }
    if (sink)
        sink->OnEvent(107, u"");
    return 0;
}

__attribute__((visibility("default"))) int Stop()
{
    IDarvicSink* sink = g_sink;
    g_sink = nullptr;
    if (!sink)
        return 0;
    sink->OnEvent(113, u"");
    return 1;
}

__attribute__((visibility("default"))) void FakeDarvicCommands(QStringList* out)
{
    *out = g_commands;
    g_commands.clear();
}
}
