/*
 * Lets the user edit one phone number and its country code and hands on the pair once the number
 * passes the check. The country box, the country table and the code label are tied together by the
 * item text "name(code)": filling the box writes it, fillNumber searches for it and
 * slot_SelectComboBox takes it apart. The code label, not the box, is what applyNumber reads.
 * Texts and the country table must be set before a number is shown, because refilling the box
 * drops the selection. Return and OK take the same path through applyNumber.
 */
#include "client/calls/modifyphonedialog.h"

#include "client/calls/callruletext.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/messagewindow.h"
#include "client/shell/widgets/separator.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const char kErrorSound[] = "sound/error.wav";
// Used when the code passed to fillNumber is not in the country table.
const char kDefaultCode[] = "0086";

// Works on its own copy of the palette, so the caller has to set the result on the widget.
QPalette WhiteText(QPalette palette)
{
    palette.setColor(QPalette::WindowText, QColor(255, 255, 255, 255));
    palette.setColor(QPalette::ButtonText, QColor(255, 255, 255, 255));
    return palette;
}

// The row has no parent yet; adding it to the content layout gives it its owner.
QHBoxLayout* Row()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}

} // namespace

ModifyPhoneDialog::ModifyPhoneDialog(int width, QWidget* parent)
    : PictureBkWndModel(parent)
    , m_width(width)
{
    SetWindowStyle(1);
    setWindowModality(Qt::ApplicationModal);

    // Dark text: the framed window's background here is light, not the dark
    // picture that white text was made for.
    m_description = new QLabel(this);
    m_description->setWordWrap(true);
    m_ruleBtn = new CommonButton(this);
    m_ruleBtn->setFixedHeight(20);
    m_ruleBtn->setPalette(WhiteText(m_ruleBtn->palette()));
    // The rule text sits in a panel of its own so that hiding the panel removes the text together
    // with its space in the layout.
    m_rulePanel = new QWidget(this);
    m_ruleText = new QTextEdit(m_rulePanel);
    m_ruleText->setReadOnly(true);
    m_ruleText->setFixedHeight(100);
    auto* ruleLayout = new QVBoxLayout(m_rulePanel);
    ruleLayout->setContentsMargins(0, 0, 0, 0);
    ruleLayout->addWidget(m_ruleText);
    m_countryCaption = new QLabel(this);
    // At least 90 wide: a longer translation is not cut.
    m_countryCaption->setMinimumWidth(90);
    m_countryBox = new QComboBox(this);
    m_countryBox->setEditable(false);
    m_countryBox->setFixedWidth(170);
    m_codeLabel = new QLabel(this);
    m_codeLabel->setObjectName(QStringLiteral("codeLabel"));
    m_codeLabel->setMinimumWidth(90);
    m_numberEdit = new ClearLineEdit(this);
    m_numberEdit->setFixedWidth(170);
    // The field's limit of 18 is tighter than the 32 digits the pattern in applyNumber accepts, so
    // here 18 is the effective maximum.
    m_numberEdit->setMaxLength(18);
    m_okBtn = new CommonButton(this);
    m_okBtn->setFixedHeight(20);
    m_okBtn->setPalette(WhiteText(m_okBtn->palette()));
    m_cancelBtn = new CommonButton(this);
    m_cancelBtn->setFixedHeight(20);
    m_cancelBtn->setPalette(WhiteText(m_cancelBtn->palette()));

    connect(m_numberEdit, &QLineEdit::returnPressed, this, &ModifyPhoneDialog::slot_ModifyAction);
    connect(m_okBtn, &QPushButton::clicked, this, &ModifyPhoneDialog::slot_OkBtnClicked);
    connect(m_cancelBtn, &QPushButton::clicked, this, &ModifyPhoneDialog::slot_CancelBtnClicked);
    // Connected before the box is first filled, so refilling it also runs the slot and brings the
    // code label in line.
    connect(m_countryBox, &QComboBox::currentTextChanged, this, &ModifyPhoneDialog::slot_SelectComboBox);
    connect(m_ruleBtn, &QPushButton::clicked, this, &ModifyPhoneDialog::slot_ShowHideCallRule);

    auto* content = new QVBoxLayout;
    content->setContentsMargins(0, 0, 0, 0);
    auto* descriptionRow = Row();
    descriptionRow->addSpacing(10);
    descriptionRow->addWidget(m_description);
    descriptionRow->addSpacing(10);
    content->addLayout(descriptionRow);
    content->addWidget(new Separator(this));
    auto* ruleRow = Row();
    ruleRow->addStretch();
    ruleRow->addWidget(m_ruleBtn);
    content->addLayout(ruleRow);
    content->addWidget(m_rulePanel);
    auto* countryRow = Row();
    countryRow->addStretch();
    countryRow->addWidget(m_countryCaption);
    countryRow->addWidget(m_countryBox);
    countryRow->addSpacing(10);
    content->addLayout(countryRow);
    auto* numberRow = Row();
    numberRow->addStretch();
    numberRow->addWidget(m_codeLabel);
    numberRow->addWidget(m_numberEdit);
    numberRow->addSpacing(10);
    content->addLayout(numberRow);
    content->addWidget(new Separator(this));
    auto* buttonRow = Row();
    buttonRow->addStretch();
    buttonRow->addWidget(m_okBtn);
    buttonRow->addSpacing(10);
    buttonRow->addWidget(m_cancelBtn);
    buttonRow->addStretch();
    content->addLayout(buttonRow);

    QGridLayout* grid = GetGridLayout();
    grid->addLayout(content, 1, 0);
    // The window always takes the size its content asks for, so the rule
    // panel changes its height; the column keeps it at its width.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setContentsMargins(5, 5, 5, 5);
    // The 10 are the left and right margins of 5 set above: a width of 400 leaves a column of 390.
    grid->setColumnMinimumWidth(0, width - 10);
    setFixedWidth(width);
    hide();
}

