// The update assistant PemmetAssist, started by the updater with "0" (no
// client was running) or "1" (the client was ended); the argument is read
// and not used. It shows nothing and ends with exit code 1.
#include "client/shell/commonlog.h"
#include "platform/programdir.h"
#include "updateassist/controlcentre.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString argument = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int number = argument.toInt();
    WriteCommonLog(nullptr, 1000, u"ASSIST --- 00000 started, argument=%d", number);

    ControlCentre centre(QString::fromStdString(platform::ProgramDir()));
    centre.Run();
    return ControlCentre::kExitCode;
}
