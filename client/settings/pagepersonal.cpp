/*
 * Shows the signed-in user's own profile, collects the edits and sends them on. loadProfile()
 * copies the record into the boxes; from then on an edit enables Update, whose click validates,
 * packs and emits the profile through updateProfile(). The outcome comes back through
 * OnModifiedMyInfo(), while the visibility setting travels apart from the profile and is reported
 * through OnGetPrivacy(). Country, province and city form a chain in which a change to one refills
 * the next, so they must be set in that order. The values a box can't express, such as the picture
 * index or an unknown gender, are kept in members beside the widgets.
 */
#include "client/settings/pagepersonal.h"

#include "client/bridge/usersfile.h"
#include "client/calls/cmodifycellphone.h"
#include "client/calls/cmodifyfixedphone.h"
#include "client/settings/headportrait.h"
#include "client/settings/profilemessage.h"
#include "client/shell/icountrylist.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/osdbutton.h"
#include "client/shell/widgets/separator.h"
#include "platform/wintext.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

// The page constructed last, or null. reloadInstanceCountryList() uses it to reach the page
// without a pointer.
PagePersonal* PagePersonal::s_instance = nullptr;

namespace {
const QString kStyleA = QStringLiteral(" QLineEdit {background: transparent;}\t\t\t\t\t   "
                                       "QLineEdit:hover{border: 1px solid #6a6ea9;background: transparent;}");
// Holds rules for both edit types, so one sheet serves the line edits and the introduction box;
// the rule for the other type simply doesn't match.
const QString kStyleB = QStringLiteral("QLineEdit:hover{border: 1px solid #6a6ea9;}\t\t\t\t\t   "
                                       "QTextEdit:hover{border: 1px solid #6a6ea9;}");
const QString kResources = QStringLiteral(":/MainFrame/Resources/");

// A stretching spacer that pushes its neighbours apart. The layout it is added to takes ownership,
// so each use needs a new one.
QSpacerItem* Gap()
{
    return new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// Fixed 15 pixels that set the rows of the right-hand column off from the left one.
QSpacerItem* Indent()
{
    return new QSpacerItem(15, 1, QSizePolicy::Fixed, QSizePolicy::Minimum);
}

// The e-mail and homepage boxes show an address of 26 letters whole (the
// other boxes' 150 pixels cut an ordinary address at its first letters).
int AddressBoxWidth(const QLineEdit* box)
{
    // Added to the text width for the frame and inner margins: letters measuring 170 pixels give a
    // box of 186, while 120 give 136 and so the minimum of 150. The font is measured once, when
    // the box is created.
    constexpr int kFrameAndMargins = 16;
    const int letters = box->fontMetrics().horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    return qMax(150, letters + kFrameAndMargins);
}

// Label at the left, box at the right. The row has no parent yet, so the caller must add it to a
// layout.
QHBoxLayout* FieldRow(QWidget* label, QWidget* box)
{
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addItem(Gap());
    row->addWidget(box);
    return row;
}

// ASCII only: capitals and accented letters are refused, and IsValidEmail() with them.
bool IsLowerAlnum(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}
} // namespace

// The widgets are filled before they are connected, so their initial values do not enable Update.
// retranslateUi() comes last because it writes to nearly every widget.
PagePersonal::PagePersonal(QWidget* parent)
    : QWidget(parent)
{
    s_instance = this;
    setMouseTracking(true);
    createWidgets();
    connectWidgets();
    createLayout();
    retranslateUi();
}

PagePersonal::~PagePersonal()
{
    // A page built later may have taken the pointer over; it must not be cleared by the older
    // page's end.
    if (s_instance == this)
        s_instance = nullptr;
    // These three windows are created without a parent, so Qt does not delete them along with the
    // page.
    delete m_headPortrait;
    delete m_cellPhoneDlg;
    delete m_fixedPhoneDlg;
}

void PagePersonal::createWidgets()
{
    m_baseGroup = new QGroupBox(this);
    m_advancedGroup = new QGroupBox(this);
    m_requiredHint = new QLabel(this);
    m_usernameLabel = new QLabel(this);
    m_usernameBox = new QLineEdit(this);
    m_usernameBox->setReadOnly(true);
    m_usernameBox->setFixedWidth(150);
    m_usernameBox->setStyleSheet(kStyleA);
    m_nicknameLabel = new QLabel(this);
    m_nicknameBox = new QLineEdit(this);
    m_nicknameBox->setMaxLength(15);
    m_nicknameBox->setFixedWidth(150);
    m_nicknameBox->setStyleSheet(kStyleB);
    m_countryLabel = new QLabel(this);
    m_countryBox = new QComboBox(this);
    m_provinceLabel = new QLabel(this);
    m_provinceBox = new QComboBox(this);
    m_cityLabel = new QLabel(this);
    m_cityBox = new QComboBox(this);
    for (QComboBox* box : {m_countryBox, m_provinceBox, m_cityBox}) {
        // Must come first: a combo box has a lineEdit() only once it is editable, and both the
        // length limit here and connectWidgets() use it.
        box->setEditable(true);
        box->lineEdit()->setMaxLength(16);
        box->setFixedWidth(150);
        // A typed name stays a text of the box, never a new list entry.
        box->setInsertPolicy(QComboBox::NoInsert);
    }
    m_ageLabel = new QLabel(this);
    m_ageBox = new QLineEdit(this);
    m_ageBox->setFixedWidth(50);
    m_ageBox->setStyleSheet(kStyleB);
    // Keeps the entry to whole numbers from 0 to 999. An empty box is still possible and is sent
    // as 0.
    m_ageBox->setValidator(new QIntValidator(0, 999, m_ageBox));
    m_genderLabel = new QLabel(this);
    m_genderBox = new QComboBox(this);
    m_genderBox->setFixedWidth(65);
    m_pictureBtn = new OsdButton(this);
    // Stands in until loadProfile() sets the user's own picture.
    m_pictureBtn->setIcon(QIcon(HeadPortrait::PicturePath(5)));
    m_pictureBtn->setIconSize(QSize(60, 60));
    // Taken after the icon size is set, because the hint depends on it.
    m_pictureBtn->setFixedSize(m_pictureBtn->sizeHint());
    m_visibilityLabel = new QLabel(this);
    m_visibilityBox = new QComboBox(this);
    m_visibilityBox->setFixedWidth(150);
    // Needs both the gender and the visibility box to exist.
    fillChoiceBoxes();
    m_phoneLabel = new QLabel(this);
    m_phoneText = new QLabel(this);
    m_modifyPhoneBtn = new AbstractBtn(this);
    m_modifyPhoneBtn->setFixedSize(24, 24);
    m_modifyPhoneBtn->SetNormalPixmap(kResources + QStringLiteral("ModifyPhone_normal.png"));
    m_modifyPhoneBtn->SetHoverPixmap(kResources + QStringLiteral("ModifyPhone_hover.png"));
    m_modifyPhoneBtn->SetPressPixmap(kResources + QStringLiteral("ModifyPhone_pressed.png"));
    m_cellPhoneLabel = new QLabel(this);
    m_cellPhoneText = new QLabel(this);
    m_modifyCellPhoneBtn = new AbstractBtn(this);
    m_modifyCellPhoneBtn->setFixedSize(24, 24);
    m_modifyCellPhoneBtn->SetNormalPixmap(kResources + QStringLiteral("ModifyCellphone_normal.png"));
    m_modifyCellPhoneBtn->SetHoverPixmap(kResources + QStringLiteral("ModifyCellphone_hover.png"));
    m_modifyCellPhoneBtn->SetPressPixmap(kResources + QStringLiteral("ModifyCellphone_pressed.png"));
    m_homepageLabel = new QLabel(this);
    m_homepageBox = new QLineEdit(QStringLiteral("http://"), this);
    m_homepageBox->setMaxLength(32);
    m_homepageBox->setFixedWidth(AddressBoxWidth(m_homepageBox));
    m_homepageBox->setStyleSheet(kStyleB);
    m_emailLabel = new QLabel(this);
    m_emailBox = new QLineEdit(this);
    m_emailBox->setMaxLength(32);
    m_emailBox->setFixedWidth(AddressBoxWidth(m_emailBox));
    m_emailBox->setStyleSheet(kStyleB);
    m_introductionLabel = new QLabel(this);
    m_introductionBox = new QTextEdit(this);
    m_introductionBox->setTabStopDistance(80);
    m_introductionBox->setUndoRedoEnabled(true);
    m_introductionBox->setAcceptRichText(false);
    m_introductionBox->setStyleSheet(kStyleB);
    m_updateBtn = new CommonButton(this);
    m_updateBtn->setFixedHeight(20);
    QPalette pal = m_updateBtn->palette();
    pal.setColor(QPalette::WindowText, QColor(255, 255, 255, 255));
    m_updateBtn->setPalette(pal);
    m_updateBtn->show();
    m_updateBtn->setEnabled(false);
    m_pictureLabel = new QLabel(this);
    m_headPortrait = new HeadPortrait(nullptr);
    for (Separator*& line : m_separators)
        line = new Separator(this);
    m_cellPhoneDlg = new CModifyCellPhone(nullptr);
    m_fixedPhoneDlg = new CModifyFixedphone(nullptr);
    // Ignores the path it is given, so both phone dialogs sound the same error as the page's own
    // messages.
    const auto sound = [](const QString&) { ProfileMessage::PlayErrorSound(); };
    m_cellPhoneDlg->setSoundPlayer(sound);
    m_fixedPhoneDlg->setSoundPlayer(sound);
}

// The order of the items is their meaning: the index itself is sent as gender or visibility.
// Reordering or inserting an item would change what existing profiles say.
void PagePersonal::fillChoiceBoxes()
{
    m_genderBox->clear();
    m_genderBox->addItems({tr("Male"), tr("Female")});
    m_visibilityBox->clear();
    m_visibilityBox->addItems({tr("Visible to all"), tr("Visible to friends"), tr("Invisible to all")});
}

void PagePersonal::connectWidgets()
{
    connect(m_nicknameBox, &QLineEdit::textChanged, this, &PagePersonal::slot_UpdateEnabled);
    // A choice from a list and every edit of a box's text both count.
    const auto follow = [this](QComboBox* box, void (PagePersonal::*changed)(const QString&)) {
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, box, changed](int index) {
            if (changed)
                (this->*changed)(box->itemText(index));
            slot_UpdateEnabled();
        });
        connect(box->lineEdit(), &QLineEdit::textChanged, this, [this, changed](const QString& text) {
            if (changed)
                (this->*changed)(text);
            slot_UpdateEnabled();
        });
    };
    follow(m_countryBox, &PagePersonal::slot_CountryChanged);
    follow(m_provinceBox, &PagePersonal::slot_ProvinceChanged);
    // Nothing depends on the city, hence no refill.
    follow(m_cityBox, nullptr);
    connect(m_ageBox, &QLineEdit::textChanged, this, &PagePersonal::slot_UpdateEnabled);
    for (QComboBox* box : {m_genderBox, m_visibilityBox})
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, &PagePersonal::slot_UpdateEnabled);
    connect(m_pictureBtn, SIGNAL(clicked()), this, SLOT(slot_UserPictureBtnClicked()));
    // The click that opens the picture dialog is what enables Update; slot_ChangePicture() doesn't
    // do it itself. The two phone buttons below follow the same pattern.
    connect(m_pictureBtn, SIGNAL(clicked()), this, SLOT(slot_UpdateEnabled()));
    connect(m_modifyPhoneBtn, SIGNAL(MouseReleased(QMouseEvent*)), this, SLOT(slot_ModifyPhoneBtnClicked(QMouseEvent*)));
    connect(m_modifyPhoneBtn, SIGNAL(MouseReleased(QMouseEvent*)), this, SLOT(slot_UpdateEnabled()));
    connect(m_modifyCellPhoneBtn, SIGNAL(MouseReleased(QMouseEvent*)), this,
            SLOT(slot_ModifyCellPhoneBtnClicked(QMouseEvent*)));
    connect(m_modifyCellPhoneBtn, SIGNAL(MouseReleased(QMouseEvent*)), this, SLOT(slot_UpdateEnabled()));
    connect(m_homepageBox, &QLineEdit::textChanged, this, &PagePersonal::slot_UpdateEnabled);
    connect(m_emailBox, &QLineEdit::textChanged, this, &PagePersonal::slot_UpdateEnabled);
    // Connected ahead of slot_UpdateEnabled(). When it removes text the signal fires again and the
    // slot re-enters itself, each time with a shorter text.
    connect(m_introductionBox, SIGNAL(textChanged()), this, SLOT(slot_ContentLimit()));
    connect(m_introductionBox, SIGNAL(textChanged()), this, SLOT(slot_UpdateEnabled()));
    connect(m_updateBtn, SIGNAL(clicked(bool)), this, SLOT(slot_UpdateBtnClicked()));
    connect(m_headPortrait, SIGNAL(signal_SaveChange(int)), this, SLOT(slot_ChangePicture(int)));
    connect(m_cellPhoneDlg, SIGNAL(signal_Modify(QString,QString)), this,
            SLOT(slot_ModifyCellPhoneNumber(QString,QString)));
    connect(m_fixedPhoneDlg, SIGNAL(signal_Modify(QString,QString)), this,
            SLOT(slot_ModifyFixedPhoneNumber(QString,QString)));
}

