/*
 * Builds a read-only card from a user's record and turns its three buttons, arrow keys and Return
 * into signals for the owner. SetFriendInfo stores the record and fills the public fields, while
 * phone numbers, e-mail and home page are only kept until ShowContactDetails puts them on screen,
 * so that call must follow each refill. SetAddable then picks the offered buttons and the first
 * keyboard selection, and ShowCard places the window and raises it through a short timer. Closing
 * is only reported, so the card stays until its owner deletes it.
 */
#include "client/contacts/contactinfo.h"

#include "client/shell/widgets/commonbutton.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/separator.h"
#include "platform/wintext.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

// Shared by the cards: ShowCard raises it when it places one, and the destructor lowers it for a
// card that was placed.
int ContactInfo::s_placedCards = 0;

namespace {
// Both the fixed window size and the base from which ShowCard works out the cascade position.
const int kWidth = 550;
const int kHeight = 500;
const int kCascadeStep = 40; // half of it per card, right and down

// The record's picture index replaces %1, so index 3 loads default_big_3.png.
const char* const kPicturePath = ":/MainFrame/Resources/avatar/64x64/default_big_%1.png";

// The checked rule stands last because hover and checked weigh the same and the later rule wins; a
// checked tab under the mouse keeps its checked look.
QString TabStyleSheet()
{
    return QStringLiteral(
        "QPushButton{color: black;border: none;min-width: 80px;min-height: 25px;outline: none;"
        "background-image: url(:/MainFrame/Resources/btn_normal.png);background-repeat: repeat-xy;}"
        "QPushButton:hover{background-color: rgb(219, 243, 251);"
        "background-image: url(:/MainFrame/Resources/btn_hover.png);background-repeat: repeat-xy;}"
        "QPushButton:checked{background-color: transparent;"
        "background-image: url(:/MainFrame/Resources/btn_checked.png);background-repeat: repeat-xy;}");
}

// The stretch of 1 gives the spare width to the field. The returned row has no parent yet, so the
// caller has to add it to another layout, which then owns it.
QHBoxLayout* Pair(QLabel* label, QWidget* field)
{
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(field, 1);
    return row;
}
} // namespace

