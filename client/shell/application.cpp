/*
 * Keeps the loaded translators in a process-wide map under a language key and swaps the installed
 * one at run time. loadTranslations fills the map and setLanguage only picks from it, so a
 * language chosen before loading finds nothing and leaves the source texts. The translators are
 * children of the application object, which has to exist before loading in order to own them.
 */
#include "client/shell/application.h"

#include "client/shell/textresourceguard.h"

#include <QDir>
#include <QFileInfo>
#include <QTranslator>

QMap<QString, QTranslator*> Application::s_translators;
QTranslator* Application::s_current = nullptr;

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // No text any window lays out reads a local file it names.
    TextResourceGuard::Install(this);
}

Application::~Application()
{
    // The translators are our children and go with us.
    s_translators.clear();
    s_current = nullptr;
}

QString Application::languageKeyOf(const QString& fileName)
{
    const QString base = QFileInfo(fileName).fileName().section(QLatin1Char('.'), 0, 0);
    const QStringList parts = base.split(QLatin1Char('_'), Qt::KeepEmptyParts);
    if (parts.size() < 2)
        return QString();
    // Only the last two parts count: "app_qt_zh_cn.qm" splits into app, qt, zh and cn, and gives
    // "zh_CN".
    return parts.at(parts.size() - 2).toLower() + QLatin1Char('_') + parts.last().toUpper();
}

void Application::loadTranslations(const QString& folder)
{
    QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(
        {QStringLiteral("*_*.qm")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString key = languageKeyOf(entry.fileName());
        if (key.isEmpty())
            continue;
        // A translator replaced under the same key lives on as a child of qApp, so s_current stays
        // valid even when it points to that one.
        auto* translator = new QTranslator(qApp);
        if (translator->load(entry.absoluteFilePath()))
            s_translators.insert(key, translator);
        else
            delete translator;
    }
}

QStringList Application::availableLanguages()
{
    return s_translators.keys();
}

void Application::setLanguage(const QString& key)
{
    if (s_current)
        QCoreApplication::removeTranslator(s_current);
    s_current = s_translators.value(key, nullptr);
    if (s_current)
        QCoreApplication::installTranslator(s_current);
}
