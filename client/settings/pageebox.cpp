/*
 * Shows and edits an account's call forwarding options, incoming and outgoing, with a forwarding
 * password and a link to the service's web page. The constructor builds and connects the widgets,
 * loadSettings fills them from the store, and a change marks its key in SettingsTable while the
 * accessors give the current values. The password takes another way: it is checked, encrypted and
 * written to the store at once. The contact list is rebuilt around the stored contact with its
 * signals blocked, so loadSettings reads that contact before it fills the list. Texts and button
 * widths depend on the language and are set together.
 */
#include "client/settings/pageebox.h"

#include "client/settings/settingstable.h"
#include "client/shell/encryptionmgr.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/labelbutton.h"
#include "client/shell/webpageopener.h"
#include "client/shell/widgets/messagewindow.h"
#include "platform/wintext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The most characters either password field takes; a longer paste is cut to its first nine.
constexpr int kPasswordLength = 9;
constexpr int kButtonHeight = 20;
const char kErrorSound[] = "sound/error.wav";

// Lays the widgets out from left to right and returns a layout without a parent, which the caller
// must add to another layout to hand over its ownership. Row({a, nullptr, b}) puts a at the left
// edge and b at the right one; Row({a, b}) keeps both at the left; Row({a, b}, true) pushes both
// to the right.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, bool stretchFirst = false)
{
    // A null entry is the row's stretch; a row without one ends in it.
    auto* row = new QHBoxLayout;
    if (stretchFirst)
        row->addStretch();
    // A leading stretch counts as the row's stretch; a second one at the end would share the free
    // space and centre the widgets.
    bool stretched = stretchFirst;
    for (QWidget* w : widgets) {
        if (w) {
            row->addWidget(w);
        } else {
            row->addStretch();
            stretched = true;
        }
    }
    if (!stretched)
        row->addStretch();
    return row;
}

// Fixes the height only. The width depends on the translated text, so layoutButtonPairs sets it
// once retranslateUi has given the button its text.
LabelButton* MakeButton(QWidget* parent, const char* name)
{
    auto* button = new LabelButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedHeight(kButtonHeight);
    QPalette pal = button->palette();
    pal.setColor(QPalette::WindowText, QColor(255, 255, 255, 255));
    button->setPalette(pal);
    return button;
}

// The range also bounds what is loaded: setValue(15) shows 10 and setValue(-1) shows 0. The "s" is
// display only; value() returns the bare number.
QSpinBox* MakeRingBox(QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setRange(0, 10);
    box->setSuffix(QStringLiteral("s"));
    box->setFixedWidth(50);
    return box;
}

} // namespace

