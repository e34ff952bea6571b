/*
 * Turns a country and a typed, clicked or recalled number into a call request. The country box
 * sets the code label, the keys and the recent-calls menu fill the number field, and
 * slot_CallAction checks that field before placeCall builds the participants, emits
 * signal_CallCertainPhone and stores the recent call. Requests from the phone book reach placeCall
 * through slot_CallCertainNumber and bypass the field. A successful slot_OnLogined loads the
 * account's recent calls and number completer; slot_Logout empties the page and removes the file
 * of remembered numbers.
 */
#include "client/calls/dialmgr.h"

#include "client/shell/accountfolder.h"
#include "client/shell/phoneparticipant.h"
#include "client/bridge/staticcombobox.h"
#include "client/calls/callrecordmenu.h"
#include "client/calls/callrecordmenuitem.h"
#include "client/calls/callruletext.h"
#include "client/calls/iphonebook.h"
#include "client/calls/padkey.h"
#include "client/calls/phonebook.h"
#include "client/shell/icountrylist.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/messagewindow.h"
#include "client/shell/widgets/separator.h"
#include "platform/owneronly.h"
#include "platform/wintext.h"

#include <QApplication>
#include <QCompleter>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBrowser>
#include <QVBoxLayout>

// The page that the static reloadInstanceCountryList reaches: the one constructed last, or null
// once that page is destroyed.
DialMgr* DialMgr::s_instance = nullptr;

namespace {

const char kResources[] = ":/MainFrame/Resources/";
const char kDefaultCode[] = "0086";
const char kErrorSound[] = "sound/error.wav";
// Shared by placeCall and slot_AddRecord, so calls from both sources show their dates in the same
// form.
const char kDateFormat[] = "yyyy-MM-dd hh:mm:ss";

QString Resource(const QString& name)
{
    return QString::fromLatin1(kResources) + name;
}

int ClientState()
{
    return Pentagon::GetSharedState()->GetValue();
}

// Accepts states 2 and 3, whereas playKeyTone asks for exactly 2.
bool SignedIn()
{
    const int state = ClientState();
    return state == 2 || state == 3;
}

// Maps country name to code. Without a country list the table is empty, which leaves the country
// box without entries.
QHash<QString, QString> CommonCountries()
{
    ICountryList* list = Pentagon::GetCurrentUser()->GetCountryList();
    return list ? list->GetCommonCountryTable() : QHash<QString, QString>();
}

// Gives an entry such as "China(0086)". selectDefaultCountry searches for this exact text and
// slot_CountryChanged cuts the name off at the "(", so a change of format must be made in those
// places too.
QString CountryItem(const QString& name, const QString& code)
{
    return QStringLiteral("%1(%2)").arg(name, code);
}

// Each stem needs three pictures: "callbtn" loads callbtn_normal.png, callbtn_hover.png and
// callbtn_press.png from the resource folder.
AbstractBtn* PictureButton(QWidget* parent, const QString& stem)
{
    auto* button = new AbstractBtn(parent);
    button->setMouseTracking(true);
    button->SetNormalPixmap(Resource(stem + QStringLiteral("_normal.png")));
    button->SetHoverPixmap(Resource(stem + QStringLiteral("_hover.png")));
    button->SetPressPixmap(Resource(stem + QStringLiteral("_press.png")));
    return button;
}

QPalette PaletteA(QPalette p)
{
    p.setColor(QPalette::WindowText, QColor(255, 255, 255));
    p.setColor(QPalette::ButtonText, QColor(255, 255, 255));
    return p;
}

// Works on a copy of the widget's own palette, so the roles not set here keep their colours.
QPalette PaletteB(QPalette p)
{
    p.setColor(QPalette::Highlight, QColor(197, 231, 246));
    p.setColor(QPalette::HighlightedText, QColor(0, 0, 0));
    return p;
}

// button() is the button that caused the event, so releasing the right button over a key does
// nothing, and neither does a null event.
bool LeftButton(const QMouseEvent* event)
{
    return event && event->button() == Qt::LeftButton;
}

} // namespace

