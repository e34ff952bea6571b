/*
 * Checks how translation files become language keys and how a language switch reaches windows and
 * country tables. The tests load the built .qm files from the lang folder, pick a key, deliver the
 * queued change events and then read the visible texts. Loaded translations and the current
 * language belong to the application, not to one test, so the last test restores the real files
 * when it is done.
 */
#include "client/shell/application.h"
#include "client/shell/countrylist.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The program folder comes from the environment; without that variable the result is just "/lang".
QString LangDir()
{
    return QString::fromLocal8Bit(qgetenv("OXU_TEST_PROGRAM_DIR")) + QStringLiteral("/lang");
}

// Language-change events reach the windows through the event queue.
void SwitchTo(const QString& key)
{
    Application::setLanguage(key);
    // No event loop runs here, so the events are delivered by hand. The null receiver means all
    // objects, and other event types stay in the queue.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

// A window as the client writes them: its texts are set again on every
// language change.
class RetranslatingLabel : public QLabel
{
public:
    // The first texts are set directly, because no change event arrives for a window that has just
    // been made.
    RetranslatingLabel() { retranslateUi(); }
    // Counts change events only, not the first call from the constructor.
    int retranslations = 0;

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::LanguageChange) {
            ++retranslations;
            retranslateUi();
        }
        QLabel::changeEvent(event);
    }

private:
    void retranslateUi()
    {
        // Joins texts from two translation contexts, so one comparison shows that both were
        // switched. translate returns the source text when nothing is found, which gives
        // "China|Close".
        setText(QCoreApplication::translate("CountryList", "China") + QLatin1Char('|')
                + QCoreApplication::translate("PictureBkWndModel", "Close"));
    }
};