// Creates each group with its rows, arranges the groups, connects the signals and sets the texts
// last. The stored values are not read here; until loadSettings runs the page shows unchecked
// boxes and an empty contact list.
PageEBox::PageEBox(QWidget* parent)
    : QWidget(parent)
{
    // Incoming calls (line -> client).
    m_inBox = new QGroupBox(this);
    m_inAutoPickup = new QCheckBox(m_inBox);
    m_inNeedPasswd = new QCheckBox(m_inBox);
    m_inAllowAutoForward = new QCheckBox(m_inBox);
    m_inContactList = new QComboBox(m_inBox);
    m_inContactList->setObjectName(QStringLiteral("contactList"));
    m_inContactList->setFixedWidth(150);
    m_inAllowManualForward = new QCheckBox(m_inBox);
    m_inRingLabel = new QLabel(m_inBox);
    m_inRingDuration = MakeRingBox(m_inBox);
    auto* inRows = new QVBoxLayout(m_inBox);
    inRows->addLayout(Row({m_inAutoPickup, nullptr, m_inRingLabel, m_inRingDuration}));
    inRows->addLayout(Row({m_inNeedPasswd}));
    inRows->addLayout(Row({m_inAllowAutoForward}));
    inRows->addLayout(Row({m_inContactList}));
    inRows->addLayout(Row({m_inAllowManualForward}));

    // Outgoing calls (client -> line).
    m_outBox = new QGroupBox(this);
    m_outAutoPickup = new QCheckBox(m_outBox);
    m_outNeedPasswd = new QCheckBox(m_outBox);
    m_outAllowAutoForward = new QCheckBox(m_outBox);
    m_outNumber = new QLineEdit(m_outBox);
    m_outNumber->setObjectName(QStringLiteral("forwardNumberEdit"));
    m_outNumber->setFixedWidth(150);
    m_outAllowManualForward = new QCheckBox(m_outBox);
    m_outRingLabel = new QLabel(m_outBox);
    m_outRingDuration = MakeRingBox(m_outBox);
    auto* outRows = new QVBoxLayout(m_outBox);
    // The ring duration has a row of its own: beside "Auto pick up calls"
    // the group is too narrow for both texts.
    outRows->addLayout(Row({m_outAutoPickup}));
    outRows->addLayout(Row({m_outNeedPasswd}));
    outRows->addLayout(Row({m_outAllowAutoForward}));
    outRows->addLayout(Row({m_outNumber}));
    outRows->addLayout(Row({m_outAllowManualForward}));
    outRows->addLayout(Row({m_outRingLabel, m_outRingDuration}));

    // Every dependant starts hidden, as both boxes start unchecked.
    for (QWidget* w : {static_cast<QWidget*>(m_inNeedPasswd), static_cast<QWidget*>(m_inAllowAutoForward),
                       static_cast<QWidget*>(m_inContactList), static_cast<QWidget*>(m_inAllowManualForward),
                       static_cast<QWidget*>(m_inRingLabel), static_cast<QWidget*>(m_inRingDuration),
                       static_cast<QWidget*>(m_outNeedPasswd), static_cast<QWidget*>(m_outAllowAutoForward),
                       static_cast<QWidget*>(m_outNumber), static_cast<QWidget*>(m_outAllowManualForward),
                       static_cast<QWidget*>(m_outRingLabel), static_cast<QWidget*>(m_outRingDuration)})
        w->hide();

    // The forwarding password.
    m_securityBox = new QGroupBox(this);
    m_newPasswdLabel = new QLabel(m_securityBox);
    m_newPasswd = new QLineEdit(m_securityBox);
    m_newPasswd->setObjectName(QStringLiteral("newPasswordEdit"));
    m_confirmPasswdLabel = new QLabel(m_securityBox);
    m_confirmPasswd = new QLineEdit(m_securityBox);
    m_confirmPasswd->setObjectName(QStringLiteral("confirmPasswordEdit"));
    // Both fields get the same length limit; with different ones a long password could be cut in
    // one field only and the two would never match.
    for (QLineEdit* edit : {m_newPasswd, m_confirmPasswd}) {
        edit->setFixedWidth(150);
        edit->setMaxLength(kPasswordLength);
        edit->setEchoMode(QLineEdit::Password);
    }
    m_modifyBtn = MakeButton(m_securityBox, "modifyButton");
    m_clearBtn = MakeButton(m_securityBox, "clearButton");
    auto* securityRows = new QVBoxLayout(m_securityBox);
    // The stretch between label and field lines both fields up at the right edge, however long the
    // translated labels are.
    securityRows->addLayout(Row({m_newPasswdLabel, nullptr, m_newPasswd}));
    securityRows->addLayout(Row({m_confirmPasswdLabel, nullptr, m_confirmPasswd}));
    securityRows->addLayout(Row({m_modifyBtn, m_clearBtn}, true));

    m_controlBox = new QGroupBox(this);
    m_stopBtn = MakeButton(m_controlBox, "stopServerButton");
    m_restartBtn = MakeButton(m_controlBox, "restartServerButton");
    auto* controlRows = new QVBoxLayout(m_controlBox);
    controlRows->addWidget(m_stopBtn);
    controlRows->addWidget(m_restartBtn);

    m_serviceBox = new QGroupBox(this);
    m_serviceLabel = new QLabel(m_serviceBox);
    m_applyBtn = MakeButton(m_serviceBox, "applyButton");
    auto* serviceRow = new QHBoxLayout(m_serviceBox);
    serviceRow->addWidget(m_serviceLabel);
    serviceRow->addStretch();
    serviceRow->addWidget(m_applyBtn);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->addWidget(m_inBox);
    top->addWidget(m_outBox);
    page->addLayout(top);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_securityBox);
    middle->addWidget(m_controlBox);
    page->addLayout(middle);
    page->addWidget(m_serviceBox);
    page->addStretch();

    // Connected only when the widgets stand at their starting values, so building the page runs no
    // slot and marks no key.
    connect(m_inAutoPickup, &QCheckBox::stateChanged, this, &PageEBox::InSettings_AutoPickupCall_CheckBox_StateChanged);
    connect(m_inNeedPasswd, &QCheckBox::stateChanged, this, &PageEBox::InSettings_IsNeedPasswd_CheckBox_StateChanged);
    connect(m_inAllowAutoForward, &QCheckBox::stateChanged, this,
            &PageEBox::InSettings_AllowAutoForward_CheckBox_StateChanged);
    connect(m_inAllowManualForward, &QCheckBox::stateChanged, this,
            &PageEBox::InSettings_AllowManualForward_CheckBox_StateChanged);
    connect(m_inRingDuration, &QSpinBox::valueChanged, this, &PageEBox::InSettings_RingDuration_SpinBox_ValueChanged);
    connect(m_inContactList, &QComboBox::currentIndexChanged, this,
            &PageEBox::InSettings_NumberList_ComboBox_IndexChanged);
    connect(m_outAutoPickup, &QCheckBox::stateChanged, this, &PageEBox::OutSettings_AutoPickupCall_CheckBox_StateChanged);
    connect(m_outNeedPasswd, &QCheckBox::stateChanged, this, &PageEBox::OutSettings_IsNeedPasswd_CheckBox_StateChanged);
    connect(m_outAllowAutoForward, &QCheckBox::stateChanged, this,
            &PageEBox::OutSettings_AllowAutoForward_CheckBox_StateChanged);
    connect(m_outAllowManualForward, &QCheckBox::stateChanged, this,
            &PageEBox::OutSettings_AllowManualForward_CheckBox_StateChanged);
    connect(m_outRingDuration, &QSpinBox::valueChanged, this, &PageEBox::OutSettings_RingDuration_SpinBox_ValueChanged);
    connect(m_outNumber, &QLineEdit::textChanged, this, &PageEBox::OutSettings_NumberList_LineEdit_textChanged);
    connect(m_modifyBtn, &LabelButton::MouseReleased, this, &PageEBox::slot_UpdateBtnClicked);
    connect(m_clearBtn, &LabelButton::MouseReleased, this, &PageEBox::slot_ClearBtnClicked);
    connect(m_applyBtn, &LabelButton::MouseReleased, this, &PageEBox::slot_StartEBoxBtnClicked);

    // Must come after all widgets exist, since it sets texts on every group and measures the
    // buttons.
    retranslateUi();
}