// The order matters: the country box is connected before it is filled, so that the first selection
// already sets the code, and by then the code and example labels it writes to must exist.
// layoutPage and retranslateUi come last because they use all the widgets.
DialMgr::DialMgr(QWidget* parent)
    : QWidget(parent)
{
    s_instance = this;
    setMouseTracking(true);

    // One index ties together a key's slot, its picture and its entry in kSessionPadKeys.
    // Reordering one of them alone would make a button show one key and type another.
    void (DialMgr::*const keySlots[12])(QMouseEvent*) = {
        &DialMgr::slot_Press_1, &DialMgr::slot_Press_2, &DialMgr::slot_Press_3,    &DialMgr::slot_Press_4,
        &DialMgr::slot_Press_5, &DialMgr::slot_Press_6, &DialMgr::slot_Press_7,    &DialMgr::slot_Press_8,
        &DialMgr::slot_Press_9, &DialMgr::slot_Press_star, &DialMgr::slot_Press_0, &DialMgr::slot_Press_well};
    for (int i = 0; i < 12; ++i) {
        m_keys[i] = PictureButton(this, QStringLiteral("phonekeys/") + QLatin1String(kSessionPadKeys[i].stem));
        m_keys[i]->setObjectName(QStringLiteral("key_") + QLatin1String(kSessionPadKeys[i].stem));
        m_keys[i]->setFixedHeight(22);
        connect(m_keys[i], &AbstractBtn::MouseReleased, this, keySlots[i]);
    }

    m_countryBox = new StaticComboBox(this);
    m_countryBox->setFixedHeight(20);
    m_countryBox->setMinimumWidth(100);
    m_countryBox->setPalette(PaletteB(m_countryBox->palette()));
    m_stepOneLabel = new QLabel(this);
    m_stepOneLabel->setWordWrap(true);
    m_stepTwoLabel = new QLabel(this);
    m_stepTwoLabel->setWordWrap(true);
    m_exampleCaption = new QLabel(this);
    m_exampleNumber = new QLabel(QStringLiteral("0108928xxxx"), this);
    m_exampleNumber->setWordWrap(true);
    m_exampleNumber->hide();
    m_codeLabel = new QLabel(this);
    m_codeLabel->setObjectName(QStringLiteral("codeLabel"));
    m_codeLabel->setFixedWidth(35);
    m_numberEdit = new ClearLineEdit(this);
    m_numberEdit->setFixedHeight(20);
    m_numberEdit->setMinimumWidth(100);
    m_numberEdit->setMaxLength(MaxNumberLength);
    connect(m_numberEdit, &QLineEdit::returnPressed, this, &DialMgr::slot_CallAction);

    m_rulesBtn = new CommonButton(this);
    m_rulesBtn->setFixedHeight(20);
    m_rulesBtn->setPalette(PaletteA(m_rulesBtn->palette()));
    connect(m_rulesBtn, &QPushButton::clicked, this, &DialMgr::slot_ShowHideCallRule);
    m_rulesPanel = new QWidget(this);
    m_rulesText = new QTextBrowser(m_rulesPanel);
    m_rulesText->setFixedHeight(100);
    auto* rulesLayout = new QVBoxLayout(m_rulesPanel);
    rulesLayout->setContentsMargins(0, 0, 0, 0);
    rulesLayout->addWidget(m_rulesText);
    m_rulesPanel->hide();

    m_callBtn = PictureButton(this, QStringLiteral("callbtn"));
    connect(m_callBtn, &AbstractBtn::MouseReleased, this, &DialMgr::slot_Call);
    m_phoneBookBtn = PictureButton(this, QStringLiteral("phonebook"));
    m_phoneBookBtn->setFixedSize(32, 32);
    connect(m_phoneBookBtn, &AbstractBtn::MouseReleased, this, &DialMgr::slot_OpenPhoneBook);

    m_recentBtn = new QPushButton(this);
    m_recentBtn->setFixedSize(20, 20);
    m_recordMenu = new CallRecordMenu(this);
    m_recordMenu->setPalette(PaletteB(m_recordMenu->palette()));
    m_recentBtn->setMenu(m_recordMenu);
    // The menu reports its fixed entries here as well; the slot tells them apart by their data.
    connect(m_recordMenu, &QMenu::triggered, this, &DialMgr::slot_MenuItemTriggered);
    connect(m_recordMenu, &CallRecordMenu::signal_ViewRecords, this, &DialMgr::signal_ViewHistory);

    // The phone book's requests pass on unchanged; other windows ask it
    // through the current-user record.
    m_phoneBook = new Phonebook();
    connect(m_phoneBook, &Phonebook::signal_UpdateCertainNumberInfo, this, &DialMgr::signal_UpdateCertainNumberInfo);
    connect(m_phoneBook, &Phonebook::signal_AddPhoneNumber, this, &DialMgr::signal_AddPhoneNumber);
    connect(m_phoneBook, &Phonebook::signal_DelPhoneNumber, this, &DialMgr::signal_DelPhoneNumber);
    connect(m_phoneBook, &Phonebook::signal_RefreshPhoneBook, this, &DialMgr::signal_RefreshPhoneBook);
    connect(m_phoneBook, &Phonebook::signal_CallCertainNumber, this, &DialMgr::slot_CallCertainNumber);
    // slot_CallAction also finds the phone book through this record. The phone book has no parent,
    // so the destructor must withdraw and delete it.
    Pentagon::GetCurrentUser()->SetPhoneBook(m_phoneBook);

    // Every change of the selection, the box's own first one while it is
    // filled included, sets the code.
    connect(m_countryBox, &QComboBox::currentTextChanged, this, &DialMgr::slot_CountryChanged);
    reloadCountryList();
    layoutPage();
    retranslateUi();
}