// The constructor sets no texts, so a derived dialog has to call this. The "None" text must be
// assigned before fillCountryBox uses it as the first item. Since the box is refilled, a country
// chosen earlier is lost and fillNumber has to run again to restore it.
void ModifyPhoneDialog::setTexts(const QString& title, const QString& description)
{
    setWindowTitle(title);
    SetTitle(title);
    m_description->setText(description);
    m_okBtn->setText(QStringLiteral("    %1    ").arg(tr("OK")));
    m_cancelBtn->setText(QStringLiteral("    %1    ").arg(tr("Cancel")));
    m_ruleBtn->setText(QStringLiteral("  %1  ").arg(tr("Show/Hide call rule details")));
    m_countryCaption->setText(tr("Country/Region"));
    m_noneItem = tr("None");
    m_emptyMessage = tr("The number can not be empty. Please correct your input and try again.");
    m_invalidMessage = tr("The number is invalid. Please correct your input and try again.");
    CallRuleText::Fill(m_ruleText);
    fillCountryBox();
}

void ModifyPhoneDialog::setCountryList(const CountryTable& countries)
{
    m_countries = countries;
    fillCountryBox();
}

// After a refill "None" is the current item, which empties the code label through
// slot_SelectComboBox. Any change to the item format must also be made in fillNumber and
// slot_SelectComboBox.
void ModifyPhoneDialog::fillCountryBox()
{
    m_countryBox->clear();
    m_countryBox->addItem(m_noneItem);
    for (auto it = m_countries.cbegin(); it != m_countries.cend(); ++it)
        m_countryBox->addItem(it.key() + QLatin1Char('(') + it.value() + QLatin1Char(')'));
}

// The area used for centring is 400 high whether or not the rule panel is open. The rules are
// scrolled back to the top each time, as the dialog is reused.
void ModifyPhoneDialog::showNumber(const QString& code, const QString& number)
{
    fillNumber(code, number);
    MoveToScreenCenter(m_width, 400);
    show();
    m_ruleText->verticalScrollBar()->setValue(0);
}

