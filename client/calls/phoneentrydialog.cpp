/*
 * Builds and checks a form for one phone-book entry; what happens with a valid entry is left to
 * the subclass. Loading the country list selects a default country and puts its code into a label,
 * and the check later reads the code from that label. The confirm button and the Enter key run the
 * same check, which stops at the first failed rule, shows a message and keeps the dialog open. An
 * entry that passes goes to deliver(), which the subclass supplies, and then the dialog closes if
 * it still exists.
 */
#include "client/calls/phoneentrydialog.h"

#include "client/calls/iphonebook.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/separator.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QSpacerItem>

namespace {

// Must have the same form as the codes in the country table, leading 00 included, because
// selectDefaultCountry looks for an exact match.
const char kDefaultCode[] = "0086";
const char kPicture[] = ":/MainFrame/Resources/addphone.png";
const char kAttention[] = ":/MainFrame/Resources/attention_16x16.png";
// Characters a phone-book name may not hold, in the order they are looked for.
const char16_t kIllegalNameChars[] = u"&%+/\\'\",<>";
const int kWidth = 400;
const int kHeight = 250;

QPalette WhiteText(QPalette palette)
{
    palette.setColor(QPalette::WindowText, QColor(255, 255, 255, 255));
    palette.setColor(QPalette::ButtonText, QColor(255, 255, 255, 255));
    return palette;
}

QLabel* Mark(QWidget* parent)
{
    auto* mark = new QLabel(parent);
    mark->setPixmap(QPixmap(QLatin1String(kAttention)));
    mark->hide();
    return mark;
}

// The stretching spacer between the two groups pushes them to opposite edges. With an empty left
// group, as for the buttons, everything moves to the right.
QHBoxLayout* Row(std::initializer_list<QWidget*> left, std::initializer_list<QWidget*> right)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : left)
        row->addWidget(w);
    row->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    for (QWidget* w : right)
        row->addWidget(w);
    return row;
}

} // namespace