// The fields were created as children of the page; adding them to a layout installed on a group
// box makes that box their parent.
void PagePersonal::createLayout()
{
    auto* page = new QVBoxLayout(this);
    auto* hint = new QHBoxLayout;
    hint->addWidget(m_requiredHint);
    hint->addItem(Gap());
    page->addLayout(hint);
    page->addWidget(m_baseGroup);
    page->addWidget(m_advancedGroup);
    auto* buttons = new QHBoxLayout;
    buttons->addItem(Gap());
    buttons->addWidget(m_updateBtn);
    page->addLayout(buttons);

    auto* base = new QVBoxLayout(m_baseGroup);
    auto* top = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->addLayout(FieldRow(m_usernameLabel, m_usernameBox));
    names->addLayout(FieldRow(m_nicknameLabel, m_nicknameBox));
    top->addLayout(names);
    top->addItem(Gap());
    top->addWidget(m_pictureLabel);
    top->addWidget(m_pictureBtn);
    base->addLayout(top);
    base->addWidget(m_separators[0]);
    auto* place = new QGridLayout;
    place->addLayout(FieldRow(m_countryLabel, m_countryBox), 0, 0);
    auto* person = new QHBoxLayout;
    person->addItem(Indent());
    person->addWidget(m_genderLabel);
    person->addItem(Gap());
    person->addWidget(m_genderBox);
    person->addWidget(m_ageLabel);
    person->addWidget(m_ageBox);
    place->addLayout(person, 0, 1);
    place->addLayout(FieldRow(m_provinceLabel, m_provinceBox), 1, 0);
    auto* city = FieldRow(m_cityLabel, m_cityBox);
    // Put in front afterwards so that the city label lines up with the gender label above it.
    city->insertItem(0, Indent());
    place->addLayout(city, 1, 1);
    base->addLayout(place);
    base->addWidget(m_separators[1]);
    base->addWidget(m_introductionLabel);
    base->addWidget(m_introductionBox);

    auto* advanced = new QGridLayout(m_advancedGroup);
    advanced->addLayout(FieldRow(m_visibilityLabel, m_visibilityBox), 0, 0);
    advanced->addLayout(FieldRow(m_emailLabel, m_emailBox), 1, 0);
    auto* phone = new QHBoxLayout;
    phone->addItem(Indent());
    phone->addWidget(m_phoneLabel);
    phone->addItem(Gap());
    phone->addWidget(m_phoneText);
    phone->addWidget(m_modifyPhoneBtn);
    advanced->addLayout(phone, 1, 1);
    advanced->addLayout(FieldRow(m_homepageLabel, m_homepageBox), 2, 0);
    auto* cell = new QHBoxLayout;
    cell->addItem(Indent());
    cell->addWidget(m_cellPhoneLabel);
    cell->addItem(Gap());
    cell->addWidget(m_cellPhoneText);
    cell->addWidget(m_modifyCellPhoneBtn);
    advanced->addLayout(cell, 2, 1);
}

