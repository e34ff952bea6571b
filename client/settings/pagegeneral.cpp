/*
 * Builds the page's controls, fills them from the stored settings and turns each change into
 * either a mark or an immediate effect. loadSettings() sets most controls with their signals
 * connected, so the slots run for a loaded value just as for a click, and the accessors then hand
 * the shown state to whoever saves the marked indices. The language box is the exception: it is
 * filled only through SelectLanguage(), which keeps its slot out of the way. The font boxes share
 * one slot that applies the font and rewrites the entry loadSettings() reads from settings.ini.
 * Radio button ids and language codes are the stored values themselves, so they must agree between
 * the constructor, the loader and the accessors.
 */
#include "client/settings/pagegeneral.h"

#include "client/settings/settingstable.h"
#include "client/shell/application.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/separator.h"
#include "platform/inifileedit.h"
#include "platform/programdir.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFontComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// One row of the language box: text becomes the visible item, code its item data, which
// SelectLanguage() searches for and slot_SetLanguage() stores.
struct LanguageEntry
{
    const char* text;
    const char* code;
};

// Each language in its own name, so a user can always find theirs.
const LanguageEntry kLanguages[] = {
    {"Chinese Simplified (简体中文)", "oxu_ZH"},
    {"Chinese Traditional (繁体中文)", "oxu_TR"},
    {"English (English)", "oxu_EN"},
};

// The size box holds one row per point size, so row = size - 8: row 0 is 8 and row 3 is 11.
// loadSettings() relies on this when it turns a stored size into a row.
constexpr int kSmallestPointSize = 8;
constexpr int kLargestPointSize = 11;
// Tied to kSmallestPointSize: row 1 means 9 only while the list starts at 8.
constexpr int kDefaultSizeRow = 1; // "9"

} // namespace

// The global settings store must exist before the page is built, because the closing
// retranslateUi() reads the language from it.
PageGeneral::PageGeneral(QWidget* parent)
    : QWidget(parent)
{
    m_groupBox = new QGroupBox(this);

    m_autoRunBox = new QCheckBox(m_groupBox);
    connect(m_autoRunBox, &QCheckBox::stateChanged, this, &PageGeneral::slot_AutoRunSlot);

    m_languageLabel = new QLabel(m_groupBox);
    m_languageBox = new QComboBox(m_groupBox);
    m_languageBox->setObjectName(QStringLiteral("languageBox"));
    // Filled before the box is connected: the first item added becomes the current one, and with
    // the slot connected that would store and apply the first language.
    for (const LanguageEntry& entry : kLanguages)
        m_languageBox->addItem(QString::fromUtf8(entry.text), QString::fromLatin1(entry.code));
    m_languageBox->setFixedWidth(300);
    // The drop-down list is a widget with a palette of its own, so the colours are set on both.
    for (QWidget* w : {static_cast<QWidget*>(m_languageBox), static_cast<QWidget*>(m_languageBox->view())}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Highlight, QColor(197, 231, 246));
        pal.setColor(QPalette::HighlightedText, Qt::black);
        w->setPalette(pal);
    }
    ConnectLanguageBox(true);

    m_dbClickLabel = new QLabel(m_groupBox);
    m_dbToChat = new QRadioButton(m_groupBox);
    m_dbToCall = new QRadioButton(m_groupBox);
    connect(m_dbToChat, &QRadioButton::toggled, this, &PageGeneral::slot_DbToChat);
    connect(m_dbToCall, &QRadioButton::toggled, this, &PageGeneral::slot_DbToCall);
    // All five radio buttons have the same parent, and without separate groups Qt would treat them
    // as one exclusive choice. The ids are the values of DBClickAction: 0 chat, 1 call.
    m_dbClickGroup = new QButtonGroup(this);
    m_dbClickGroup->addButton(m_dbToChat, 0);
    m_dbClickGroup->addButton(m_dbToCall, 1);

    m_displayModeLabel = new QLabel(m_groupBox);
    m_onlyNickname = new QRadioButton(m_groupBox);
    m_onlyUsername = new QRadioButton(m_groupBox);
    m_both = new QRadioButton(m_groupBox);
    connect(m_onlyNickname, &QRadioButton::toggled, this, &PageGeneral::slot_onlyNickname);
    connect(m_onlyUsername, &QRadioButton::toggled, this, &PageGeneral::slot_onlyUsername);
    connect(m_both, &QRadioButton::toggled, this, &PageGeneral::slot_both);
    // The ids are the values of DisplayMode and must match the switch in loadSettings().
    m_displayModeGroup = new QButtonGroup(this);
    m_displayModeGroup->addButton(m_onlyNickname, 0);
    m_displayModeGroup->addButton(m_onlyUsername, 1);
    m_displayModeGroup->addButton(m_both, 2);

    m_startMusicBox = new QCheckBox(m_groupBox);
    connect(m_startMusicBox, &QCheckBox::stateChanged, this, &PageGeneral::slot_StartMusic);

    m_fontLabel = new QLabel(m_groupBox);
    m_fontFamilyBox = new QFontComboBox(m_groupBox);
    // The face in use, not the first one installed.
    m_fontFamilyBox->setCurrentFont(QApplication::font());
    m_fontSizeBox = new QComboBox(m_groupBox);
    for (int size = kSmallestPointSize; size <= kLargestPointSize; ++size)
        m_fontSizeBox->addItem(QString::number(size));
    // Both font boxes get their first values before they are connected, so building the page
    // neither changes the application font nor writes the file.
    m_fontSizeBox->setCurrentIndex(kDefaultSizeRow);
    connect(m_fontFamilyBox, &QFontComboBox::currentFontChanged, this, &PageGeneral::slot_ChangeAppFont);
    connect(m_fontSizeBox, &QComboBox::currentIndexChanged, this, &PageGeneral::slot_ChangeAppFont);

    for (Separator*& line : m_separators)
        line = new Separator(m_groupBox);

    auto* box = new QVBoxLayout(m_groupBox);
    auto* autoRunRow = new QHBoxLayout;
    autoRunRow->addWidget(m_autoRunBox);
    autoRunRow->addStretch();
    box->addLayout(autoRunRow);
    auto* languageRow = new QHBoxLayout;
    languageRow->addWidget(m_languageLabel);
    languageRow->addStretch();
    languageRow->addWidget(m_languageBox);
    box->addLayout(languageRow);
    box->addWidget(m_separators[0]);
    box->addWidget(m_startMusicBox);
    box->addWidget(m_separators[1]);
    box->addWidget(m_dbClickLabel);
    box->addWidget(m_dbToCall);
    box->addWidget(m_dbToChat);
    box->addWidget(m_separators[2]);
    box->addWidget(m_displayModeLabel);
    box->addWidget(m_onlyNickname);
    box->addWidget(m_onlyUsername);
    box->addWidget(m_both);
    box->addWidget(m_separators[3]);
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(m_fontLabel);
    fontRow->addStretch();
    fontRow->addWidget(m_fontFamilyBox);
    fontRow->addWidget(m_fontSizeBox);
    box->addLayout(fontRow);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_groupBox);
    page->addStretch();

    retranslateUi();
}