// Copies the stored values into the widgets. A key without a value reads as 0 or an empty string,
// which leaves a box unchecked and the number empty. A check state is stored as Qt's number, so 2
// checks a box and 0 clears it.
void PageEBox::loadSettings()
{
    // The keys belong to a signed-in account; without one the widgets keep what they show.
    if (!SettingsTable::SignedIn())
        return;
    GlobalSettings* store = Pentagon::GetGlobalSettings();
    auto read = [store](const char* name) { return store->GetValue(SettingsTable::Key(QLatin1String(name))); };

    // Read before the list is filled, because fillContactList selects the row that matches this
    // member. It is kept so that a later refill can find the same contact again.
    m_storedContact = read("AutoForwardContactIn").toString();
    fillContactList(Pentagon::GetCurrentUser()->GetFriendList());

    // The boxes keep their signals: a value that differs from what a box
    // shows marks its key, and a checked "Auto pick up" shows its group.
    m_inAutoPickup->setCheckState(Qt::CheckState(read("AutoPickupIn").toInt()));
    m_inNeedPasswd->setCheckState(Qt::CheckState(read("NeedPasswdIn").toInt()));
    m_inAllowAutoForward->setCheckState(Qt::CheckState(read("AllowAutoForwardIn").toInt()));
    m_inAllowManualForward->setCheckState(Qt::CheckState(read("AllowManualForwardIn").toInt()));
    selectContact(m_storedContact);
    m_outAutoPickup->setCheckState(Qt::CheckState(read("AutoPickupOut").toInt()));
    m_outNeedPasswd->setCheckState(Qt::CheckState(read("NeedPasswdOut").toInt()));
    m_outAllowAutoForward->setCheckState(Qt::CheckState(read("AllowAutoForwardOut").toInt()));
    m_outAllowManualForward->setCheckState(Qt::CheckState(read("AllowManualForwardOut").toInt()));
    // A stored duration outside 0 to 10 is brought to the nearer bound by the spin box.
    m_outRingDuration->setValue(read("RingDurationOut").toInt());
    m_outNumber->setText(read("AutoForwardContactOut").toString());
}