void PagePersonal::retranslateUi()
{
    m_requiredHint->setText(QStringLiteral("<font color=red>(*)%1</font>").arg(tr("Required items")));
    m_baseGroup->setTitle(tr("Base profile"));
    m_advancedGroup->setTitle(tr("Advanced profile"));
    m_usernameLabel->setText(tr("Username"));
    // The star marks the fields updateProfile() insists on: the nickname here and the e-mail
    // below.
    m_nicknameLabel->setText(QStringLiteral("<font color=red>*%1</font>").arg(tr("Nickname")));
    m_ageLabel->setText(tr("Age"));
    m_genderLabel->setText(tr("Gender"));
    m_countryLabel->setText(tr("Country/Region"));
    m_provinceLabel->setText(tr("State/Province"));
    m_cityLabel->setText(tr("City"));
    m_visibilityLabel->setText(tr("Visibility"));
    m_phoneLabel->setText(tr("Phone"));
    m_cellPhoneLabel->setText(tr("Cell Phone"));
    m_homepageLabel->setText(tr("Homepage"));
    m_emailLabel->setText(QStringLiteral("<font color=red>*%1</font>").arg(tr("E-mail")));
    m_introductionLabel->setText(tr("Introduction"));
    m_pictureLabel->setText(tr("Choose your picture"));
    m_pictureBtn->setToolTip(tr("Click to choose your picture"));
    m_modifyPhoneBtn->setToolTip(tr("Modify"));
    m_modifyCellPhoneBtn->setToolTip(tr("Modify"));
    m_updateBtn->setText(QStringLiteral("    %1    ").arg(tr("Update")));
    // The choices keep their places across the refill: a language change
    // must not turn the user's gender or visibility into the first item.
    {
        const int gender = m_genderBox->currentIndex();
        const int visibility = m_visibilityBox->currentIndex();
        // Clearing and refilling move the current index, and without the blockers each move would
        // enable Update. An index of -1, used for an unknown gender, is restored as -1.
        const QSignalBlocker genderBlock(m_genderBox);
        const QSignalBlocker visibilityBlock(m_visibilityBox);
        fillChoiceBoxes();
        m_genderBox->setCurrentIndex(gender);
        m_visibilityBox->setCurrentIndex(visibility);
    }
    // Kept as members and refreshed here, so a message shown later is in the current language.
    m_nicknameEmptyText = tr("Nickname can not be Empty!");
    m_emailInvalidText = tr("Invalid E-Mail");
    m_successText = tr("Profile has been updated successfully.");
    m_failureText = tr("Sorry, profile has been updated failed. Please check your network state.");
    m_tooLongText = tr("Sorry, the profile is too long to be sent. Please shorten the phone numbers.");
}

