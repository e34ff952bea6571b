/*
 * Shows six settings pages behind a navigation list and turns the marks left by the pages into
 * stored values. The constructor builds the pages, then the stack and the list in one shared
 * order, and last a table of functions that fetch the value for a change index from its page.
 * showPage reloads the pages before the window appears, and the Save slot walks the marked indexes
 * through that table. Save, Cancel and logout all end in closeEvent, which hides the window
 * instead of letting Qt close it.
 */
#include "client/settings/settingswnd.h"

#include "client/settings/navigationtreewidget.h"
#include "client/settings/pageaudio.h"
#include "client/settings/pageebox.h"
#include "client/settings/pagegeneral.h"
#include "client/settings/pagehotkeys.h"
#include "client/settings/pagenetwork.h"
#include "client/settings/pagevoip.h"
#include "client/settings/settingstable.h"
#include "client/shell/pentagon.h"
#include "client/shell/settingshealth.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/separator.h"
#include "platform/autostart.h"
#include "platform/programdir.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTreeWidgetItem>

namespace {

const char kResources[] = ":/MainFrame/Resources/";

QString Resource(const char* name)
{
    return QLatin1String(kResources) + QLatin1String(name);
}

} // namespace

SettingsWnd::SettingsWnd(QWidget* parent)
    : PictureBkWndModel(parent)
{
    m_descLabel = new QLabel(this);
    m_descLabel->setObjectName(QStringLiteral("descriptionLabel"));
    QPalette descPalette = m_descLabel->palette();
    descPalette.setColor(QPalette::WindowText, QColor(255, 255, 255, 255));
    m_descLabel->setPalette(descPalette);
    m_iconLabel = new QLabel(this);
    m_iconLabel->setPixmap(QPixmap(Resource("settings.png")));

    m_saveBtn = new CommonButton(this);
    m_saveBtn->setObjectName(QStringLiteral("saveButton"));
    connect(m_saveBtn, &CommonButton::clicked, this, &SettingsWnd::slot_SaveBtnClicked);
    m_cancelBtn = new CommonButton(this);
    m_cancelBtn->setObjectName(QStringLiteral("cancelButton"));
    // Cancel writes nothing to the store; it takes the same way out as Save, through closeEvent.
    connect(m_cancelBtn, &CommonButton::clicked, this, &SettingsWnd::close);

    m_pageGeneral = new PageGeneral(this);
    m_pageNetwork = new PageNetwork(this);
    m_pageAudio = new PageAudio(this);
    m_pageEBox = new PageEBox(this);
    m_pageVoIP = new PageVoIP(this);
    m_pageHotkeys = new PageHotkeys(this);

    // The stack holds the pages in the list's order: an entry's row is its
    // page's index.
    m_stack = new QStackedWidget(this);
    // This order differs from the Page numbers: VoIP is page 4 but row 3, and E-Box is page 3 but
    // row 5. Move an entry here and its AddEntry call below must move with it.
    for (QWidget* page : std::initializer_list<QWidget*>{m_pageGeneral, m_pageNetwork, m_pageAudio, m_pageVoIP,
                                                          m_pageHotkeys, m_pageEBox})
        m_stack->addWidget(page);

    m_tree = new NavigationTreeWidget(this);
    m_tree->setIconSize(QSize(24, 24));
    m_tree->setFixedWidth(140);
    m_itemGeneral = AddEntry(Resource("general.png"));
    m_itemNetwork = AddEntry(Resource("network.png"));
    m_itemAudio = AddEntry(Resource("audio.png"));
    m_itemVoIP = AddEntry(Resource("voip.png"));
    m_itemHotkeys = AddEntry(Resource("hotkeys.png"));
    m_itemEBox = AddEntry(Resource("F3.png"));
    m_tree->setCurrentItem(m_itemGeneral);
    // Connected after the first selection, so the slot does not run for it. The stack already
    // shows its first page, General, and retranslateUi sets the matching description at the end of
    // the constructor.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &SettingsWnd::slot_ChangePage);

    QGridLayout* grid = GetGridLayout();
    // The white description needs a dark ground: the header row is a band
    // in the title bar's blue.
    auto* band = new QWidget(this);
    band->setObjectName(QStringLiteral("headerBand"));
    band->setAttribute(Qt::WA_StyledBackground, true);
    // The selector by object name keeps the gradient to the band itself. The icon and description
    // labels become children of the band through its layout, and a rule without the selector would
    // reach them as well.
    band->setStyleSheet(QStringLiteral("#headerBand { border-radius: 4px; background: qlineargradient(x1:0, y1:0, "
                                       "x2:0, y2:1, stop:0 rgb(72, 160, 246), stop:1 rgb(38, 128, 228)); }"));
    auto* header = new QHBoxLayout(band);
    header->setContentsMargins(6, 4, 6, 4);
    header->addWidget(m_iconLabel);
    header->addWidget(m_descLabel);
    header->addStretch();
    header->addSpacing(20);
    grid->addWidget(band, 1, 0);
    auto* body = new QHBoxLayout;
    body->addWidget(m_tree);
    body->addWidget(m_stack, 1);
    grid->addLayout(body, 2, 0);
    // This row takes up the spare height, which keeps the separator and the buttons at the bottom.
    grid->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);
    grid->addWidget(new Separator(this), 4, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_saveBtn);
    buttons->addSpacing(10);
    buttons->addWidget(m_cancelBtn);
    grid->addLayout(buttons, 5, 0);
    LayoutTitleBar();

    // Each function reads its page when it is called, so Save gets what the controls hold at that
    // moment and not what they held here. CustomReadMsgHotkey has no entry because it fills three
    // keys and is handled on its own in the Save slot.
    m_values = {
        {SettingsTable::AutoRunAtStartUp, [this] { return QVariant(m_pageGeneral->autoRunState()); }},
        {SettingsTable::Language, [this] { return QVariant(m_pageGeneral->language()); }},
        {SettingsTable::DBClickAction, [this] { return QVariant(m_pageGeneral->doubleClickAction()); }},
        {SettingsTable::StartMusic, [this] { return QVariant(m_pageGeneral->startMusicState()); }},
        {SettingsTable::DisplayMode, [this] { return QVariant(m_pageGeneral->displayMode()); }},
        {SettingsTable::ServerAddress, [this] { return QVariant(m_pageNetwork->serverAddress()); }},
        // The Audio page stores its four values itself, at once; Save never
        // writes them (a list left empty by a missing sound manager would
        // otherwise overwrite the chosen device with -1).
        {SettingsTable::AutoPickupIn, [this] { return QVariant(m_pageEBox->autoPickupIn()); }},
        {SettingsTable::NeedPasswdIn, [this] { return QVariant(m_pageEBox->needPasswdIn()); }},
        {SettingsTable::AllowAutoForwardIn, [this] { return QVariant(m_pageEBox->allowAutoForwardIn()); }},
        {SettingsTable::AutoForwardContactIn, [this] { return QVariant(m_pageEBox->autoForwardContactIn()); }},
        {SettingsTable::AllowManualForwardIn, [this] { return QVariant(m_pageEBox->allowManualForwardIn()); }},
        {SettingsTable::AutoPickupOut, [this] { return QVariant(m_pageEBox->autoPickupOut()); }},
        {SettingsTable::RingDurationOut, [this] { return QVariant(m_pageEBox->ringDurationOut()); }},
        {SettingsTable::NeedPasswdOut, [this] { return QVariant(m_pageEBox->needPasswdOut()); }},
        {SettingsTable::AllowAutoForwardOut, [this] { return QVariant(m_pageEBox->allowAutoForwardOut()); }},
        {SettingsTable::AutoForwardContactOut, [this] { return QVariant(m_pageEBox->autoForwardContactOut()); }},
        {SettingsTable::AllowManualForwardOut, [this] { return QVariant(m_pageEBox->allowManualForwardOut()); }},
        {SettingsTable::VoIPServerAddress, [this] { return QVariant(m_pageVoIP->voipServerAddress()); }},
        {SettingsTable::VoIPShowNumber, [this] { return QVariant(m_pageVoIP->showNumber()); }},
        {SettingsTable::ReadMsgHotkeyType, [this] { return QVariant(m_pageHotkeys->readMsgHotkeyType()); }},
        {SettingsTable::SendMsgHotkeyType, [this] { return QVariant(m_pageHotkeys->sendMsgHotkeyType()); }},
    };

    // Needs the entries, the buttons and the current item, so it comes after all of them are made.
    retranslateUi();

    SetWindowStyle(1);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(650, 550);
}

