// The General page's two values that apply at once: the language (stored
// under the account, the interface switched, Cancel keeps it, a load never
// switches it) and the application font kept in "settings.ini".
#include "tests/client/settings/settingstestsupport.h"

#include "client/settings/pagegeneral.h"
#include "client/settings/settingstable.h"
#include "client/shell/application.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/commonbutton.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QGroupBox>
#include <QSettings>

namespace {

// These tests change things that belong to the whole process: the application font, the interface
// language and the settings file on disk. SetUp notes the font and starts without a file; TearDown
// undoes all three, so the order of the tests does not matter.
class PageGeneralTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // Also the yardstick for "nothing changed": the font rows compare the application font
        // with this copy.
        m_font = QApplication::font();
        QFile::remove(PageGeneral::SettingsFile());
    }

    void TearDown() override
    {
        QFile::remove(PageGeneral::SettingsFile());
        QApplication::setFont(m_font);
        Application::setLanguage(QStringLiteral("oxu_EN"));
        SettingsTest::TearDown();
    }

    // Takes the first group box found on the page, which must exist. Its title is translated, so
    // it tells which language the interface is in.
    static QString GroupTitle(const PageGeneral& page) { return page.findChild<QGroupBox*>()->title(); }

    // Makes a settings file with one key that has nothing to do with fonts, so a test can see that
    // it survives a rewrite. A null text leaves the font key out, while an empty one is stored as
    // an empty value.
    static void WriteSettingsFile(const QString& clearText)
    {
        QSettings ini(PageGeneral::SettingsFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("UpdateServer/webhost"), QStringLiteral("updates.example.net"));
        if (!clearText.isNull())
            ini.setValue(QStringLiteral("Font/ClearText"), clearText);
        // Puts the file on disk now; the page behaves differently depending on whether the file
        // exists.
        ini.sync();
    }

    // Reads through a new QSettings object; a missing key or file gives an empty string.
    static QString StoredFont()
    {
        QSettings ini(PageGeneral::SettingsFile(), QSettings::IniFormat);
        return ini.value(QStringLiteral("Font/ClearText")).toString();
    }

    QFont m_font;
};

TEST_F(PageGeneralTest, ChoosingALanguageStoresItAndSwitchesAtOnce)
{
    UseAccount(QStringLiteral("alice"), true, 2);
    Store(QStringLiteral("alice/Language"), QStringLiteral("oxu_ZH"));
    // Store and interface both start in Chinese, so the English texts further down can only come
    // from the switch.
    Application::setLanguage(QStringLiteral("oxu_ZH"));
    SettingsWnd w;
    w.showPage(SettingsWnd::General);
    PageGeneral* page = w.pageGeneral();
    EXPECT_EQ(page->languageBox()->currentIndex(), 0);
    EXPECT_NE(GroupTitle(*page), QStringLiteral("General Settings")) << "no Chinese texts";
    EXPECT_NE(w.descriptionText(), QStringLiteral("General Settings : Set up all the basics you need to use OXU"));

    // Row 2 is English; rows 0 and 1 are "oxu_ZH" and "oxu_TR".
    page->languageBox()->setCurrentIndex(2);
    // The switch reaches the windows as posted events.
    QCoreApplication::processEvents();
    EXPECT_EQ(Stored(QStringLiteral("alice/Language")).toString(), QStringLiteral("oxu_EN"));
    // A known account keeps its own language, so the global key must still hold the value it had
    // before.
    EXPECT_EQ(Stored(QStringLiteral("Language")).toString(), QStringLiteral("oxu_ZH")) << "the global key moved";
    EXPECT_EQ(GroupTitle(*page), QStringLiteral("General Settings"));
    EXPECT_EQ(w.descriptionText(), QStringLiteral("General Settings : Set up all the basics you need to use OXU"));
    EXPECT_EQ(page->languageBox()->currentIndex(), 2);
    EXPECT_EQ(page->language(), QStringLiteral("oxu_EN"));
    // The language is no Save value: nothing marks it.
    EXPECT_FALSE(SettingsTable::IsMarked(SettingsTable::Language));

    // The choice was stored and applied when it was made, so Cancel has nothing pending to drop.
    w.cancelButton()->click();
    EXPECT_EQ(Stored(QStringLiteral("alice/Language")).toString(), QStringLiteral("oxu_EN"));
    EXPECT_EQ(GroupTitle(*page), QStringLiteral("General Settings"));
}

TEST_F(PageGeneralTest, LoadingShowsTheStoredLanguageWithoutSwitching)
{
    // Codes must match exactly, case included: "OXU_en" selects no row and gives -1, just like an
    // empty value.
    const struct
    {
        const char* stored;
        int row;
    } rows[] = {{"oxu_TR", 1}, {"oxu_ZH", 0}, {"oxu_EN", 2}, {"OXU_en", -1}, {"", -1}};
    UseAccount(QStringLiteral("alice"), true, 2);
    // The interface stays English in every row. If a load treated setting the box as a user's
    // choice, the title would change with "oxu_TR" or "oxu_ZH".
    Application::setLanguage(QStringLiteral("oxu_EN"));
    SettingsWnd w;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        Store(QStringLiteral("alice/Language"), QString::fromLatin1(row.stored));
        w.showPage(SettingsWnd::General);
        QCoreApplication::processEvents();
        EXPECT_EQ(w.pageGeneral()->languageBox()->currentIndex(), row.row);
        EXPECT_EQ(GroupTitle(*w.pageGeneral()), QStringLiteral("General Settings"));
        // The load must not write either: even a code that matches no row stays in the store as it
        // was.
        EXPECT_EQ(Stored(QStringLiteral("alice/Language")).toString(), QString::fromLatin1(row.stored));
    }
}