// Both pointers are reset only while they still refer to this page, so a page created later keeps
// its own registration. The phone book is withdrawn before it is deleted, or the current-user
// record would be left with a dangling pointer.
DialMgr::~DialMgr()
{
    if (s_instance == this)
        s_instance = nullptr;
    CurrentUserInfo* hub = Pentagon::GetCurrentUser();
    if (hub->GetPhoneBook() == m_phoneBook)
        hub->SetPhoneBook(nullptr);
    delete m_phoneBook;
}

// The widgets already exist as children of the page; this places them from top to bottom. Hidden
// ones, such as the rules panel, take no room until they are shown.
void DialMgr::layoutPage()
{
    // The rows start without a parent; addLayout hands each one to the page layout, which then
    // owns it.
    auto row = [] {
        auto* r = new QHBoxLayout;
        r->setContentsMargins(0, 0, 0, 0);
        return r;
    };
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(new Separator(this));
    auto* rulesRow = row();
    rulesRow->addStretch();
    rulesRow->addWidget(m_rulesBtn);
    page->addLayout(rulesRow);
    page->addWidget(m_rulesPanel);
    page->addWidget(new Separator(this));
    page->addWidget(m_stepOneLabel);
    auto* countryRow = row();
    countryRow->addWidget(m_countryBox);
    page->addLayout(countryRow);
    page->addSpacing(10);
    page->addWidget(m_stepTwoLabel);
    auto* numberRow = row();
    numberRow->addWidget(m_codeLabel);
    numberRow->addWidget(m_numberEdit);
    numberRow->addWidget(m_recentBtn);
    page->addLayout(numberRow);
    auto* exampleRow = row();
    exampleRow->addSpacerItem(new QSpacerItem(1, 20, QSizePolicy::Fixed, QSizePolicy::Fixed));
    exampleRow->addWidget(m_exampleCaption);
    exampleRow->addWidget(m_exampleNumber);
    exampleRow->addStretch();
    exampleRow->addWidget(m_phoneBookBtn);
    page->addLayout(exampleRow);
    // This expanding spacer and the one below the call button share the spare height, which keeps
    // the keypad and call button together between them.
    page->addSpacerItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(5);
    // i / 3 is the row and i % 3 the column: index 3 (key 4) lands in row 1, column 0, and indexes
    // 9 to 11 (star, 0, well) fill row 3.
    for (int i = 0; i < 12; ++i)
        grid->addWidget(m_keys[i], i / 3, i % 3);
    auto* keysRow = row();
    keysRow->addStretch();
    keysRow->addLayout(grid);
    keysRow->addStretch();
    page->addLayout(keysRow);
    page->addSpacing(15);
    auto* callRow = row();
    callRow->addStretch();
    callRow->addWidget(m_callBtn);
    callRow->addStretch();
    page->addLayout(callRow);
    page->addSpacerItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding));
    page->addWidget(new Separator(this));
}

