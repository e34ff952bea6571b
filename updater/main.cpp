// The updater program: one instance per user. The client starts it at every
// start and tells a running one to quit (WM_QUIT on the window bus under the
// name "OxuUpdate"); the update assistant ends it the same way.
#include "client/shell/application.h"
#include "client/shell/updatecheck.h"
#include "platform/namedmutex.h"
#include "platform/programdir.h"
#include "platform/windowbus.h"
#include "updater/mainframe.h"

int main(int argc, char** argv)
{
    platform::NamedMutex mutex("OxuUpdate");
    if (!mutex.TryLock())
        return 0;

    Application app(argc, argv);
    Application::loadTranslations(QString::fromStdString(platform::ProgramDir()) + QStringLiteral("/updatelang"));
    Application::setLanguage(QStringLiteral("oxuupdate_ZH"));

    int result = 0;
    {
        platform::WindowBusEndpoint endpoint;
        endpoint.SetTitle(QLatin1String(UpdateCheck::kUpdaterTitle));
        QObject::connect(&endpoint, &platform::WindowBusEndpoint::messageReceived, &app,
                         [](quint32 msg, quintptr, qintptr) {
                             if (msg == platform::WM_QUIT_MSG)
                                 QCoreApplication::exit(0);
                         });
        MainFrame frame;
        result = app.exec();
    }
    return result;
}