TEST_F(PageGeneralTest, TheStoredFontSizeIsShownAndASizeCorrectionKeepsTheFace)
{
    // The size box starts at 8 points, so 8 is row 0, 9 is row 1 and 11 is row 3. It stands on row
    // 1 before a load. A stored 8 moves it, which applies the font and rewrites the key; a stored
    // 14 has no row and falls back to row 1, where nothing moves, so both the font and the stored
    // text stay as they are.
    const struct
    {
        const char* name;
        const char* clearText; // null: no "settings.ini"
        int sizeRow;
        int appliedSize;        // 0: the application font stays
        const char* storedAfter; // null: the file is not there afterwards
    } rows[] = {
        {"8 points", "DejaVu Serif,8,-1,5,400,0,0,0,0,0,0,0,0,0,0,1", 0, 8, "DejaVu Serif,8"},
        {"11 points, as an older release wrote it", "DejaVu Serif,11,-1,5,50,0,0,0,0,0", 3, 11, "DejaVu Serif,11"},
        {"9 points: nothing changes", "DejaVu Serif,9,-1,5,400,0,0,0,0,0,0,0,0,0,0,1", 1, 0,
         "DejaVu Serif,9,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"},
        {"14 points shows 9, already shown", "DejaVu Serif,14,-1,5,400,0,0,0,0,0,0,0,0,0,0,1", 1, 0,
         "DejaVu Serif,14,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"},
        {"unreadable", "not a font", 1, 0, "not a font"},
        {"no key", "", 1, 0, ""},
        {"no file", nullptr, 1, 0, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(PageGeneral::SettingsFile());
        // An earlier row may have applied its own font, and the comparison with m_font needs the
        // starting one.
        QApplication::setFont(m_font);
        if (row.clearText)
            WriteSettingsFile(QString::fromLatin1(row.clearText));
        SettingsWnd w;
        w.showPage(SettingsWnd::General);
        EXPECT_EQ(w.pageGeneral()->fontSizeBox()->currentIndex(), row.sizeRow);
        if (row.appliedSize) {
            EXPECT_EQ(QApplication::font().pointSize(), row.appliedSize);
            EXPECT_EQ(QApplication::font().family(), QStringLiteral("DejaVu Serif"));
        } else {
            EXPECT_EQ(QApplication::font(), m_font);
        }
        if (!row.storedAfter) {
            // Showing the page must not create the file.
            EXPECT_FALSE(QFileInfo::exists(PageGeneral::SettingsFile()));
        } else {
            // Compares only the start, family and size, because the fields that follow depend on
            // how Qt writes a font as text.
            EXPECT_TRUE(StoredFont().startsWith(QString::fromLatin1(row.storedAfter))) << StoredFont().toStdString();
            QSettings ini(PageGeneral::SettingsFile(), QSettings::IniFormat);
            // Rewriting the font must leave the other keys in the file alone.
            EXPECT_EQ(ini.value(QStringLiteral("UpdateServer/webhost")).toString(),
                      QStringLiteral("updates.example.net"));
        }
    }
}

TEST_F(PageGeneralTest, ChangingTheFontAppliesItAndStoresItOnlyWhenTheFileExists)
{
    // The font is applied in both passes, but it is stored only in the first, where the file is
    // already there.
    for (bool file : {true, false}) {
        SCOPED_TRACE(file);
        QFile::remove(PageGeneral::SettingsFile());
        if (file)
            WriteSettingsFile(QString());
        QApplication::setFont(m_font);
        SettingsWnd w;
        w.showPage(SettingsWnd::General);
        w.pageGeneral()->fontFamilyBox()->setCurrentFont(QFont(QStringLiteral("DejaVu Sans Mono")));
        // Row 2 is 10 points, one above the 9 the box starts with, so this is a real change.
        w.pageGeneral()->fontSizeBox()->setCurrentIndex(2);
        EXPECT_EQ(QApplication::font().family(), QStringLiteral("DejaVu Sans Mono"));
        EXPECT_EQ(QApplication::font().pointSize(), 10);
        EXPECT_EQ(QFileInfo::exists(PageGeneral::SettingsFile()), file);
        if (file) {
            QFont stored;
            // Reads the stored text back as a QFont, which proves it is a complete description
            // that can be loaded again.
            ASSERT_TRUE(stored.fromString(StoredFont()));
            EXPECT_EQ(stored.family(), QStringLiteral("DejaVu Sans Mono"));
            EXPECT_EQ(stored.pointSize(), 10);
        }
        // Neither is a Save value.
        w.cancelButton()->click();
        // The font took effect when it was chosen, so Cancel does not bring the old one back.
        EXPECT_EQ(QApplication::font().pointSize(), 10);
    }
}

} // namespace