// Finds a button by the value that signal_DialBtn carries for it, which need not equal its index;
// an unknown value gives null.
AbstractBtn* DialMgr::keyButton(int value) const
{
    for (int i = 0; i < 12; ++i) {
        if (kSessionPadKeys[i].value == value)
            return m_keys[i];
    }
    return nullptr;
}

void DialMgr::retranslateUi()
{
    m_stepOneLabel->setText(tr("Step I : Select the country/region"));
    m_stepTwoLabel->setText(tr("Step II : Enter the phone number"));
    m_exampleCaption->setText(tr("For example:"));
    m_rulesBtn->setText(QStringLiteral("  %1  ").arg(tr("Show/Hide call rule details")));
    m_numberEdit->setToolTip(tr("Enter the phone number in accordance with the sample"));
    m_callBtn->setToolTip(tr("Call this number"));
    m_phoneBookBtn->setToolTip(tr("Open phone book"));
    m_recentBtn->setToolTip(tr("View History"));
    // The messages are kept as members and shown later by slot_CallAction, so an error after a
    // language change appears in the new language.
    m_emptyMessage = tr("Phone number can not be empty, please check your input.");
    m_shortMessage = tr("The number you entered is too short. Please correct the number.");
    m_invalidMessage = tr("The number you entered is invalid. Please correct the number and try again.");
    CallRuleText::Fill(m_rulesText);
}

void DialMgr::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

// Lets callers without a pointer to the page refresh its countries; does nothing while no page
// exists.
void DialMgr::reloadInstanceCountryList()
{
    if (s_instance)
        s_instance->reloadCountryList();
}

// Whatever the user had selected is replaced by the default country. QHash has no fixed order, so
// the position of an entry says nothing and the default has to be found by its text.
void DialMgr::reloadCountryList()
{
    const QHash<QString, QString> table = CommonCountries();
    m_countryBox->clear();
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        m_countryBox->addItem(CountryItem(it.key(), it.value()));
    selectDefaultCountry();
}