ContactInfo::ContactInfo(QWidget* parent)
    : PictureBkWndModel(parent)
{
    SetWindowStyle(1);
    // The title carries the peer's nickname.
    TitleLabel()->setTextFormat(Qt::PlainText);

    m_profileBox = new QGroupBox(this);
    // Set on the box so that the fields inside inherit it: without border and background the
    // read-only edits look like plain text.
    m_profileBox->setStyleSheet(
        QStringLiteral(" QLineEdit {border: 1px solid transparent;background: transparent;}"
                       " QTextEdit {border: 1px solid transparent;background: transparent;}"));
    m_usernameLabel = MakeLabel();
    m_usernameField = MakeField();
    m_nicknameLabel = MakeLabel();
    m_nicknameField = MakeField();
    m_picture = new QLabel(m_profileBox);
    m_picture->setFixedSize(64, 64);
    m_countryLabel = MakeLabel();
    m_countryField = MakeField();
    m_provinceLabel = MakeLabel();
    m_provinceField = MakeField();
    m_cityLabel = MakeLabel();
    m_cityField = MakeField();
    m_ageLabel = MakeLabel();
    m_ageField = MakeField();
    m_genderLabel = MakeLabel();
    m_genderField = MakeField();
    m_phoneLabel = MakeLabel();
    m_phoneField = MakeField();
    m_cellPhoneLabel = MakeLabel();
    m_cellPhoneField = MakeField();
    m_homepageLabel = MakeLabel();
    m_homepageField = MakeField();
    m_emailLabel = MakeLabel();
    m_emailField = MakeField();
    m_introLabel = MakeLabel();
    m_introField = new QTextEdit(m_profileBox);
    m_introField->setReadOnly(true);
    m_introField->setAcceptRichText(false);
    m_introField->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_separator1 = new Separator(m_profileBox);
    m_separator2 = new Separator(m_profileBox);

    m_profileTab = new CommonButton(this);
    m_profileTab->setCheckable(true);
    m_profileTab->setChecked(true);
    m_profileTab->setFocusPolicy(Qt::NoFocus);
    m_profileTab->SetStyleSheetText(TabStyleSheet());
    m_pages = new QStackedWidget(this);
    // The stack takes over the box as its page and becomes its parent.
    m_pages->addWidget(m_profileBox);

    m_addBtn = new CommonButton(this);
    m_updateBtn = new CommonButton(this);
    m_closeBtn = new CommonButton(this);
    m_buttons = new QButtonGroup(this);
    // Exclusive checking keeps one selection at a time: checking a button by mouse, by key or from
    // SetAddable unchecks the previous one.
    m_buttons->setExclusive(true);
    // The checked button is the keyboard selection; a focused button would
    // also click itself on Return and run its action twice.
    for (auto [button, id] :
         {std::pair{m_addBtn, AddId}, std::pair{m_updateBtn, UpdateId}, std::pair{m_closeBtn, CloseId}}) {
        button->setCheckable(true);
        button->setFixedHeight(22);
        button->setFocusPolicy(Qt::NoFocus);
        m_buttons->addButton(button, id);
    }
    connect(m_addBtn, &QAbstractButton::clicked, this, &ContactInfo::slot_AddFriend);
    connect(m_updateBtn, &QAbstractButton::clicked, this, &ContactInfo::slot_Update);
    connect(m_closeBtn, &QAbstractButton::clicked, this, &ContactInfo::slot_Close);

    // Profile group box.
    auto* box = new QVBoxLayout(m_profileBox);
    auto* top = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->addLayout(Pair(m_usernameLabel, m_usernameField));
    names->addLayout(Pair(m_nicknameLabel, m_nicknameField));
    top->addLayout(names, 1);
    top->addStretch();
    top->addWidget(m_picture);
    box->addLayout(top);
    box->addWidget(m_separator1);
    auto* place = new QGridLayout;
    place->addLayout(Pair(m_genderLabel, m_genderField), 0, 0);
    place->addLayout(Pair(m_ageLabel, m_ageField), 0, 1);
    place->addLayout(Pair(m_countryLabel, m_countryField), 1, 0);
    place->addLayout(Pair(m_provinceLabel, m_provinceField), 1, 1);
    place->addLayout(Pair(m_cityLabel, m_cityField), 1, 2);
    box->addLayout(place);
    box->addWidget(m_separator2);
    auto* phones = new QHBoxLayout;
    phones->addLayout(Pair(m_cellPhoneLabel, m_cellPhoneField));
    phones->addStretch();
    phones->addLayout(Pair(m_phoneLabel, m_phoneField));
    phones->addStretch();
    box->addLayout(phones);
    box->addLayout(Pair(m_emailLabel, m_emailField));
    box->addLayout(Pair(m_homepageLabel, m_homepageField));
    auto* intro = new QHBoxLayout;
    auto* introLeft = new QVBoxLayout;
    introLeft->addWidget(m_introLabel);
    introLeft->addStretch();
    auto* introRight = new QVBoxLayout;
    introRight->addWidget(m_introField);
    introRight->addStretch();
    intro->addLayout(introLeft);
    intro->addLayout(introRight, 1);
    box->addLayout(intro);

    // Window content.
    auto* content = new QVBoxLayout;
    content->setContentsMargins(10, 0, 10, 10);
    content->addSpacing(20);
    auto* tabs = new QHBoxLayout;
    tabs->addWidget(m_profileTab);
    tabs->addStretch();
    content->addLayout(tabs);
    content->addWidget(m_pages);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_addBtn);
    buttons->addSpacing(15);
    buttons->addWidget(m_updateBtn);
    buttons->addSpacing(15);
    buttons->addWidget(m_closeBtn);
    content->addLayout(buttons);
    content->addStretch();
    GetGridLayout()->addLayout(content, 1, 0);
    LayoutTitleBar();

    m_raiseTimer = new QTimer(this);
    // One shot per ShowCard; a repeating timer would keep pulling the card to the front every 20
    // ms.
    m_raiseTimer->setSingleShot(true);
    connect(m_raiseTimer, &QTimer::timeout, this, &ContactInfo::slot_show);

    setFixedSize(kWidth, kHeight);
    // Must come after the widgets exist, since it writes to the labels and buttons. It also loads
    // the gender and title texts that SetFriendInfo needs.
    retranslateUi();
}