void PagePersonal::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

// The message belongs to this page and would otherwise stay up after the user has gone elsewhere.
void PagePersonal::hideEvent(QHideEvent*)
{
    ProfileMessage::Hide();
}

void PagePersonal::mousePressEvent(QMouseEvent* event)
{
    // Qt passes an ignored press on to the parent widget.
    event->ignore();
}

// Reloads the table that maps country names to codes, the list of names and the dialogs' lists.
// Without a country list everything stays as it was.
void PagePersonal::reloadCountryList()
{
    ICountryList* list = Pentagon::GetCurrentUser()->GetCountryList();
    if (!list)
        return;
    // Replaced before the box is touched, since slot_CountryChanged() looks up codes in it.
    m_countryTable = list->GetCountryTable();
    QStringList names = m_countryTable.keys();
    names.sort();
    {
        // Refilling the list is no edit of the user's.
        const QSignalBlocker block(m_countryBox);
        // Clearing the list empties the text and adding items selects the first country. The
        // displayed name is therefore saved, the selection dropped and the name put back, which
        // also preserves a country that is not in the list.
        const QString typed = m_countryBox->lineEdit()->text();
        m_countryBox->clear();
        m_countryBox->addItems(names);
        m_countryBox->setCurrentIndex(-1);
        m_countryBox->lineEdit()->setText(typed);
    }
    // The phone dialogs get the common table, not the full one used above.
    const QHash<QString, QString> common = list->GetCommonCountryTable();
    m_fixedPhoneDlg->setCountryList(common);
    m_cellPhoneDlg->setCountryList(common);
}

