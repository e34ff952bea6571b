// Shows the sign-in page in a framed window as the main window does, signed
// out, while signing in and counting down to a relogin, and saves each as
// PNG into the folder given as the argument (offscreen or on a real
// display):
//   QT_QPA_PLATFORM=offscreen <build>/tests/signin_look /tmp/out
#include "client/shell/globalsettings.h"
#include "client/bridge/loginmgr.h"
#include "client/shell/widgets/picturebkwndmodel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

bool Save(QWidget* window, const QString& path)
{
    QTest::qWait(300);
    const bool ok = window->grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir config;
    QTemporaryDir program;
    QTemporaryDir runtime;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("OXU_PROGRAM_DIR", program.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    InitGlobalSettingsDefaults();

    PictureBkWndModel frame;
    frame.SetTitle(QStringLiteral("OXU"));
    auto* login = new LoginMgr(&frame);
    frame.GetGridLayout()->addWidget(login, 2, 0);
    login->loadUserList();
    frame.resize(250, 580);
    frame.show();
    login->accountBox()->setEditText(QStringLiteral("100001"));
    login->passwordEdit()->setText(QStringLiteral("secret"));
    bool ok = Save(&frame, out + QStringLiteral("/signin_form.png"));

    login->loginButton()->click();
    ok = Save(&frame, out + QStringLiteral("/signin_waiting.png")) && ok;

    // The connection lost: the relogin countdown.
    login->cancelButton()->click();
    login->slot_StartReloginProcess();
    ok = Save(&frame, out + QStringLiteral("/signin_countdown.png")) && ok;
    return ok ? 0 : 1;
}