PhoneEntryDialog::PhoneEntryDialog(bool includeSelected, QWidget* parent)
    : PictureBkWndModel(parent)
    , m_includeSelected(includeSelected)
{
    m_picture = new QLabel(this);
    m_picture->setFixedSize(64, 64);
    m_picture->setPixmap(QPixmap(QLatin1String(kPicture)));
    // Dark text: the framed window is light where the description stands,
    // and white text there could not be read.
    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("description"));
    m_description->setWordWrap(true);
    // At least 80 wide, not exactly: "Phone Number" is wider in most fonts
    // and would be cut.
    m_nameCaption = new QLabel(this);
    m_nameCaption->setMinimumWidth(80);
    m_phoneCaption = new QLabel(this);
    m_phoneCaption->setMinimumWidth(80);
    m_countryCaption = new QLabel(this);
    m_nameEdit = new ClearLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("nameEdit"));
    m_nameEdit->setFixedSize(200, 20);
    m_nameEdit->setMaxLength(MaxNameLength);
    m_numberEdit = new ClearLineEdit(this);
    m_numberEdit->setObjectName(QStringLiteral("numberEdit"));
    m_numberEdit->setFixedSize(200, 20);
    m_numberEdit->setMaxLength(MaxNumberLength);
    m_countryBox = new QComboBox(this);
    m_countryBox->setFixedSize(200, 20);
    m_codeLabel = new QLabel(this);
    m_codeLabel->setObjectName(QStringLiteral("codeLabel"));
    m_codeLabel->setFixedWidth(35);
    m_nameMark = Mark(this);
    m_numberMark = Mark(this);
    m_messageLabel = new QLabel(this);
    m_messageLabel->setObjectName(QStringLiteral("messageLabel"));
    m_messageLabel->setWordWrap(true);
    m_messageLabel->hide();
    m_confirmBtn = new CommonButton(this);
    m_confirmBtn->setFixedHeight(20);
    m_confirmBtn->setPalette(WhiteText(m_confirmBtn->palette()));
    // Both edits start empty; slot_EditTextEdited enables the button once each holds text.
    m_confirmBtn->setEnabled(false);
    m_cancelBtn = new CommonButton(this);
    m_cancelBtn->setFixedHeight(20);
    m_cancelBtn->setPalette(WhiteText(m_cancelBtn->palette()));

    connect(m_confirmBtn, &QPushButton::clicked, this, &PhoneEntryDialog::slot_OkBtnClicked);
    connect(m_cancelBtn, &QPushButton::clicked, this, &PhoneEntryDialog::slot_CancelBtnClicked);
    for (ClearLineEdit* edit : {m_nameEdit, m_numberEdit}) {
        // textChanged, unlike textEdited, also fires for text set by code, so a form filled by
        // ModifyPhoneEdit::showPhone has its confirm button enabled without any typing.
        connect(edit, &QLineEdit::textChanged, this, &PhoneEntryDialog::slot_EditTextEdited);
        // Enter does not go through the confirm button, so slot_CheckValidity tests for empty
        // fields itself.
        connect(edit, &QLineEdit::returnPressed, this, &PhoneEntryDialog::slot_CheckValidity);
    }
    connect(m_countryBox, &QComboBox::currentIndexChanged, this, &PhoneEntryDialog::slot_CountryChanged);

    QGridLayout* grid = GetGridLayout();
    grid->addLayout(Row({m_picture, m_description}, {}), 1, 0);
    grid->addWidget(new Separator(this), 2, 0);
    auto* fields = new QGridLayout;
    // Holds the mark column at least 20 wide, so the fields do not move sideways when a mark
    // appears.
    fields->addItem(new QSpacerItem(20, 1, QSizePolicy::Fixed, QSizePolicy::Fixed), 0, 0);
    fields->addWidget(m_nameMark, 1, 0);
    fields->addWidget(m_numberMark, 3, 0);
    fields->addLayout(Row({m_nameCaption}, {m_nameEdit}), 1, 1);
    fields->addLayout(Row({m_countryCaption}, {m_countryBox}), 2, 1);
    fields->addLayout(Row({m_phoneCaption}, {m_codeLabel, m_numberEdit}), 3, 1);
    grid->addLayout(fields, 3, 0);
    auto* messageRow = new QHBoxLayout;
    messageRow->addWidget(m_messageLabel);
    // Keeps the row at least 35 high while the message is hidden, so showing a short one does not
    // push the buttons down.
    messageRow->addItem(new QSpacerItem(1, 35, QSizePolicy::Minimum, QSizePolicy::Fixed));
    grid->addLayout(messageRow, 4, 0);
    grid->addWidget(new Separator(this), 5, 0);
    grid->addLayout(Row({}, {m_confirmBtn, m_cancelBtn}), 6, 0);
    LayoutTitleBar();

    // The dialog blocks the other windows, yet show() returns at once, so the result leaves
    // through deliver() and not as a return value.
    setWindowModality(Qt::ApplicationModal);
    SetWindowStyle(1);
    resize(kWidth, kHeight);
    hide();
}

void PhoneEntryDialog::setTexts(const QString& title, const QString& description, const QString& confirm)
{
    setWindowTitle(title);
    SetTitle(title);
    m_description->setText(description);
    m_confirmBtn->setText(QStringLiteral("    %1    ").arg(confirm));
    m_cancelBtn->setText(QStringLiteral("    %1    ").arg(tr("Cancel")));
    m_nameCaption->setText(tr("Name"));
    m_phoneCaption->setText(tr("Phone Number"));
    m_countryCaption->setText(tr("Country/Region"));
    m_invalidMessage = tr("The number you entered is invalid. Please correct the number.");
    m_shortMessage = tr("The number you entered is too short. Please correct the number.");
    m_existsMessage = tr("Sorry, the phone number has been existed!");
    m_illegalNameMessage = tr("Sorry, the phone name contains illegal characters. Please correct the name.");
}