void PagePersonal::reloadInstanceCountryList()
{
    if (s_instance)
        s_instance->reloadCountryList();
}

// Changes the button only; the index that will be sent is m_chosenPicture, which the callers set
// alongside.
void PagePersonal::setPictureIcon(int index)
{
    m_pictureBtn->setIcon(QIcon(HeadPortrait::PicturePath(index)));
}

// The table is loaded first because setting the country text already looks its code up. Visibility
// is not part of this record and arrives through OnGetPrivacy().
void PagePersonal::loadProfile()
{
    reloadCountryList();
    StructFriendInfo me;
    Pentagon::GetCurrentUser()->GetUserInfo(me);
    using platform::FromWide;
    m_usernameBox->setText(FromWide(me.szLoginID, LOGIN_ID_LEN));
    m_nicknameBox->setText(FromWide(me.szNickName, NICKNAME_LEN));
    // Country, then province, then city: each text refills the list below it, and a refill
    // replaces that box's text. Set the other way round, the stored province and city would be
    // lost.
    m_countryBox->lineEdit()->setText(FromWide(me.szCountry, AREA_LEN));
    m_provinceBox->lineEdit()->setText(FromWide(me.szProvince, AREA_LEN));
    m_cityBox->lineEdit()->setText(FromWide(me.szCity, AREA_LEN));
    m_emailBox->setText(FromWide(me.szEmail, LONG_FIELD_LEN));
    m_homepageBox->setText(FromWide(me.szHomepage, LONG_FIELD_LEN));
    // Cut before it is shown, so slot_ContentLimit() finds nothing to remove.
    m_introductionBox->setPlainText(FromWide(me.szIntro, INTRO_LEN).left(MAX_INTRODUCTION_CHARS));
    m_phoneText->setText(FromWide(me.szPhone, LONG_FIELD_LEN));
    m_cellPhoneText->setText(FromWide(me.szCellphone, LONG_FIELD_LEN));
    setPictureIcon(me.nPictureIndex);
    // Remembered even without a new choice, so an update that changes other fields sends the same
    // picture back.
    m_chosenPicture = me.nPictureIndex;
    // An age of 0 counts as not given and is not written into the box.
    if (me.nAge != 0)
        m_ageBox->setText(QString::number(me.nAge));
    // A gender the box does not hold shows no item and is sent back as it was.
    m_loadedGender = me.nGender;
    // With two items, a stored gender of 2 gives index -1, and collectProfile() then falls back on
    // m_loadedGender and sends 2 again.
    m_genderBox->setCurrentIndex(me.nGender >= 0 && me.nGender < m_genderBox->count() ? me.nGender : -1);
    // Must stay last: filling the boxes above has run slot_UpdateEnabled(), though the user has
    // changed nothing.
    m_updateBtn->setEnabled(false);
}