QTreeWidgetItem* SettingsWnd::AddEntry(const QString& icon)
{
    // Giving the tree as parent appends the item at the top level, so the order of the AddEntry
    // calls decides the rows.
    auto* item = new QTreeWidgetItem(m_tree);
    item->setIcon(0, QIcon(icon));
    return item;
}

QTreeWidgetItem* SettingsWnd::entry(int page) const
{
    // Spelled out as a switch because page numbers do not follow the rows. The nullptr for an
    // unknown number is what lets showPage leave the current entry alone.
    switch (page) {
    case General: return m_itemGeneral;
    case Network: return m_itemNetwork;
    case Audio: return m_itemAudio;
    case EBox: return m_itemEBox;
    case VoIP: return m_itemVoIP;
    case Hotkeys: return m_itemHotkeys;
    default: return nullptr;
    }
}

int SettingsWnd::currentPage() const
{
    QTreeWidgetItem* current = m_tree->currentItem();
    for (int page = 0; page < kPageCount; ++page) {
        if (entry(page) == current)
            return page;
    }
    // Reached when the list has no current item, since every valid page number has an entry.
    return -1;
}

QString SettingsWnd::descriptionText() const
{
    return m_descLabel->text();
}

QString SettingsWnd::ClientProgram()
{
    return QString::fromStdString(platform::ProgramDir()) + QStringLiteral("/Oxu");
}