void PhoneEntryDialog::setCountryList(const CountryTable& countries)
{
    m_countryBox->clear();
    // The item text joins both parts, as in "Name(0086)", while the code alone is stored as user
    // data, where the lookups by code find it.
    for (auto it = countries.cbegin(); it != countries.cend(); ++it)
        m_countryBox->addItem(QStringLiteral("%1(%2)").arg(it.key(), it.value()), it.value());
    selectDefaultCountry();
}

void PhoneEntryDialog::selectDefaultCountry()
{
    // If the list lacks the default code, findData gives -1; the box then shows no country and the
    // code label becomes empty.
    m_countryBox->setCurrentIndex(m_countryBox->findData(QString::fromLatin1(kDefaultCode), Qt::UserRole,
                                                         Qt::MatchExactly | Qt::MatchCaseSensitive));
    // A box that stays on the same row reports no change.
    slot_CountryChanged(m_countryBox->currentIndex());
}

// Clears the marks and the message of an earlier attempt but leaves the texts alone, so a caller
// may fill the fields beforehand.
void PhoneEntryDialog::present()
{
    m_nameMark->hide();
    m_numberMark->hide();
    m_messageLabel->hide();
    m_nameEdit->setFocus(Qt::OtherFocusReason);
    MoveToScreenCenter(kWidth, kHeight);
    show();
}

void PhoneEntryDialog::slot_OkBtnClicked()
{
    slot_CheckValidity();
}

void PhoneEntryDialog::slot_CancelBtnClicked()
{
    close();
}

void PhoneEntryDialog::slot_EditTextEdited()
{
    m_confirmBtn->setEnabled(!m_nameEdit->text().isEmpty() && !m_numberEdit->text().isEmpty());
}

void PhoneEntryDialog::slot_CountryChanged(int index)
{
    // slot_CheckValidity takes the code from this label, so the label must follow the box; index
    // -1 empties it.
    m_codeLabel->setText(index < 0 ? QString() : m_countryBox->itemData(index, Qt::UserRole).toString());
}

void PhoneEntryDialog::reject(QLabel* mark, const QString& message)
{
    mark->show();
    m_messageLabel->setText(QStringLiteral("<font color=red>%1</font>").arg(message));
    m_messageLabel->show();
}

void PhoneEntryDialog::slot_CheckValidity()
{
    const QString name = m_nameEdit->text();
    const QString code = m_codeLabel->text();
    const QString number = m_numberEdit->text();
    if (name.isEmpty() || number.isEmpty())
        return;
    // The loop ends at the terminating zero of the string literal.
    for (const char16_t* c = kIllegalNameChars; *c; ++c) {
        if (name.contains(QChar(*c))) {
            reject(m_nameMark, m_illegalNameMessage);
            return;
        }
    }
    if (number.size() < MinNumberLength) {
        reject(m_numberMark, m_shortMessage);
        return;
    }
    // ASCII digits only: a full-width digit cannot be dialled.
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,32}")));
    // The pattern is anchored at both ends, so "555-1234" fails although it contains digits, and
    // so does a number of more than 32 digits.
    if (!digits.match(number).hasMatch()) {
        reject(m_numberMark, m_invalidMessage);
        return;
    }
    // Without a phone book the duplicate test is skipped and the entry still goes out.
    IPhoneBook* book = Pentagon::GetCurrentUser()->GetPhoneBook();
    // ModifyPhoneEdit passes false for m_includeSelected, so the selected entry can keep its
    // number when only its name changes.
    if (book && book->IsCertainNumberExist(name, code, number, m_includeSelected)) {
        reject(m_numberMark, m_existsMessage);
        return;
    }
    // The receiver may end this dialog's life while the signal is delivered.
    QPointer<PhoneEntryDialog> self(this);
    // The subclass's signal can bring the answer back before this call returns. A dialog marked
    // with deleteLater still exists then and is closed below; one deleted outright has made self
    // null.
    deliver(name, code, number);
    if (self)
        close();
}