ContactInfo::~ContactInfo()
{
    m_raiseTimer->stop();
    // Only a card that was placed holds a cascade step.
    if (m_placed && s_placedCards > 0)
        --s_placedCards;
}

QLineEdit* ContactInfo::MakeField()
{
    auto* field = new QLineEdit(m_profileBox);
    field->setReadOnly(true);
    return field;
}

QLabel* ContactInfo::MakeLabel()
{
    auto* label = new QLabel(m_profileBox);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void ContactInfo::SetFriendInfo(const StructFriendInfo& info)
{
    m_info = info;
    const QString nickname = platform::FromWide(info.szNickName, NICKNAME_LEN);
    m_usernameField->setText(platform::FromWide(info.szLoginID, LOGIN_ID_LEN));
    m_nicknameField->setText(nickname);
    // Setting the text leaves the cursor at its end, which would scroll a long name to its tail;
    // position 0 shows its beginning.
    m_usernameField->setCursorPosition(0);
    m_nicknameField->setCursorPosition(0);
    const QPixmap picture(QString::fromLatin1(kPicturePath).arg(info.nPictureIndex));
    // A card is refilled, so an index without a picture must clear the label or the previous
    // picture would remain.
    if (picture.isNull())
        m_picture->clear();
    else
        m_picture->setPixmap(picture);
    // Only 0 gives the male text; any other value gives the female one.
    m_genderField->setText(info.nGender == 0 ? m_maleText : m_femaleText);
    m_ageField->setText(QStringLiteral("%1").arg(info.nAge));
    m_countryField->setText(platform::FromWide(info.szCountry, AREA_LEN));
    m_provinceField->setText(platform::FromWide(info.szProvince, AREA_LEN));
    m_cityField->setText(platform::FromWide(info.szCity, AREA_LEN));
    // These four are only stored here. Their fields keep the former text until ShowContactDetails
    // is called.
    m_phone = platform::FromWide(info.szPhone, LONG_FIELD_LEN);
    m_cellPhone = platform::FromWide(info.szCellphone, LONG_FIELD_LEN);
    m_email = platform::FromWide(info.szEmail, LONG_FIELD_LEN);
    m_homepage = platform::FromWide(info.szHomepage, LONG_FIELD_LEN);
    // Typed by the peer: shown as it stands, never as markup.
    m_introField->setPlainText(platform::FromWide(info.szIntro, INTRO_LEN));

    // The user's own card is recognised by the unit id alone and gets the fixed title. Any other
    // title is nickname plus suffix, so "Sam" gives "Sam's Profile" in English.
    const LOGICGLOBALID* self = Pentagon::GetCurrentUser()->GetGlobalId();
    const QString title = (self && self->nUnitID == info.globalID.nUnitID)
                              ? m_myProfileText
                              : QStringLiteral("%1%2").arg(nickname, m_profileSuffix);
    setWindowTitle(title);
    SetTitle(title);
}

// Also sets the keyboard selection: Add when it is offered, otherwise Update, so that Return can't
// trigger the hidden Add button. A reused card keeps its button and the selection the user has
// made.
void ContactInfo::SetAddable(bool addable)
{
    if (m_reused)
        return;
    m_addBtn->setVisible(addable);
    if (addable)
        m_addBtn->setChecked(true);
    else
        m_updateBtn->setChecked(true);
}

// Withheld values are blanked rather than left, which removes what an earlier call may have shown
// on the same card.
void ContactInfo::ShowContactDetails(bool show)
{
    m_cellPhoneField->setText(show ? m_cellPhone : QString());
    m_phoneField->setText(show ? m_phone : QString());
    m_emailField->setText(show ? m_email : QString());
    m_homepageField->setText(show ? m_homepage : QString());
}

void ContactInfo::ShowCard()
{
    if (!m_reused && !m_placed) {
        // Centring a smaller size moves the top left corner by half the difference. With one card
        // already placed, n is 1 and the size 510 by 460, so the card lands 20 pixels further
        // right and down.
        const int n = s_placedCards;
        MoveToScreenCenter(kWidth - kCascadeStep * n, kHeight - kCascadeStep * n);
        ++s_placedCards;
        m_placed = true;
    }
    // Starting a running timer restarts it, so calls in quick succession end in a single
    // slot_show.
    m_raiseTimer->start(20);
}

// Nothing here resets the flag. Set it before SetAddable and ShowCard, which then leave the
// selection and the position alone.
void ContactInfo::SetReused()
{
    m_reused = true;
}

void ContactInfo::slot_AddFriend()
{
    emit signal_AddContact(m_info);
}

void ContactInfo::slot_Update()
{
    emit signal_UpdateContactInfo(0, m_info.globalID);
}

// Goes through close() so that the button and the title bar or system close share the path through
// closeEvent.
void ContactInfo::slot_Close()
{
    close();
}

void ContactInfo::slot_show()
{
    showNormal();
    raise();
    activateWindow();
    setFocus();
}

// Add, Update and Close form a ring while Add is shown: Right from Close returns to Add. With Add
// hidden, both arrows just switch between Update and Close.
int ContactInfo::NextSelection(int current, bool forward) const
{
    // isHidden tells whether the button itself was hidden; isVisible would also be false while the
    // whole card is not on screen.
    const bool addShown = !m_addBtn->isHidden();
    switch (current) {
    case AddId:
        return forward ? UpdateId : CloseId;
    case UpdateId:
        if (!addShown)
            return CloseId;
        return forward ? CloseId : AddId;
    case CloseId:
        if (!addShown)
            return UpdateId;
        return forward ? AddId : UpdateId;
    default:
        return -1;
    }
}

void ContactInfo::keyPressEvent(QKeyEvent* event)
{
    const int current = m_buttons->checkedId();
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        // checkedId is -1 while no button is checked, as before the first SetAddable. No button
        // has that id, so the key goes to the base class instead.
        if (current >= 0) {
            setFocus();
            m_buttons->button(NextSelection(current, event->key() == Qt::Key_Right))->setChecked(true);
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current == AddId) {
            slot_AddFriend();
            return;
        }
        if (current == UpdateId) {
            slot_Update();
            return;
        }
        if (current == CloseId) {
            slot_Close();
            return;
        }
        break;
    default:
        break;
    }
    PictureBkWndModel::keyPressEvent(event);
}

