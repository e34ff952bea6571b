#include "client/shell/clientstartup.h"

#include "client/shell/application.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

QFont ClientStartup::ApplicationFont(const QString& programDir)
{
    QFont font;
    const QString path = programDir + QStringLiteral("/settings.ini");
    if (QFileInfo::exists(path)) {
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Font"));
        const QString text = settings.value(QStringLiteral("ClearText"), QString()).toString();
        settings.endGroup();
        // fromString leaves the font as it was when it cannot read the text.
        QFont read = font;
        if (!text.isEmpty() && read.fromString(text))
            font = read;
    } else {
        font.setFamily(QString::fromUtf8(kFallbackFamily));
        font.setPointSize(kFallbackPointSize);
    }
    return font;
}

void ClientStartup::Prepare(const QString& programDir)
{
    QApplication::setFont(ApplicationFont(programDir));
    QCoreApplication::addLibraryPath(programDir + QStringLiteral("/plugins"));
    Application::loadTranslations(programDir + QStringLiteral("/lang"));
}