// A typed name that is not in the table yields an empty code. The refill changes the province box,
// whose own signals then refill the cities, so one call renews both lists.
void PagePersonal::slot_CountryChanged(const QString& name)
{
    ICountryList* list = Pentagon::GetCurrentUser()->GetCountryList();
    const QString code = m_countryTable.value(name);
    m_provinceBox->clear();
    m_provinceBox->addItems(list ? list->GetProvinceList(code) : QStringList{QString()});
}

// Cities are looked up by the province's name, not by a code as provinces are. Without a country
// list the box gets a single empty entry.
void PagePersonal::slot_ProvinceChanged(const QString& name)
{
    ICountryList* list = Pentagon::GetCurrentUser()->GetCountryList();
    m_cityBox->clear();
    m_cityBox->addItems(list ? list->GetCityList(name) : QStringList{QString()});
}

// Takes apart what JoinPhone() builds: "(0044)555" gives code "0044" and number "555", while a
// plain "555" gives an empty code. Anything after a second ')' is dropped.
std::pair<QString, QString> PagePersonal::SplitPhone(const QString& text)
{
    if (!text.contains(QLatin1Char(')')))
        return {QString(), text};
    const QStringList parts = text.split(QLatin1Char(')'));
    QString code = parts.value(0);
    code.remove(QLatin1Char('('));
    return {code, parts.value(1)};
}

// Code 0086 is left out, so "0086" and "555" become "555". SplitPhone() then returns an empty code
// for that number, which stands for the same country.
QString PagePersonal::JoinPhone(const QString& code, const QString& number)
{
    if (code == QLatin1String("0086"))
        return number;
    return QStringLiteral("(%1)%2").arg(code, number);
}

void PagePersonal::slot_ModifyPhoneBtnClicked(QMouseEvent* event)
{
    // A null event is accepted as a left click; a release of another button opens nothing.
    if (event && event->button() != Qt::LeftButton)
        return;
    const auto [code, number] = SplitPhone(m_phoneText->text());
    m_fixedPhoneDlg->showNumber(code, number);
}

void PagePersonal::slot_ModifyCellPhoneBtnClicked(QMouseEvent* event)
{
    if (event && event->button() != Qt::LeftButton)
        return;
    const auto [code, number] = SplitPhone(m_cellPhoneText->text());
    m_cellPhoneDlg->showNumber(code, number);
}

// Changes the label only. collectProfile() reads the number from there, so it is sent with the
// next Update.
void PagePersonal::slot_ModifyFixedPhoneNumber(QString code, QString number)
{
    m_phoneText->setText(JoinPhone(code, number));
}

void PagePersonal::slot_ModifyCellPhoneNumber(QString code, QString number)
{
    m_cellPhoneText->setText(JoinPhone(code, number));
}

void PagePersonal::slot_UserPictureBtnClicked()
{
    m_headPortrait->showDialog();
}