// Looks up the name for the default code and rebuilds the entry text: with "China" stored under
// 0086 it searches for "China(0086)". When nothing matches, findText gives -1 and the box ends up
// with no selection.
void DialMgr::selectDefaultCountry()
{
    const QHash<QString, QString> table = CommonCountries();
    const QString code = QString::fromLatin1(kDefaultCode);
    m_countryBox->setCurrentIndex(
        m_countryBox->findText(CountryItem(table.key(code), code), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// "China(0086)" is cut to "China", and the table then gives 0086. The empty text sent when the box
// is cleared finds no code, so the label goes blank and the example number is hidden.
void DialMgr::slot_CountryChanged(const QString& text)
{
    const QString code = CommonCountries().value(text.section(QLatin1Char('('), 0, 0));
    m_codeLabel->setText(code);
    m_exampleNumber->setVisible(code == QLatin1String(kDefaultCode));
}

void DialMgr::resetScroll()
{
    m_rulesText->verticalScrollBar()->setValue(0);
}

void DialMgr::slot_ShowHideCallRule()
{
    // isHidden() tells whether the panel itself was hidden; isVisible() would also be false
    // whenever the page around it is not shown.
    m_rulesPanel->setVisible(m_rulesPanel->isHidden());
}

// Stays silent in state 3 although that counts as signed in, and also while no sound player is
// set. The error sound of showMessage follows the same rule.
void DialMgr::playKeyTone(const QString& file)
{
    if (ClientState() == 2 && m_soundPlayer)
        m_soundPlayer(file);
}

// The index must be 0 to 11, as it is used unchecked. insert() puts the character at the cursor
// and replaces a selection. In a full field it adds nothing, yet the tone and the signal still go
// out.
void DialMgr::pressKey(int index, QMouseEvent* event)
{
    if (!LeftButton(event))
        return;
    const PadKey& key = kSessionPadKeys[index];
    playKeyTone(QStringLiteral("sound/sound_%1.wav").arg(QLatin1String(key.tone)));
    m_numberEdit->insert(QString(QLatin1Char(key.character)));
    emit signal_DialBtn(key.value);
}

void DialMgr::slot_Press_1(QMouseEvent* event) { pressKey(0, event); }
void DialMgr::slot_Press_2(QMouseEvent* event) { pressKey(1, event); }
void DialMgr::slot_Press_3(QMouseEvent* event) { pressKey(2, event); }
void DialMgr::slot_Press_4(QMouseEvent* event) { pressKey(3, event); }
void DialMgr::slot_Press_5(QMouseEvent* event) { pressKey(4, event); }
void DialMgr::slot_Press_6(QMouseEvent* event) { pressKey(5, event); }
void DialMgr::slot_Press_7(QMouseEvent* event) { pressKey(6, event); }
void DialMgr::slot_Press_8(QMouseEvent* event) { pressKey(7, event); }
void DialMgr::slot_Press_9(QMouseEvent* event) { pressKey(8, event); }
// From here on index and digit differ: star is 9, 0 is 10 and well is 11.
void DialMgr::slot_Press_star(QMouseEvent* event) { pressKey(9, event); }
void DialMgr::slot_Press_0(QMouseEvent* event) { pressKey(10, event); }
void DialMgr::slot_Press_well(QMouseEvent* event) { pressKey(11, event); }

void DialMgr::slot_Call(QMouseEvent* event)
{
    if (LeftButton(event))
        slot_CallAction();
}

void DialMgr::slot_OpenPhoneBook(QMouseEvent* event)
{
    if (LeftButton(event))
        m_phoneBook->ShowPhoneBook(QString());
}

// The message window is shared by its users. Receivers that an earlier user connected to its OK
// button are cut off first, so that closing this message does not set off their action.
void DialMgr::showMessage(const QString& text)
{
    MessageWindow* box = Singleton<MessageWindow>::Instance();
    disconnect(box, &MessageWindow::OKBtnClickedSignal, nullptr, nullptr);
    box->SetType(0);
    box->SetText(text);
    box->ShowMessage();
    playKeyTone(QString::fromLatin1(kErrorSound));
}

// Reached by the call button and by Return in the number field. The checks run in the order empty,
// too short, not all digits; the first that fails shows its message and leaves the text in the
// field to be corrected.
void DialMgr::slot_CallAction()
{
    // Takes the number from the field itself, so it has to come before the clear below.
    slot_RememberInput();
    const QString number = m_numberEdit->text();
    const QString code = m_codeLabel->text();
    if (number.isEmpty()) {
        showMessage(m_emptyMessage);
        return;
    }
    if (number.size() < MinNumberLength) {
        showMessage(m_shortMessage);
        return;
    }
    // ASCII digits only: a full-width digit cannot be dialled.
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,32}")));
    if (!digits.match(number).hasMatch()) {
        showMessage(m_invalidMessage);
        return;
    }
    // The name is looked up by code and number as one string: 0086 and 12345 are asked for as
    // "008612345", although the call itself goes to "12345". Without a registered phone book the
    // name stays empty.
    IPhoneBook* book = Pentagon::GetCurrentUser()->GetPhoneBook();
    const QString name = book ? book->GetCertainNumberName(code + number) : QString();
    m_numberEdit->clear();
    placeCall(name, code, number);
}

// The phone book brings its own code and number, so the country box, the number field and the
// remembered numbers play no part here.
void DialMgr::slot_CallCertainNumber(QString name, QString code, QString number)
{
    placeCall(name, code, number);
}

void DialMgr::placeCall(const QString& name, const QString& code, const QString& number)
{
    // A domestic number is dialled without a country code.
    const bool domestic = code == QLatin1String(kDefaultCode) || code == QLatin1String("0");
    // Code 0086 with "010-8928" ends up as "0108928", while code 0044 with "(20) 7946" keeps its
    // code and ends up as "0044207946".
    QString dialled = (domestic ? QString() : code) + number;
    // Separators and the tone keys are never dialled; a "-" would also start
    // a new field of the IP-call command line.
    for (const char* drop : {" ", "-", "(", ")", "*", "#"})
        dialled.remove(QLatin1String(drop));

    const StructFriendInfo party = PhoneParticipant(dialled, name);
    StructFriendInfo self;
    Pentagon::GetCurrentUser()->GetUserInfo(self);
    CFriendInfoArray participants;
    participants.Add(party);
    participants.Add(self);
    emit signal_CallCertainPhone(participants);

    // The entry keeps the number as it was given, without the country code and with its
    // separators. Choosing it later fills the field with that text, and the code then comes from
    // the country box. A local object is enough, as addRecord copies the texts into its list.
    const CallRecordMenuItem entry(number, QDateTime::currentDateTime().toString(QLatin1String(kDateFormat)), name);
    m_recordMenu->addRecord(entry);
}

// Puts a recent call into the number field without dialling it. Fixed entries carry 0, and an
// action without data also reads as 0, so both end here.
void DialMgr::slot_MenuItemTriggered(QAction* action)
{
    if (!action || action->data().toInt() == 0)
        return;
    auto* item = qobject_cast<CallRecordMenuItem*>(action);
    if (!item)
        return;
    // insert() adds at the cursor, so the old text has to go first or the two numbers would run
    // together.
    m_numberEdit->clear();
    m_numberEdit->setFocus(Qt::OtherFocusReason);
    m_numberEdit->insert(item->number().left(MaxNumberLength));
}

// Stores at most one recent call per record: the first participant with the phone-number unit ID
// ends the loop, and a record without one stores nothing. The time is the start of that call, not
// the present moment.
void DialMgr::slot_AddRecord(RecordItem record)
{
    for (const StructFriendInfo& p : record.m_participants) {
        if (p.globalID.nUnitID != reservedunitids::PHONE_NUMBER_UNIT_ID)
            continue;
        const CallRecordMenuItem entry(platform::FromWide(p.szLoginID, LOGIN_ID_LEN),
                                       record.m_startTime.toString(QLatin1String(kDateFormat)),
                                       platform::FromWide(p.szNickName, NICKNAME_LEN));
        m_recordMenu->addRecord(entry);
        return;
    }
}

// The file holds one number per line in UTF-8. The path can be empty, which rememberNumber and
// slot_Logout test before they use it.
QString DialMgr::RememberedNumbersPath(const QString& account)
{
    return AccountFolder::FilePath(account, QStringLiteral("phonenumbers.txt"));
}

// The completer is created at login, so before the first successful one there is nothing to
// refresh.
void DialMgr::slot_RememberInput()
{
    // Nothing is remembered for a signed-out client: the file of the account
    // that signed out stays gone.
    if (!m_completer || !SignedIn())
        return;
    // The completer deletes the model it replaces, as the model is its child.
    m_completer->setModel(rememberNumber(RememberedNumbersPath(Pentagon::GetCurrentUser()->GetAccount())));
}

// Reads the stored numbers, adds the text now in the number field when it is new, and returns a
// model of the result. The model becomes a child of m_completer, which must therefore exist
// already; the caller has to hand it to setModel.
QStringListModel* DialMgr::rememberNumber(const QString& path)
{
    QStringList numbers;
    QFile file(path);
    // A file that exists but cannot be read must not count as empty, or the write below would
    // replace its numbers with a single one. The model is then empty and nothing is written. A
    // file that does not exist yet passes this test and starts an empty list.
    if (path.isEmpty() || (file.exists() && !file.open(QIODevice::ReadOnly)))
        return new QStringListModel(m_completer);
    // Set after the early return, so that each override is matched by the restore at the end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (file.isOpen()) {
        while (!file.atEnd()) {
            const QByteArray line = file.readLine();
            if (!line.isEmpty())
                numbers << QString::fromUtf8(line.trimmed());
        }
        file.close();
    }
    const QString entry = m_numberEdit->text();
    if (!numbers.contains(entry)) {
        QByteArray bytes;
        for (const QString& n : numbers)
            bytes += n.toUtf8() + '\n';
        bytes += entry.toUtf8() + '\n';
        // The new text counts only when it reached the file, which holds
        // the numbers this user dialled: his alone.
        if (platform::OwnerOnly::WriteWhole(path, bytes))
            numbers << entry;
    }
    QApplication::restoreOverrideCursor();
    return new QStringListModel(numbers, m_completer);
}

// A failed login changes nothing on the page. After a successful one the menu shows the account's
// stored calls, and a missing file leaves the menu as it was.
void DialMgr::slot_OnLogined(int result, StructFriendInfo info)
{
    Q_UNUSED(info);
    if (result != 0)
        return;
    m_recordMenu->loadRecords();
    QCompleter* previous = m_completer;
    // Assigned to the member before the model is made, because rememberNumber uses m_completer as
    // the model's parent.
    m_completer = new QCompleter(this);
    m_completer->setModel(SignedIn() ? rememberNumber(RememberedNumbersPath(Pentagon::GetCurrentUser()->GetAccount()))
                                     : new QStringListModel(m_completer));
    m_completer->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
    m_numberEdit->setCompleter(m_completer);
    // Deleted by hand after the field has switched to the new completer: its parent is this page,
    // so the field does not delete it. Its model goes with it as its child.
    delete previous;
}

// Puts the page back to its signed-out look. The recent-calls file stays, as clearMenu touches the
// menu alone, and loadRecords shows its calls again at the next login.
void DialMgr::slot_Logout()
{
    m_rulesPanel->hide();
    m_numberEdit->clear();
    selectDefaultCountry();
    m_phoneBook->ClearPhoneBook();
    m_phoneBook->close();
    m_recordMenu->clearMenu();
    // The path is made from the current user's account, so this has to run while that record still
    // names the account that is signing out.
    const QString path = RememberedNumbersPath(Pentagon::GetCurrentUser()->GetAccount());
    if (!path.isEmpty())
        QFile::remove(path);
}

// A failed request leaves the phone book with the items it already has.
void DialMgr::slot_OnGetPhonebook(int flag, int result, CPhoneBookItemArray items)
{
    Q_UNUSED(flag);
    if (result == 0)
        m_phoneBook->LoadPhoneBook(items);
}

// Failures are passed on as well, unlike in slot_OnGetPhonebook, so the phone book learns how its
// request ended.
void DialMgr::slot_OnAddPhoneNumber(int flag, int result, int index)
{
    Q_UNUSED(flag);
    m_phoneBook->OnAddPhoneNumberResult(result, index);
}

void DialMgr::slot_ViewBindPhones(StructFriendInfo info)
{
    m_phoneBook->ShowPhoneBook(platform::FromWide(info.szNickName, NICKNAME_LEN));
}
