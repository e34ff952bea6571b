// A second process for the call-slot tests. "hold COMMAND": starts the call
// command, prints "held" and keeps the slot until its standard input closes
// or it is killed. "try COMMAND": starts it, prints "busy" when the module
// refuses it with the busy code, otherwise "free", then stops and ends.
#include "tests/darvic/darvictestsupport.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const char* dir = std::getenv("OXU_TEST_PROGRAM_DIR");
    darvictest::DarvicModule module;
    if (!module.Load(dir ? dir : QCoreApplication::applicationDirPath().toStdString())) {
        std::fprintf(stderr, "darvicslotholder: %s\n", module.lib.ErrorString().c_str());
        return 2;
    }
    const std::string mode = argv[1];
    const std::u16string command = QString::fromLocal8Bit(argv[2]).toStdU16String();
    darvictest::RecordingOwner owner;
    darvictest::RecordingSink sink;
    const int result = module.start(owner.Window(), command.c_str(), &sink);
    if (mode == "try") {
        const bool busy = result == -1 && owner.Has(platform::WM_USER_MSG, 114);
        std::printf("%s\n", busy ? "busy" : "free");
        module.stop();
        return 0;
    }
    std::printf("held %d\n", result);
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char c;
        if (::read(STDIN_FILENO, &c, 1) <= 0)
            app.quit();
    });
    app.exec();
    module.stop();
    return 0;
}