// Rebuilds the list from the given friends and selects the stored contact again, not the row that
// was current before the call. An empty array leaves the list empty with no current row.
void PageEBox::fillContactList(const CFriendInfoArray& friends)
{
    // Refilling and reselecting move the current row; that is not the
    // user's choice, so it marks nothing: an unchosen friend must never
    // become the forwarding target by a Save of another page.
    const QSignalBlocker quiet(m_inContactList);
    // Clearing drops the current row, and the first item added to an empty combo box becomes
    // current by itself. Both would emit currentIndexChanged, so the blocker has to be in place
    // before this line.
    m_inContactList->clear();
    for (const StructFriendInfo& info : friends) {
        // Both names go into one arg call, so a "%2" inside a login name stays text and is not
        // replaced by the nickname.
        const QString text = QStringLiteral("%1(%2)").arg(platform::FromWide(info.szLoginID, LOGIN_ID_LEN),
                                                         platform::FromWide(info.szNickName, NICKNAME_LEN));
        const QIcon icon(QStringLiteral(":/MainFrame/Resources/avatar/32x32/default_small_%1.png")
                             .arg(info.nPictureIndex));
        // The text is for display alone; the unit id travels as item data, where selectContact and
        // autoForwardContactIn look it up.
        m_inContactList->addItem(icon, text, int(info.globalID.nUnitID));
    }
    selectContact(m_storedContact);
}

// Selects the friend whose unit id, written in decimal, equals the given string. With ids 1001 and
// 1002 in the list, "1002" gives row 1.
void PageEBox::selectContact(const QString& value)
{
    // Blockers nest: each restores the state it found, so on return to fillContactList the signals
    // are still blocked, while after a direct call from loadSettings they are live again.
    const QSignalBlocker quiet(m_inContactList);
    int row = -1;
    for (int i = 0; i < m_inContactList->count(); ++i) {
        if (m_inContactList->itemData(i).toString() == value) {
            row = i;
            break;
        }
    }
    // Without a match the first friend is shown, or no row (-1) when the list is empty. The
    // blocked signal keeps this fallback from marking the contact's key.
    m_inContactList->setCurrentIndex(row >= 0 ? row : (m_inContactList->count() > 0 ? 0 : -1));
}

// Sets every visible text and the message texts kept in members. It runs at the end of the
// constructor and again on each language change, so it must stay repeatable: it only replaces
// texts and creates nothing.
void PageEBox::retranslateUi()
{
    m_inBox->setTitle(tr("E-Box In Settings(PSTN-PC-PC)"));
    m_outBox->setTitle(tr("E-Box Out Settings(PC-PC-PSTN)"));
    for (QCheckBox* box : {m_inAutoPickup, m_outAutoPickup})
        box->setText(tr("Auto pick up calls"));
    for (QCheckBox* box : {m_inNeedPasswd, m_outNeedPasswd})
        box->setText(tr("Need password"));
    for (QCheckBox* box : {m_inAllowAutoForward, m_outAllowAutoForward})
        box->setText(tr("Allow auto forward"));
    for (QCheckBox* box : {m_inAllowManualForward, m_outAllowManualForward})
        box->setText(tr("Allow manual forward"));
    for (QLabel* label : {m_inRingLabel, m_outRingLabel})
        label->setText(tr("Ring duration"));

    m_securityBox->setTitle(QStringLiteral("E-Box Security Settings"));
    m_newPasswdLabel->setText(tr("New Password"));
    m_confirmPasswdLabel->setText(tr("Confirm New Password"));
    // The spaces around the word count in the text's width and so give the button its side
    // margins.
    m_modifyBtn->SetText(QStringLiteral("    %1    ").arg(tr("Modify")));
    m_modifyBtn->setToolTip(tr("Modify your forwarding password"));
    m_clearBtn->SetText(QStringLiteral("    %1    ").arg(tr("Clear")));
    m_clearBtn->setToolTip(tr("Clear your input"));

    m_controlBox->setTitle(tr("E-Box Manual Control"));
    m_stopBtn->SetText(QStringLiteral("  %1  ").arg(tr("Stop Server")));
    m_stopBtn->setToolTip(tr("Stop E-Box Server"));
    m_restartBtn->SetText(QStringLiteral("  %1  ").arg(tr("Restart Server")));
    m_restartBtn->setToolTip(QStringLiteral("Restart E-Box Server"));

    m_serviceBox->setTitle(tr("Service"));
    m_serviceLabel->setText(tr("Start E-Box Service"));
    m_applyBtn->SetText(QStringLiteral("  %1  ").arg(tr("Apply Now!")));
    m_applyBtn->setToolTip(tr("Start E-Box service"));
    // Has to follow the SetText calls above, since the widths are measured from the new texts.
    layoutButtonPairs();

    // These are held as members because the password slot shows them later; a message shown after
    // a language change is then in the new language.
    m_textEmptyPasswd = tr("Password can not be empty, please check your input.");
    m_textPasswdDiffer = tr("Password does not match, please check your input.");
    m_textPasswdStored = tr("Update password  OK!");
    m_textPasswdUnstorable = tr("The password can not contain \"$\", please check your input.");
    m_textServerStopped = tr("Server has stopped, the functions of E-Box will be not available.");
    m_textServerRestarted = tr("Server has restarted, enjoy E-Box services.");
}