void ContactInfo::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps Qt from hiding the window. The id is a reference into this card's
    // record and holds only as long as the card exists.
    event->ignore();
    emit signal_CloseContactInfo(m_info.globalID);
}

void ContactInfo::retranslateUi()
{
    // Adds the colon outside the translated word, so "Age" is shown as "Age:".
    const auto label = [](const QString& word) { return QStringLiteral("%1:").arg(word); };
    m_usernameLabel->setText(label(tr("Username")));
    m_nicknameLabel->setText(label(tr("Nickname")));
    m_ageLabel->setText(label(tr("Age")));
    m_genderLabel->setText(label(tr("Gender")));
    m_countryLabel->setText(label(tr("Country/Region")));
    m_provinceLabel->setText(label(tr("State/Province")));
    m_cityLabel->setText(label(tr("City")));
    m_phoneLabel->setText(label(tr("Phone")));
    m_cellPhoneLabel->setText(label(tr("Cell Phone")));
    m_homepageLabel->setText(label(tr("Homepage")));
    m_emailLabel->setText(label(tr("E-mail")));
    m_introLabel->setText(label(tr("Introduction")));
    m_addBtn->setText(tr("Add"));
    m_updateBtn->setText(tr("Update"));
    m_closeBtn->setText(tr("Close"));
    m_profileTab->setText(tr("Profile"));
    // Kept as members because SetFriendInfo picks among them each time a record arrives.
    m_maleText = tr("Male");
    m_femaleText = tr("Female");
    m_profileSuffix = tr("'s Profile");
    m_myProfileText = tr("My Profile");
}