TEST(ApplicationTest, LanguageKeysFollowTheFileNames)
{
    // The expected key is the last two '_' parts of the base name, the final part in upper case.
    // "qt_zh_cn.qm" therefore gives "zh_CN". The base name ends at the first dot, and an empty key
    // means the name cannot be used.
    const struct {
        const char* file;
        const char* key;
    } cases[] = {
        {"oxu_ZH.qm", "oxu_ZH"},
        {"oxu_TR.qm", "oxu_TR"},
        {"oxu_en.qm", "oxu_EN"},
        {"qt_zh_cn.qm", "zh_CN"},
        {"x_oxu_zh.qm", "oxu_ZH"},
        {"/some/folder/oxu_EN.qm", "oxu_EN"},
        {"oxu_zh.extra.qm", "oxu_ZH"},
        {"a.b_c.qm", ""}, // the base name "a" has no '_'
        {"plain.qm", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Application::languageKeyOf(QString::fromLatin1(c.file)), QString::fromLatin1(c.key)) << c.file;
}

TEST(ApplicationTest, LanguageSwitchRelabelsWindowsThroughTheBuiltTranslations)
{
    // Stops here if the translations were not built, since the later text checks would fail for a
    // less obvious reason.
    ASSERT_TRUE(QFile::exists(LangDir() + "/oxu_ZH.qm")) << LangDir().toStdString();
    Application::loadTranslations(LangDir());
    const QStringList languages = Application::availableLanguages();
    for (const char* key : {"oxu_EN", "oxu_TR", "oxu_ZH"})
        EXPECT_TRUE(languages.contains(QString::fromLatin1(key))) << key;

    RetranslatingLabel label;
    EXPECT_EQ(label.text(), "China|Close");

    SwitchTo("oxu_ZH");
    EXPECT_EQ(label.text(), QStringLiteral("中国|关闭"));
    SwitchTo("oxu_TR");
    EXPECT_EQ(label.text(), QStringLiteral("中國|關閉"));
    SwitchTo("oxu_EN");
    EXPECT_EQ(label.text(), "China|Close");

    // The same key twice reinstalls and retranslates again.
    SwitchTo("oxu_TR");
    const int before = label.retranslations;
    SwitchTo("oxu_TR");
    // Asks only for more events than before, as the exact number per switch does not matter.
    EXPECT_GT(label.retranslations, before);
    EXPECT_EQ(label.text(), QStringLiteral("中國|關閉"));

    // An unknown key leaves the source texts.
    SwitchTo("oxu_XX");
    EXPECT_EQ(label.text(), "China|Close");
}

TEST(ApplicationTest, CountryNamesFollowTheLanguage)
{
    Application::loadTranslations(LangDir());
    Application::setLanguage("oxu_ZH");
    // Made after the language is set: a new list has its names in the current language without a
    // refill.
    CountryList list;
    EXPECT_EQ(list.GetCountryTable().size(), 230);
    EXPECT_EQ(list.GetCountryTable().value(QStringLiteral("中国")), "+86");
    EXPECT_EQ(list.GetCountryTable().value(QStringLiteral("马其顿")), "+389");
    EXPECT_EQ(list.GetCommonCountryTable().value(QStringLiteral("美国")), "001");
    EXPECT_FALSE(list.GetCountryTable().contains("China"));

    Application::setLanguage("oxu_TR");
    // The names are the table keys, so an existing list keeps its old language until it is
    // refilled.
    list.FillCountryTables();
    // An unchanged size shows that the refill drops the old keys; otherwise simplified and
    // traditional names would stand side by side.
    EXPECT_EQ(list.GetCountryTable().size(), 230);
    EXPECT_EQ(list.GetCountryTable().value(QStringLiteral("中國")), "+86");
    EXPECT_EQ(list.GetCommonCountryTable().size(), 12);
    EXPECT_EQ(list.GetCommonCountryTable().value(QStringLiteral("美國")), "001");

    // An empty key goes back to the source texts, and the refill then gives English names.
    Application::setLanguage(QString());
    list.FillCountryTables();
    EXPECT_EQ(list.GetCountryTable().value("China"), "+86");
}

TEST(ApplicationTest, LaterFilesReplaceKeysAndOtherFilesAreSkipped)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Traditional texts under a name whose key is also "oxu_ZH", later in
    // name order than oxu_ZH.qm.
    ASSERT_TRUE(QFile::copy(LangDir() + "/oxu_ZH.qm", dir.filePath("oxu_ZH.qm")));
    ASSERT_TRUE(QFile::copy(LangDir() + "/oxu_TR.qm", dir.filePath("x_oxu_zh.qm")));
    // A real translation, so only its extension can keep it out.
    ASSERT_TRUE(QFile::copy(LangDir() + "/oxu_TR.qm", dir.filePath("readme_1.txt")));
    ASSERT_TRUE(QFile::copy(LangDir() + "/oxu_TR.qm", dir.filePath("a.b_c.qm")));
    // A folder whose name would give the key "a_B", so a check of the name alone would let it in.
    ASSERT_TRUE(QDir(dir.path()).mkdir("a_b.qm"));
    QFile broken(dir.filePath("broken_QQ.qm"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a translation");
    // Closing writes the buffered bytes out before the folder is scanned.
    broken.close();

    const QStringList before = Application::availableLanguages();
    Application::loadTranslations(dir.path());
    const QStringList after = Application::availableLanguages();
    EXPECT_FALSE(after.contains("a_B"));
    EXPECT_FALSE(after.contains("broken_QQ"));
    EXPECT_FALSE(after.contains("readme_1"));
    EXPECT_TRUE(after.contains("oxu_ZH"));
    // What remains after the known keys are removed was added by this folder. That must be
    // nothing, which also rules out an empty key from "a.b_c.qm".
    QStringList added = after;
    for (const QString& key : before)
        added.removeAll(key);
    EXPECT_TRUE(added.isEmpty()) << added.join(',').toStdString();

    RetranslatingLabel label;
    SwitchTo("oxu_ZH");
    EXPECT_EQ(label.text(), QStringLiteral("中國|關閉"));
    SwitchTo(QString());

    // Put the real files back for any later test.
    Application::loadTranslations(LangDir());
}

} // namespace