// setFixedWidth is QWidget's and sizes the whole button, while SetFixedWidth, with a capital S, is
// LabelButton's own. The two are easily confused, and both are needed here.
void PageEBox::layoutButtonPairs()
{
    // Both buttons of a pair take the wider text's width; Modify and Clear
    // centre their texts in it.
    const int editWidth = std::max(m_modifyBtn->GetTextWidth(), m_clearBtn->GetTextWidth());
    for (LabelButton* button : {m_modifyBtn, m_clearBtn}) {
        const int textWidth = button->GetTextWidth();
        button->setFixedWidth(editWidth);
        button->SetFixedWidth(textWidth);
        // Half the button less half the text gives the left offset. With texts 80 and 60 wide both
        // buttons are 80 wide; the wider text starts at 0 and the narrower at 40 - 30 = 10.
        button->MoveTo(editWidth / 2 - textWidth / 2, 0);
    }
    const int serverWidth = std::max(m_stopBtn->GetTextWidth(), m_restartBtn->GetTextWidth());
    for (LabelButton* button : {m_stopBtn, m_restartBtn}) {
        button->setFixedWidth(serverWidth);
        button->SetFixedWidth(serverWidth);
    }
}

void PageEBox::changeEvent(QEvent* event)
{
    // Qt sends this event when a translator is installed or removed. The event still goes on to
    // QWidget afterwards.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void PageEBox::hideEvent(QHideEvent* event)
{
    // The message window is a single shared instance and no child of this page, so it would stay
    // on the screen when the page is left or the window closes.
    MessageWindow::Instance()->hide();
    QWidget::hideEvent(event);
}

// The check boxes are reported as Qt::CheckState numbers, 0 for unchecked and 2 for checked, the
// same form in which loadSettings reads them back. Changing one side alone would break the round
// trip.
int PageEBox::autoPickupIn() const { return int(m_inAutoPickup->checkState()); }
int PageEBox::needPasswdIn() const { return int(m_inNeedPasswd->checkState()); }
int PageEBox::allowAutoForwardIn() const { return int(m_inAllowAutoForward->checkState()); }
int PageEBox::allowManualForwardIn() const { return int(m_inAllowManualForward->checkState()); }
int PageEBox::autoPickupOut() const { return int(m_outAutoPickup->checkState()); }
int PageEBox::ringDurationOut() const { return m_outRingDuration->value(); }
int PageEBox::needPasswdOut() const { return int(m_outNeedPasswd->checkState()); }
int PageEBox::allowAutoForwardOut() const { return int(m_outAllowAutoForward->checkState()); }
QString PageEBox::autoForwardContactOut() const { return m_outNumber->text(); }
int PageEBox::allowManualForwardOut() const { return int(m_outAllowManualForward->checkState()); }

// Returns the unit id of the friend in the current row, or 0 when no row is selected, as with an
// empty friend list.
int PageEBox::autoForwardContactIn() const
{
    if (m_inContactList->currentIndex() < 0)
        return 0;
    return m_inContactList->currentData(Qt::UserRole).toInt();
}

// Shows the dependent options only for a fully checked box; the partly checked state (1) hides
// them like 0 does. Hiding leaves their values alone, so checking the box again brings back the
// earlier choices.
void PageEBox::InSettings_AutoPickupCall_CheckBox_StateChanged(int state)
{
    const bool shown = state == Qt::Checked;
    for (QWidget* w : {static_cast<QWidget*>(m_inNeedPasswd), static_cast<QWidget*>(m_inAllowAutoForward),
                       static_cast<QWidget*>(m_inContactList), static_cast<QWidget*>(m_inAllowManualForward)})
        w->setVisible(shown);
    // The incoming group has no ring duration of its own.
    m_inRingLabel->hide();
    m_inRingDuration->hide();
    // Only the key is marked; the slot passes no value on. The accessor reads the box's state when
    // it is asked for, so several clicks need no record of their own.
    SettingsTable::Mark(SettingsTable::AutoPickupIn);
}

void PageEBox::InSettings_IsNeedPasswd_CheckBox_StateChanged(int)
{
    SettingsTable::Mark(SettingsTable::NeedPasswdIn);
}

void PageEBox::InSettings_AllowAutoForward_CheckBox_StateChanged(int)
{
    SettingsTable::Mark(SettingsTable::AllowAutoForwardIn);
}

void PageEBox::InSettings_AllowManualForward_CheckBox_StateChanged(int)
{
    SettingsTable::Mark(SettingsTable::AllowManualForwardIn);
}

// Marks no key, since loadSettings reads no incoming duration and the box stays hidden.
void PageEBox::InSettings_RingDuration_SpinBox_ValueChanged(int) {}

// The page's own refills and selections block this signal, so a row change that arrives here marks
// the contact as chosen.
void PageEBox::InSettings_NumberList_ComboBox_IndexChanged(int)
{
    SettingsTable::Mark(SettingsTable::AutoForwardContactIn);
}

// Works like its incoming counterpart, but the ring duration belongs to the options shown and
// hidden here, because the outgoing group does store one.
void PageEBox::OutSettings_AutoPickupCall_CheckBox_StateChanged(int state)
{
    const bool shown = state == Qt::Checked;
    for (QWidget* w : {static_cast<QWidget*>(m_outNeedPasswd), static_cast<QWidget*>(m_outAllowAutoForward),
                       static_cast<QWidget*>(m_outAllowManualForward), static_cast<QWidget*>(m_outRingLabel),
                       static_cast<QWidget*>(m_outRingDuration), static_cast<QWidget*>(m_outNumber)})
        w->setVisible(shown);
    SettingsTable::Mark(SettingsTable::AutoPickupOut);
}

void PageEBox::OutSettings_IsNeedPasswd_CheckBox_StateChanged(int)
{
    SettingsTable::Mark(SettingsTable::NeedPasswdOut);
}

void PageEBox::OutSettings_AllowAutoForward_CheckBox_StateChanged(int)
{
    SettingsTable::Mark(SettingsTable::AllowAutoForwardOut);
}

void PageEBox::OutSettings_AllowManualForward_CheckBox_StateChanged(int)
{
    SettingsTable::Mark(SettingsTable::AllowManualForwardOut);
}

void PageEBox::OutSettings_RingDuration_SpinBox_ValueChanged(int)
{
    SettingsTable::Mark(SettingsTable::RingDurationOut);
}

// Follows textChanged, which also fires when the program sets the text; a number loaded by
// loadSettings can therefore mark the key as well as typing can.
void PageEBox::OutSettings_NumberList_LineEdit_textChanged(const QString&)
{
    SettingsTable::Mark(SettingsTable::AutoForwardContactOut);
}

// Shows a text in the shared message window and plays the sound with it. The window is reused by
// others, so its handlers, type and text are all set anew on each call.
void PageEBox::showMessage(const QString& text)
{
    MessageWindow* box = MessageWindow::Instance();
    // Drops every receiver of the OK signal. A handler left connected by an earlier user of the
    // window would otherwise run when this message is confirmed.
    QObject::disconnect(box, &MessageWindow::OKBtnClickedSignal, nullptr, nullptr);
    box->SetType(0);
    box->SetText(text);
    box->ShowMessage();
    // The player is optional; without one the message appears silently.
    if (m_soundPlayer)
        m_soundPlayer(QLatin1String(kErrorSound));
}

void PageEBox::clearPasswords()
{
    m_newPasswd->clear();
    m_confirmPasswd->clear();
}

// Runs the checks in order and reports only the first that fails: empty, then different, then not
// storable. With "abc" and "abd" the user sees the mismatch text and the store is not touched. A
// new password replaces the former one without asking for it.
void PageEBox::slot_UpdateBtnClicked(QMouseEvent* event)
{
    // Releases of other mouse buttons leave both fields as typed, since the return comes before
    // the clearing at the end.
    if (!event || event->button() != Qt::LeftButton)
        return;
    const QString typed = m_newPasswd->text();
    if (typed.isEmpty()) {
        showMessage(m_textEmptyPasswd);
    } else if (m_confirmPasswd->text() != typed) {
        showMessage(m_textPasswdDiffer);
    } else if (!EncryptionMgr::IsStorable(typed)) {
        // The cipher pads with '$' and cuts there when reading back: such a
        // password could be stored but never be matched.
        showMessage(m_textPasswdUnstorable);
    } else {
        IEncryptionMgr* cipher = Pentagon::GetCurrentUser()->GetEncryptionMgr();
        // Declared outside the if below, because cipher may point to it until Encrypt has returned
        // and its result has been copied.
        EncryptionMgr fallback;
        if (!cipher)
            cipher = &fallback;
        // The cipher works on bytes in the system's local encoding, so a password with characters
        // beyond ASCII matches only where the same encoding is used. The array is named to keep
        // the bytes alive during the call.
        const QByteArray plain = typed.toLocal8Bit();
        const QString hex = QString::fromLatin1(cipher->Encrypt(plain.constData()));
        // Written to the store directly and under the account's key, without a Mark, so the change
        // does not wait for a Save.
        Pentagon::GetGlobalSettings()->SetValue(SettingsTable::AccountKey(QStringLiteral("ForwardPasswd")), hex);
        showMessage(m_textPasswdStored);
    }
    // Reached after a success and after each failed check alike; after a mistake the user types
    // both fields again.
    clearPasswords();
}

void PageEBox::slot_ClearBtnClicked(QMouseEvent* event)
{
    if (event && event->button() == Qt::LeftButton)
        clearPasswords();
}

// Builds the login link from the portal's base address and the user's credentials. It returns an
// empty string when the base is malformed, has no host or is neither http nor https, so the caller
// can tell that there is no link by its being empty.
QString PageEBox::ServiceLink(const QString& webBase, const QString& account, const QString& password)
{
    // Strict parsing refuses a malformed address; the default tolerant mode would try to mend it.
    const QUrl base(webBase, QUrl::StrictMode);
    const QString scheme = base.scheme().toLower();
    if (!base.isValid() || base.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    QString root = webBase;
    // The path below begins with its own slash, so all trailing ones are cut, whether the base
    // ends in one or in several.
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    // Percent-encoding keeps a "&" or "=" in the account or password from splitting the query:
    // "a&b" becomes "a%26b". All three values must go into one arg call, for a chained second arg
    // would take the "%26" of an earlier value for a place marker.
    return QStringLiteral("%1/LoginFromHalbrinServices?account=%2&password=%3&id=2")
        .arg(root, QString::fromLatin1(QUrl::toPercentEncoding(account)),
             QString::fromLatin1(QUrl::toPercentEncoding(password)));
}

// Opens the service's page on a left-button release. The link is built anew on each click, so it
// follows the user's current base address, account and password.
void PageEBox::slot_StartEBoxBtnClicked(QMouseEvent* event)
{
    if (!event || event->button() != Qt::LeftButton)
        return;
    CurrentUserInfo* user = Pentagon::GetCurrentUser();
    const QString link = ServiceLink(user->GetWebBaseUrl(), user->GetAccount(), user->GetPassword());
    // Until the service has named its portal there is nothing to open; the
    // user is told so.
    WebPageOpener::Open(QUrl(link, QUrl::StrictMode));
}
