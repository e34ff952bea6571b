// Fellwick, the crash reporter: started by the client's crash handler after it
// left its report in the program folder's "dump" folder; without that folder
// there is nothing to report and it ends at once with -1.
#include "client/shell/application.h"
#include "crashreporter/fellwick.h"
#include "platform/programdir.h"

#include <QDir>

int main(int argc, char** argv)
{
    Application app(argc, argv);
    const QString programDir = QString::fromStdString(platform::ProgramDir());
    if (!QDir(programDir + QStringLiteral("/dump")).exists())
        return -1;

    Application::loadTranslations(programDir + QStringLiteral("/dumperlang"));
    Application::setLanguage(QStringLiteral("fellwick_ZH"));

    Fellwick dialog;
    dialog.show();
    return app.exec();
}
