// The per-user auto-start entry (the Windows Run value "OXU"): an XDG
// autostart desktop file "<config>/autostart/OXU.desktop", where <config> is
// $XDG_CONFIG_HOME or ~/.config. Desktop sessions start the program it names
// at log-in. Plain file operations, any thread.
#pragma once

#include <QString>

namespace platform {

class AutoStart
{
public:
    // Full path of the entry's file.
    static QString EntryPath();
    // Writes the entry (whole or not at all) so that it starts `program`;
    // false when the file could not be written or the path cannot be put
    // in a desktop entry (a line break in it).
    static bool Enable(const QString& program);
    // Removes the entry; true also when there was none.
    static bool Disable();
    static bool IsEnabled();
    // The program of an entry's Exec line as a desktop session reads it
    // back; empty when the entry is missing or has none.
    static QString Program();

    // `program` as one argument of an Exec line, quoted and escaped as
    // desktop entries require.
    static QString ExecArgument(const QString& program);
};

} // namespace platform