void SettingsWnd::showPage(int page)
{
    // All pages are loaded, not just the one asked for, because the user can move to another entry
    // without a new showPage and slot_ChangePage loads nothing.
    m_pageGeneral->loadSettings();
    m_pageNetwork->loadSettings();
    m_pageAudio->loadSettings();
    m_pageEBox->loadSettings();
    m_pageVoIP->loadSettings();
    m_pageHotkeys->loadSettings();

    // The page switch itself happens in slot_ChangePage, which runs only if the current item
    // really changes. Asking for the page that is already current leaves the stack and the
    // description as they are.
    if (QTreeWidgetItem* item = entry(page))
        m_tree->setCurrentItem(item);

    // The state is taken once per call, so signing in or out while the window is open does not
    // change the list until the next showPage. Entries are hidden and not removed: removing one
    // would shift the rows after it and break their match with the stack.
    m_signedInShown = SettingsTable::SignedIn();
    for (QTreeWidgetItem* item : {m_itemAudio, m_itemVoIP, m_itemHotkeys})
        item->setHidden(!m_signedInShown);
    m_itemEBox->setHidden(true);

    MoveToScreenCenter(650, 500);
    show();
}

void SettingsWnd::slot_ChangePage(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    // When the list is left without a current item, the slot stays with the previous one.
    QTreeWidgetItem* item = current ? current : previous;
    if (!item)
        return;
    // Hidden entries still count in this index, as their pages do in the stack.
    m_stack->setCurrentIndex(m_tree->indexOfTopLevelItem(item));
    updateDescription(item);
}

// A null item matches no branch and leaves the text unchanged.
void SettingsWnd::updateDescription(QTreeWidgetItem* item)
{
    if (item == m_itemGeneral)
        m_descLabel->setText(m_descGeneral);
    else if (item == m_itemNetwork)
        m_descLabel->setText(m_descNetwork);
    else if (item == m_itemAudio)
        m_descLabel->setText(m_descAudio);
    else if (item == m_itemEBox)
        m_descLabel->setText(m_descEBox);
    else if (item == m_itemVoIP)
        m_descLabel->setText(m_descVoIP);
    // The Hotkeys page has no description: the last one stays.
}

