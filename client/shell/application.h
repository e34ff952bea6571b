// The client's application object: a process-wide table of the loaded
// translations and the run-time language switch.
#pragma once

#include <QApplication>
#include <QMap>
#include <QStringList>

class QTranslator;

class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int& argc, char** argv);
    ~Application() override;

    // Loads every readable "*_*.qm" of the folder, in name order, under its
    // language key; a later file with the same key replaces the earlier one.
    static void loadTranslations(const QString& folder);
    static QStringList availableLanguages();
    // "oxu_zh.qm" -> "oxu_ZH", "qt_zh_cn.qm" -> "zh_CN"; empty when the base
    // name (up to the first '.') has no '_'.
    static QString languageKeyOf(const QString& fileName);

public slots:
    // Removes the installed translator and installs the key's one; an
    // unknown key leaves the source (English) texts.
    static void setLanguage(const QString& key);

private:
    static QMap<QString, QTranslator*> s_translators;
    static QTranslator* s_current;
};