QString PageGeneral::SettingsFile()
{
    return QString::fromStdString(platform::ProgramDir()) + QStringLiteral("/settings.ini");
}

// Both branches must name the same signal and slot, or the disconnect removes nothing. Calls have
// to alternate: connecting twice would run slot_SetLanguage() twice for one choice.
void PageGeneral::ConnectLanguageBox(bool connected)
{
    if (connected)
        connect(m_languageBox, &QComboBox::currentIndexChanged, this, &PageGeneral::slot_SetLanguage);
    else
        disconnect(m_languageBox, &QComboBox::currentIndexChanged, this, &PageGeneral::slot_SetLanguage);
}

// Shows a language without choosing it: the slot is detached while the row changes, so nothing is
// stored or applied.
void PageGeneral::SelectLanguage(const QString& code)
{
    ConnectLanguageBox(false);
    // findData() gives -1 for a code no item holds. The box then shows no choice and language()
    // returns an empty string until one is made.
    m_languageBox->setCurrentIndex(m_languageBox->findData(code, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
    ConnectLanguageBox(true);
}

void PageGeneral::loadSettings()
{
    // The controls' signals stay connected (the language box aside): a value
    // that differs from what a control shows marks its change index as a
    // user's choice would. Values no control can show read as the defaults.
    m_autoRunBox->setCheckState(Qt::CheckState(
        SettingsTable::ReadInt(QStringLiteral("AutoRunAtStartUp"), {SettingsTable::Unchecked, SettingsTable::Checked})));

    SelectLanguage(Pentagon::GetGlobalSettings()->GetValue(SettingsTable::Key(QStringLiteral("Language"))).toString());

    // Any value other than 0 selects the call button, so no stored number leaves the group without
    // a choice.
    if (SettingsTable::ReadInt(QStringLiteral("DBClickAction")) == 0)
        m_dbToChat->setChecked(true);
    else
        m_dbToCall->setChecked(true);

    // 2 and every unknown number end in the default branch.
    switch (SettingsTable::ReadInt(QStringLiteral("DisplayMode"))) {
    case 0: m_onlyNickname->setChecked(true); break;
    case 1: m_onlyUsername->setChecked(true); break;
    default: m_both->setChecked(true); break;
    }

    m_startMusicBox->setCheckState(Qt::CheckState(
        SettingsTable::ReadInt(QStringLiteral("StartMusic"), {SettingsTable::Unchecked, SettingsTable::Checked})));

    // Without the file the font boxes keep what they show, and no font is applied.
    const QString file = SettingsFile();
    if (!QFileInfo::exists(file))
        return;
    QSettings ini(file, QSettings::IniFormat);
    // Group and key together name "Font/ClearText", the entry slot_ChangeAppFont() writes.
    ini.beginGroup(QStringLiteral("Font"));
    const QString text = ini.value(QStringLiteral("ClearText")).toString();
    ini.endGroup();
    QFont stored;
    // fromString() fails on text that does not describe a font; the size then becomes -1 below and
    // the default row is used.
    const bool readable = !text.isEmpty() && stored.fromString(text);
    if (readable) {
        // The family box shows the stored face, so that a size corrected
        // below is applied to that face and not to whichever face the box
        // happened to show.
        const QSignalBlocker quiet(m_fontFamilyBox);
        m_fontFamilyBox->setCurrentFont(stored);
    }
    const int size = readable ? stored.pointSize() : -1;
    // A stored 10 gives row 2, while 14 or -1 falls back to row 1, which is 9. This box is still
    // connected, so a row that differs from the shown one runs slot_ChangeAppFont(), which applies
    // the family set above at that size and writes it back.
    m_fontSizeBox->setCurrentIndex(size >= kSmallestPointSize && size <= kLargestPointSize
                                       ? size - kSmallestPointSize
                                       : kDefaultSizeRow);
}

void PageGeneral::retranslateUi()
{
    // The box follows the stored language here too. Going through SelectLanguage() matters, as
    // this also runs while a language change is being handled, and the slot would set the language
    // again from inside it.
    SelectLanguage(Pentagon::GetGlobalSettings()->GetValue(SettingsTable::AccountKey(QStringLiteral("Language"))).toString());

    m_groupBox->setTitle(tr("General Settings"));
    m_languageLabel->setText(tr("Set program language to"));
    m_autoRunBox->setText(tr("Start program at system startup"));
    m_dbClickLabel->setText(tr("Double-click a contact"));
    m_dbToChat->setText(tr("Start a chat"));
    m_dbToCall->setText(tr("Start a call"));
    m_displayModeLabel->setText(tr("Display mode of contacts list"));
    m_onlyNickname->setText(tr("Only nickname"));
    m_onlyUsername->setText(tr("Only username"));
    m_both->setText(tr("Nickname + Username"));
    m_startMusicBox->setText(tr("Play music in the login process"));
    m_fontLabel->setText(tr("Choose Font"));
}

void PageGeneral::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

// The number is Qt's check state, 0 for unchecked and 2 for checked, the form loadSettings() casts
// back.
int PageGeneral::autoRunState() const
{
    return int(m_autoRunBox->checkState());
}

QString PageGeneral::language() const
{
    return m_languageBox->currentData().toString();
}

// 0 chat, 1 call, and -1 while neither button is checked, as before the first loadSettings().
int PageGeneral::doubleClickAction() const
{
    return m_dbClickGroup->checkedId();
}

int PageGeneral::startMusicState() const
{
    return int(m_startMusicBox->checkState());
}

// 0 nickname, 1 username, 2 both, and -1 before a button has been checked.
int PageGeneral::displayMode() const
{
    return m_displayModeGroup->checkedId();
}

void PageGeneral::slot_AutoRunSlot(int)
{
    SettingsTable::Mark(SettingsTable::AutoRunAtStartUp);
}

void PageGeneral::slot_SetLanguage(int row)
{
    // Row -1 means no item is selected, so there is no code to store.
    if (row < 0)
        return;
    const QString code = m_languageBox->itemData(row).toString();
    // Stored before it is applied: retranslateUi() reads this key back on a language change and
    // would otherwise reselect the previous language.
    Pentagon::GetGlobalSettings()->SetValue(SettingsTable::AccountKey(QStringLiteral("Language")), code);
    Application::setLanguage(code);
}

void PageGeneral::slot_DbToChat(bool checked)
{
    // A switch toggles two buttons, one off and one on; only the one turned on marks the setting.
    // The display mode slots work the same way.
    if (checked)
        SettingsTable::Mark(SettingsTable::DBClickAction);
}

void PageGeneral::slot_DbToCall(bool checked)
{
    if (checked)
        SettingsTable::Mark(SettingsTable::DBClickAction);
}

void PageGeneral::slot_StartMusic(int)
{
    SettingsTable::Mark(SettingsTable::StartMusic);
}

void PageGeneral::slot_onlyNickname(bool checked)
{
    if (checked)
        SettingsTable::Mark(SettingsTable::DisplayMode);
}

void PageGeneral::slot_onlyUsername(bool checked)
{
    if (checked)
        SettingsTable::Mark(SettingsTable::DisplayMode);
}

void PageGeneral::slot_both(bool checked)
{
    if (checked)
        SettingsTable::Mark(SettingsTable::DisplayMode);
}

// Serves both font boxes and, through the size box, loadSettings().
void PageGeneral::slot_ChangeAppFont()
{
    QFont font = m_fontFamilyBox->currentFont();
    const int size = m_fontSizeBox->currentText().toInt();
    // toInt() gives 0 for text that is no number, and a point size must be above 0.
    if (size <= 0)
        return;
    font.setPointSize(size);
    // Applied before the file is looked for, so the choice holds for the running program even
    // where it can't be stored.
    QApplication::setFont(font);
    // The file is the installation's: it is written only when it exists.
    const QString file = SettingsFile();
    if (!QFileInfo::exists(file))
        return;
    // Replaced by a copy written whole, or left as it was.
    platform::IniFileEdit edit(file);
    // toString() writes the form that fromString() reads in loadSettings().
    edit.Settings().setValue(QStringLiteral("Font/ClearText"), font.toString());
    edit.Commit();
}