void SettingsWnd::slot_SaveBtnClicked()
{
    GlobalSettings* settings = Pentagon::GetGlobalSettings();
    // Worked out once, so that every value of this pass goes under the same account or, with an
    // empty prefix, under the global keys.
    const QString prefix = SettingsTable::Prefix();
    for (int index : SettingsTable::SaveOrder()) {
        if (!SettingsTable::IsMarked(index))
            continue;
        // Handled before the table lookup, which would find no entry and skip it. SaveOrder puts
        // this index last, so its signal follows the one that a change of type may send.
        if (index == SettingsTable::CustomReadMsgHotkey) {
            QString text;
            int modifiers = 0;
            int key = 0;
            m_pageHotkeys->customReadMsgHotkey(text, modifiers, key);
            settings->SetValue(prefix + QStringLiteral("CustomReadMsgHotkey"), text);
            settings->SetValue(prefix + QStringLiteral("CustomReadMsgHotkeyFlag"), modifiers);
            settings->SetValue(prefix + QStringLiteral("CustomReadMsgHotkeyKey"), key);
            emit signal_ChangeReadMsgHotkey(modifiers, key);
            continue;
        }
        const auto value = m_values.constFind(index);
        // A marked index without a function, such as the audio indexes 7 to 10, is passed over
        // here.
        if (value == m_values.constEnd())
            continue;
        const QVariant saved = (*value)();
        // The value is stored before the steps below act on it. The one value fetched above serves
        // both, so what is announced is what was saved.
        settings->SetValue(prefix + SettingsTable::KeyName(index), saved);
        if (index == SettingsTable::AutoRunAtStartUp) {
            // A disk that refuses the entry is told, and the entry is
            // written once it takes it.
            const bool enable = saved.toInt() == SettingsTable::Checked;
            const QString program = ClientProgram();
            // Both values are captured by copy because the write may be tried again after this
            // method has returned. Only state 2 enables the entry; any other state removes it.
            SettingsHealth::Write(QStringLiteral("autostart"), [enable, program] {
                return enable ? platform::AutoStart::Enable(program) : platform::AutoStart::Disable();
            });
        } else if (index == SettingsTable::DisplayMode && SettingsTable::SignedIn()) {
            // The mode is stored in either case, but announced only in client state 2 or 3.
            emit signal_ChangeDisplayMode(saved.toInt());
        } else if (index == SettingsTable::ReadMsgHotkeyType && saved.toInt() == 0) {
            // Type 0 stands for the built-in combination, so its modifiers and key are sent.
            // Another type sends nothing from here; a custom combination is announced with its own
            // index above.
            emit signal_ChangeReadMsgHotkey(PageHotkeys::kDefaultModifiers, PageHotkeys::kDefaultKey);
        }
    }
    // Runs even if nothing was marked, so Save closes the window in every case.
    close();
}

void SettingsWnd::setSoundPlayer(std::function<void(const QString&)> player)
{
    // Of the six pages only the E-Box page is given the player.
    m_pageEBox->setSoundPlayer(std::move(player));
}

void SettingsWnd::slot_Logout()
{
    // Values marked but not yet saved are not written on logout.
    close();
}

void SettingsWnd::closeEvent(QCloseEvent* event)
{
    // Emitted before hide(), so a directly connected receiver runs while this method is still
    // active. It must not delete the window on the spot, only later, for instance with
    // deleteLater.
    emit signal_SettingsWidgetClose();
    hide();
    // With the event ignored, close() returns false and Qt does no closing of its own, which is
    // why hide() is called by hand.
    event->ignore();
}

void SettingsWnd::retranslateUi()
{
    m_descGeneral = tr("General Settings : Set up all the basics you need to use OXU");
    m_descNetwork = tr("Network Settings : Set up network settings");
    m_descAudio = tr("Audio Settings : Set up sound on your computer");
    m_descVoIP = tr("VoIP Settings : Set up VoIP Settings");
    m_descEBox = tr("EBox Settings : Set up E-Box Settings");

    m_itemGeneral->setText(0, tr("General"));
    m_itemNetwork->setText(0, tr("Network"));
    m_itemAudio->setText(0, tr("Audio"));
    m_itemVoIP->setText(0, tr("VoIP"));
    m_itemHotkeys->setText(0, tr("Hotkeys"));
    m_itemEBox->setText(0, tr("E-Box"));

    setWindowTitle(tr("Settings"));
    SetTitle(tr("Settings"));
    // Has to follow the new description texts, or the label would be given the one in the former
    // language.
    updateDescription(m_tree->currentItem());
    m_saveBtn->setText(QStringLiteral("  %1  ").arg(tr("Save")));
    m_cancelBtn->setText(QStringLiteral("  %1  ").arg(tr("Cancel")));
}