// Searches the table backwards, from code to name. When several countries share a code, the first
// in the hash's order wins, which need not be alphabetical. Empty when the code is unknown.
QString ModifyPhoneDialog::nameOfCode(const QString& code) const
{
    for (auto it = m_countries.cbegin(); it != m_countries.cend(); ++it) {
        if (it.value() == code)
            return it.key();
    }
    return {};
}

void ModifyPhoneDialog::fillNumber(const QString& code, const QString& number)
{
    // With Germany stored as 0049, the code "0049" gives the name "Germany" and finds the item
    // "Germany(0049)". An unknown code gives an empty name, so the search is for "(code)" and ends
    // in -1.
    auto itemOf = [this](const QString& c) {
        return m_countryBox->findText(nameOfCode(c) + QLatin1Char('(') + c + QLatin1Char(')'),
                                      Qt::MatchExactly | Qt::MatchCaseSensitive);
    };
    int index = itemOf(code);
    if (index >= 0) {
        m_codeLabel->setText(code);
    } else {
        // Only the country falls back; the number is still shown as it was passed.
        const QString fallback = QString::fromLatin1(kDefaultCode);
        index = itemOf(fallback);
        m_codeLabel->setText(fallback);
    }
    // Selecting an item runs slot_SelectComboBox only if the index changes, which is why the label
    // was also set directly above.
    m_countryBox->setCurrentIndex(index);
    m_numberEdit->setText(number);
    m_numberEdit->selectAll();
    m_numberEdit->setFocus();
}

// "Germany(0049)" is cut at the first bracket to "Germany", which the table maps to "0049". "None"
// has no bracket and no entry, so the code becomes empty. Country names must therefore contain no
// opening bracket.
void ModifyPhoneDialog::slot_SelectComboBox(const QString& text)
{
    const QString name = text.section(QLatin1Char('('), 0, 0);
    m_codeLabel->setText(m_countries.value(name));
}

// A refused number leaves the dialog open and sends nothing. Spaces, signs and letters are not
// stripped but refused, so "12 34" counts as invalid.
void ModifyPhoneDialog::applyNumber()
{
    const QString number = m_numberEdit->text();
    // Tested apart from the pattern, which would refuse an empty text too, so that the user gets
    // the more exact message.
    if (number.isEmpty()) {
        showError(m_emptyMessage);
        m_numberEdit->clear();
        return;
    }
    // ASCII digits only: a full-width digit cannot be dialled.
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,32}")));
    if (!digits.match(number).hasMatch()) {
        showError(m_invalidMessage);
        m_numberEdit->selectAll();
        m_numberEdit->setFocus();
        return;
    }
    QString code = m_codeLabel->text();
    // A table code such as "+49" leaves as "49"; with "None" chosen the code leaves empty.
    code.remove(QLatin1Char('+'));
    emit signal_Modify(code, number);
    hide();
    m_numberEdit->clear();
}

// The message window is shared by the whole program. Connections to its OK signal left by earlier
// users are dropped first, or pressing OK here would also trigger their action; anyone who needs
// that signal must connect again for each message.
void ModifyPhoneDialog::showError(const QString& text)
{
    MessageWindow* box = Singleton<MessageWindow>::Instance();
    disconnect(box, &MessageWindow::OKBtnClickedSignal, nullptr, nullptr);
    box->SetType(0);
    box->SetText(text);
    box->ShowMessage();
    if (m_soundPlayer)
        m_soundPlayer(QString::fromLatin1(kErrorSound));
}

void ModifyPhoneDialog::slot_ModifyAction()
{
    applyNumber();
}

void ModifyPhoneDialog::slot_OkBtnClicked()
{
    applyNumber();
}

// Sends nothing. The country and code stay as they were, since the next showNumber sets them
// anyway.
void ModifyPhoneDialog::slot_CancelBtnClicked()
{
    hide();
    m_numberEdit->clear();
}

void ModifyPhoneDialog::slot_ShowHideCallRule()
{
    // isHidden looks at the panel's own state, whereas isVisible would also be false whenever the
    // dialog itself is hidden.
    m_rulePanel->setVisible(m_rulePanel->isHidden());
}
