/*
 * Maps two pairs of radio buttons and one hot-key edit to stored settings. Button ids in each
 * group equal the stored type numbers, so loading checks the button with the stored id and saving
 * reads checkedId() back. Checking a button runs a slot that marks the changed setting, and for
 * the read-message pair also enables or disables the edit. Before loadSettings() has run for a
 * signed-in user no button is checked and both type accessors return -1.
 */
#include "client/settings/pagehotkeys.h"

#include "client/settings/settingstable.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/hotkeylineedit.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

PageHotkeys::PageHotkeys(QWidget* parent)
    : QWidget(parent)
{
    m_readMsgBox = new QGroupBox(this);
    m_defaultBtn = new QRadioButton(m_readMsgBox);
    m_defaultBtn->setObjectName(QStringLiteral("defaultHotkeyButton"));
    m_customBtn = new QRadioButton(m_readMsgBox);
    m_customBtn->setObjectName(QStringLiteral("customHotkeyButton"));
    connect(m_defaultBtn, &QRadioButton::toggled, this, &PageHotkeys::slot_ChangeReadMsgHotkey);
    connect(m_customBtn, &QRadioButton::toggled, this, &PageHotkeys::slot_ChangeReadMsgHotkey);
    m_defaultLabel = new QLabel(m_readMsgBox);
    m_hotkeyEdit = new HotkeyLineEdit(m_readMsgBox);
    m_hotkeyEdit->setObjectName(QStringLiteral("hotkeyEdit"));
    m_hotkeyEdit->setFixedWidth(200);
    // The ids are the stored ReadMsgHotkeyType: 0 default, 1 custom. loadSettings() looks the
    // button up by this number.
    m_readMsgGroup = new QButtonGroup(this);
    m_readMsgGroup->addButton(m_defaultBtn, 0);
    m_readMsgGroup->addButton(m_customBtn, 1);

    m_sendMsgBox = new QGroupBox(this);
    m_ctrlEnterBtn = new QRadioButton(m_sendMsgBox);
    m_enterBtn = new QRadioButton(m_sendMsgBox);
    connect(m_ctrlEnterBtn, &QRadioButton::toggled, this, &PageHotkeys::slot_ChangeSendMsgHotkey);
    connect(m_enterBtn, &QRadioButton::toggled, this, &PageHotkeys::slot_ChangeSendMsgHotkey);
    // The ids are the stored SendMsgHotkeyType: 0 Enter, 1 Ctrl+Enter. They do not follow the
    // order in which the buttons are created.
    m_sendMsgGroup = new QButtonGroup(this);
    m_sendMsgGroup->addButton(m_enterBtn, 0);
    m_sendMsgGroup->addButton(m_ctrlEnterBtn, 1);

    auto* readGrid = new QGridLayout(m_readMsgBox);
    readGrid->addWidget(m_defaultBtn, 0, 0);
    readGrid->addWidget(m_defaultLabel, 0, 1);
    readGrid->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    readGrid->addWidget(m_customBtn, 1, 0);
    readGrid->addWidget(m_hotkeyEdit, 1, 1);
    readGrid->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);

    auto* sendBox = new QVBoxLayout(m_sendMsgBox);
    sendBox->addWidget(m_enterBtn);
    sendBox->addWidget(m_ctrlEnterBtn);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_readMsgBox);
    page->addWidget(m_sendMsgBox);
    page->addStretch();

    retranslateUi();
}

// While nobody is signed in the controls are left untouched.
void PageHotkeys::loadSettings()
{
    if (!SettingsTable::SignedIn())
        return;
    // The buttons are checked with their signals connected, so a load that
    // changes the choice marks it as the user's choice would. A stored type
    // no button stands for reads as the default.
    const int readType = SettingsTable::ReadInt(QStringLiteral("ReadMsgHotkeyType"), {0, 1});
    // Both permitted values have a button, so the lookup finds one. If the button was not yet
    // checked, its signal runs slot_ChangeReadMsgHotkey(), which sets the edit's enabled state to
    // match.
    m_readMsgGroup->button(readType)->setChecked(true);
    // The custom combination is read only for type 1; for type 0 the edit keeps its content and is
    // merely disabled.
    if (readType == 1) {
        GlobalSettings* store = Pentagon::GetGlobalSettings();
        m_hotkeyEdit->setText(store->GetValue(SettingsTable::Key(QStringLiteral("CustomReadMsgHotkey"))).toString());
        // The combination is stored in three parts: the text shown, the key code and the modifier
        // bits. SetHotkey() takes the modifiers first, then the key.
        const int key = store->GetValue(SettingsTable::Key(QStringLiteral("CustomReadMsgHotkeyKey"))).toInt();
        const int modifiers = store->GetValue(SettingsTable::Key(QStringLiteral("CustomReadMsgHotkeyFlag"))).toInt();
        m_hotkeyEdit->SetHotkey(modifiers, key);
    }
    m_sendMsgGroup->button(SettingsTable::ReadInt(QStringLiteral("SendMsgHotkeyType"), {0, 1}))->setChecked(true);
}

void PageHotkeys::retranslateUi()
{
    m_readMsgBox->setTitle(tr("Read message"));
    m_sendMsgBox->setTitle(tr("Send message"));
    m_defaultBtn->setText(tr("Default hotkey"));
    m_customBtn->setText(tr("Custom hotkey"));
    m_ctrlEnterBtn->setText(tr("Ctrl+Enter to Send"));
    m_enterBtn->setText(tr("Enter to Send"));
    // Not translated. It must stay in step with kDefaultModifiers and kDefaultKey, which describe
    // the same combination as numbers.
    m_defaultLabel->setText(QStringLiteral("Ctrl+Alt+X"));
}

void PageHotkeys::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

int PageHotkeys::readMsgHotkeyType() const
{
    return m_readMsgGroup->checkedId();
}

int PageHotkeys::sendMsgHotkeyType() const
{
    return m_sendMsgGroup->checkedId();
}

// Gives the three parts loadSettings() restores, whichever type is selected, so the caller must
// check readMsgHotkeyType() for whether they apply.
void PageHotkeys::customReadMsgHotkey(QString& text, int& modifiers, int& key) const
{
    // An empty edit shows its translated "None"; stored, it is always the
    // English word.
    text = m_hotkeyEdit->text();
    // Comparing with EmptyText() keeps a word of the current interface language out of the store,
    // where it would look like a real key name after a language change.
    if (text.isEmpty() || text == m_hotkeyEdit->EmptyText())
        text = QStringLiteral("None");
    m_hotkeyEdit->GetHotkey(modifiers, key);
}

void PageHotkeys::slot_ChangeReadMsgHotkey(bool)
{
    // Runs for both buttons of a switch; the last call sees the final choice.
    SettingsTable::Mark(SettingsTable::ReadMsgHotkeyType);
    if (m_readMsgGroup->checkedId() != 0) {
        m_hotkeyEdit->setEnabled(true);
        // The combination has a mark of its own because it is saved apart from the type.
        SettingsTable::Mark(SettingsTable::CustomReadMsgHotkey);
    } else {
        m_hotkeyEdit->setEnabled(false);
        // Going back to the default withdraws that mark, so an edit that is now disabled does not
        // count as a changed combination.
        SettingsTable::Unmark(SettingsTable::CustomReadMsgHotkey);
    }
}

// Runs for both buttons of a switch; marking the same index twice does no harm, since only the
// final checkedId() is read.
void PageHotkeys::slot_ChangeSendMsgHotkey(bool)
{
    SettingsTable::Mark(SettingsTable::SendMsgHotkeyType);
}
