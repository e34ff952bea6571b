// Fellwick, the crash reporter: started by the client's crash handler after it
// left its report in the program folder's "dump" folder, with the report's
// file name as its argument; without that folder there is nothing to report
// and it ends at once with -1. It speaks the language the user chose in the
// client.
#include "client/shell/application.h"
#include "crashreporter/fellwick.h"
#include "platform/programdir.h"

#include <QDir>
#include <QFile>

int main(int argc, char** argv)
{
    Application app(argc, argv);
    const QString programDir = QString::fromStdString(platform::ProgramDir());
    if (!QDir(programDir + QStringLiteral("/dump")).exists())
        return -1;

    Application::loadTranslations(programDir + QStringLiteral("/dumperlang"));

    Fellwick dialog;
    if (argc > 1)
        dialog.SetNamedReport(QFile::decodeName(argv[1]));
    dialog.SelectLanguage(Fellwick::UserLanguage());
    dialog.show();
    return app.exec();
}