// Keeps the index and the icon in step; the index is what collectProfile() sends.
void PagePersonal::slot_ChangePicture(int index)
{
    m_chosenPicture = index;
    setPictureIcon(index);
}

void PagePersonal::slot_RefreshBtnClicked(QMouseEvent*) {}

// Holds the introduction to MAX_INTRODUCTION_CHARS after each change, choosing what to drop by the
// size of the overrun and the cursor's place.
void PagePersonal::slot_ContentLimit()
{
    const int length = int(m_introductionBox->toPlainText().size());
    if (length <= MAX_INTRODUCTION_CHARS)
        return;
    QTextCursor cursor = m_introductionBox->textCursor();
    // One call deletes one character. With 3 too many, each deletion fires textChanged and runs
    // the slot again, until the text fits.
    if (length - MAX_INTRODUCTION_CHARS < 50) {
        // Typing past the limit: the character just typed goes again.
        cursor.deletePreviousChar();
    } else if (cursor.anchor() >= MAX_INTRODUCTION_CHARS) {
        // A long paste: what it brought beyond the limit goes.
        cursor.setPosition(MAX_INTRODUCTION_CHARS, QTextCursor::KeepAnchor);
        // If the limit were 100, pasting 80 characters after 90 would put the cursor at 170; the
        // selection from 170 back to 100 is removed and 100 remain.
        cursor.removeSelectedText();
    } else {
        // A paste in front of the text: the end goes, whatever it is.
        cursor.setPosition(MAX_INTRODUCTION_CHARS);
        // The previous line moved the anchor to the limit as well, so the selection runs from
        // there to the end and exactly the permitted length is left.
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
}

void PagePersonal::slot_UpdateEnabled()
{
    m_updateBtn->setEnabled(true);
}

void PagePersonal::slot_UpdateBtnClicked()
{
    updateProfile();
    // Switched off after each attempt, including one refused by a check, so the same profile isn't
    // sent twice in a row. The next edit switches it on again.
    m_updateBtn->setEnabled(false);
}

// Only an empty text is refused; a nickname of blanks passes.
bool PagePersonal::checkNickname()
{
    if (!m_nicknameBox->text().isEmpty())
        return true;
    ProfileMessage::Show(m_nicknameEmptyText, true);
    return false;
}

bool PagePersonal::IsValidEmail(const QString& email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    // Covers a missing '@', where indexOf() gives -1, and makes the two index accesses below
    // valid.
    if (at < 2)
        return false;
    // Local part: starts and ends with a letter or digit.
    if (!IsLowerAlnum(email.at(0)) || !IsLowerAlnum(email.at(at - 1)))
        return false;
    // The first and last characters were checked above; only those between may also be '.', '_' or
    // '-'.
    for (qsizetype i = 1; i < at - 1; ++i) {
        const QChar c = email.at(i);
        if (!IsLowerAlnum(c) && c != QLatin1Char('.') && c != QLatin1Char('_') && c != QLatin1Char('-'))
            return false;
    }
    // Domain: letter and digit runs joined by single '-' or '.', the last joint a '.'.
    QChar lastJoint;
    // True while the last character read belongs to a run. A joint needs it true, which refuses a
    // leading joint and doubled ones such as "c..d".
    bool afterRun = false;
    for (qsizetype i = at + 1; i < email.size(); ++i) {
        const QChar c = email.at(i);
        if (IsLowerAlnum(c)) {
            afterRun = true;
        } else if ((c == QLatin1Char('-') || c == QLatin1Char('.')) && afterRun) {
            lastJoint = c;
            afterRun = false;
        } else {
            // Also catches a second '@', since the search above stopped at the first.
            return false;
        }
    }
    // Refuses an empty domain, one that ends in a joint, and one like "c.d-e", whose last joint is
    // '-'.
    return afterRun && lastJoint == QLatin1Char('.');
}

bool PagePersonal::checkEmail()
{
    if (IsValidEmail(m_emailBox->text()))
        return true;
    ProfileMessage::Show(m_emailInvalidText, true);
    return false;
}

// Reads the profile as it stands on the screen, apart from the picture and a gender the box
// couldn't show, which come from members.
ProfilePayload PagePersonal::collectProfile() const
{
    ProfilePayload p;
    p.nickname = m_nicknameBox->text();
    p.country = m_countryBox->lineEdit()->text();
    p.province = m_provinceBox->lineEdit()->text();
    p.city = m_cityBox->lineEdit()->text();
    p.email = m_emailBox->text();
    p.homepage = m_homepageBox->text();
    p.phone = m_phoneText->text();
    p.cellphone = m_cellPhoneText->text();
    p.introduction = m_introductionBox->toPlainText().left(MAX_INTRODUCTION_CHARS);
    // An empty age box gives 0, the value loadProfile() treats as not given.
    p.age = m_ageBox->text().toInt();
    p.gender = m_genderBox->currentIndex() >= 0 ? m_genderBox->currentIndex() : m_loadedGender;
    p.picture = m_chosenPicture;
    return p;
}

void PagePersonal::updateProfile()
{
    // The nickname is checked first and the e-mail only if that passes, so one message appears at
    // a time.
    if (!checkNickname() || !checkEmail())
        return;
    const ProfilePayload profile = collectProfile();
    QByteArray payload = profile.Pack();
    if (payload.isEmpty()) {
        // Only texts taken unchanged from the record can be this long;
        // nothing is cut behind the user's back.
        ProfileMessage::Show(m_tooLongText, true);
        return;
    }
    // Placed after the size check, so a refused profile doesn't change the visibility on its own.
    // m_knownVisibility moves only in OnGetPrivacy(); until a report arrives, another Update emits
    // the same request again.
    if (m_visibilityBox->currentIndex() != m_knownVisibility)
        emit signal_SetUserPrivacy(0, m_visibilityBox->currentIndex(), m_knownPrivacyCode);

    // The same values once more as a full record, which travels beside the packed bytes.
    StructFriendInfo record;
    platform::ToWide(m_usernameBox->text(), record.szLoginID);
    platform::ToWide(profile.nickname, record.szNickName);
    platform::ToWide(profile.country, record.szCountry);
    platform::ToWide(profile.province, record.szProvince);
    platform::ToWide(profile.city, record.szCity);
    platform::ToWide(profile.email, record.szEmail);
    platform::ToWide(profile.homepage, record.szHomepage);
    platform::ToWide(profile.phone, record.szPhone);
    platform::ToWide(profile.cellphone, record.szCellphone);
    platform::ToWide(profile.introduction, record.szIntro);
    record.nAge = profile.age;
    record.nGender = profile.gender;
    record.nPictureIndex = profile.picture;
    // Dereferenced without a test, so a signed-in user with a global id is a precondition.
    record.globalID = *Pentagon::GetCurrentUser()->GetGlobalId();
    // The pointer leads into the local payload, which is gone when this method returns. Receivers
    // must use or copy the bytes during the signal, so the connection has to be a direct one.
    emit signal_UpdateProfile(0, reinterpret_cast<LPBYTE>(payload.data()), DWORD(payload.size()), record);
}

// Takes the outcome of an update, where 0 means success. After a failure the edits remain in the
// boxes, and Update comes back with the next change.
int PagePersonal::OnModifiedMyInfo(int, int result)
{
    if (result != 0) {
        ProfileMessage::Show(m_failureText, false);
        return 0;
    }
    StructFriendInfo me;
    CurrentUserInfo* user = Pentagon::GetCurrentUser();
    // The record is read from the current user, not from the boxes, so it must already hold the
    // new values when this is called; otherwise the old nickname and picture go into the users
    // file.
    user->GetUserInfo(me);
    UsersFile(UsersFile::DefaultPath(), user->GetEncryptionMgr())
        .SetProfile(platform::FromWide(me.szLoginID, LOGIN_ID_LEN), platform::FromWide(me.szNickName, NICKNAME_LEN),
                    me.nPictureIndex);
    ProfileMessage::Show(m_successText, false);
    m_updateBtn->setEnabled(false);
    return 0;
}

// Accepts the reported visibility only if the box has an item for it; otherwise it returns -1 and
// keeps the previous values.
int PagePersonal::OnGetPrivacy(int result, int visibility, int privacyCode)
{
    if (result != 0 || visibility < 0 || visibility >= m_visibilityBox->count())
        return -1;
    m_knownVisibility = visibility;
    m_knownPrivacyCode = privacyCode;
    // Setting the index below runs slot_UpdateEnabled(). Update is put back to off only if it was
    // off before, so a report that arrives during editing doesn't disable the user's pending
    // changes.
    const bool wasEnabled = m_updateBtn->isEnabled();
    m_visibilityBox->setCurrentIndex(visibility);
    if (!wasEnabled)
        m_updateBtn->setEnabled(false);
    return 0;
}
