/*
 * Checks a password change, sends it, and settles it when the answer arrives. Each change of an
 * edit sets the state of the Modify button; a click validates the input, keeps the new password in
 * m_sentPassword and emits it together with the old one. OnModifiedPassword later uses that kept
 * text to update the current user and the users file, then drops it and empties the edits.
 * Outcomes and input errors appear in the shared message box, which is hidden along with the page.
 */
#include "client/settings/pagesecurity.h"

#include "client/bridge/usersfile.h"
#include "client/settings/profilemessage.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/commonbutton.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {
QPalette WhiteTextPalette(const QPalette& base)
{
    QPalette pal = base;
    // Without a colour group, setColor sets the role for all groups, so the text of a disabled
    // button turns white too.
    pal.setColor(QPalette::WindowText, QColor(255, 255, 255, 255));
    return pal;
}

// The layout that receives the item through addItem takes ownership of it.
QSpacerItem* Gap()
{
    return new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// A zero-filled wide buffer for an edit's text (at most 9 characters and the
// terminating zero), wiped when it goes.
struct PasswordBuffer
{
    // One unit more than the longest text and zeroed at the start, so a terminator always follows
    // the copied characters.
    std::array<char16_t, PageSecurity::MAX_PASSWORD_CHARS + 1> units{};
    explicit PasswordBuffer(const QString& text)
    {
        // Copies at most 9 units. A text of 7 characters fills units 0 to 6 and leaves 7 to 9
        // zero.
        const qsizetype n = std::min<qsizetype>(text.size(), PageSecurity::MAX_PASSWORD_CHARS);
        for (qsizetype i = 0; i < n; ++i)
            units[size_t(i)] = char16_t(text.at(i).unicode());
    }
    ~PasswordBuffer()
    {
        // The array is about to die, so plain writes could be dropped as having no effect;
        // volatile makes the compiler keep them.
        volatile char16_t* p = units.data();
        for (size_t i = 0; i < units.size(); ++i)
            p[i] = 0;
    }
};
} // namespace

PageSecurity::PageSecurity(QWidget* parent)
    : QWidget(parent)
{
    // The order matters: the layout and the texts both use the widgets through their pointers,
    // which are null until createWidgets has run.
    createWidgets();
    createLayout();
    retranslateUi();
}

// The page may go while a change still awaits its answer, so the kept password is dropped here as
// well.
PageSecurity::~PageSecurity()
{
    forgetSentPassword();
}

void PageSecurity::createWidgets()
{
    m_groupBox = new QGroupBox(this);
    m_oldLabel = new QLabel(this);
    m_oldEdit = new QLineEdit(this);
    m_newLabel = new QLabel(this);
    m_newEdit = new QLineEdit(this);
    m_confirmLabel = new QLabel(this);
    m_confirmEdit = new QLineEdit(this);
    for (QLineEdit* edit : {m_oldEdit, m_newEdit, m_confirmEdit}) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setFixedWidth(200);
        // Longer input is cut by the edit itself, so PasswordBuffer receives no more characters
        // than it can hold.
        edit->setMaxLength(MAX_PASSWORD_CHARS);
        // textChanged also fires for changes made by code, so clearEdits updates the Modify button
        // just as typing does.
        connect(edit, SIGNAL(textChanged(QString)), this, SLOT(slot_EditTextEdited()));
    }
    m_noteLabel = new QLabel(this);
    m_noteLabel->setObjectName(QStringLiteral("noteLabel"));
    // The note is longer than the page is wide in some languages.
    m_noteLabel->setWordWrap(true);
    m_modifyBtn = new CommonButton(this);
    m_clearBtn = new CommonButton(this);
    for (CommonButton* button : {m_modifyBtn, m_clearBtn}) {
        button->setFixedHeight(20);
        button->setPalette(WhiteTextPalette(button->palette()));
        button->show();
    }
    m_modifyBtn->setEnabled(false);
    connect(m_modifyBtn, SIGNAL(clicked(bool)), this, SLOT(slot_ModifyBtnClicked()));
    connect(m_clearBtn, SIGNAL(clicked(bool)), this, SLOT(slot_ClearBtnClicked()));
}

// The widgets were created as children of the page; adding these rows to the group box's layout
// makes them children of the group box.
void PageSecurity::createLayout()
{
    auto* rows = new QVBoxLayout(m_groupBox);
    auto* note = new QHBoxLayout;
    note->addWidget(m_noteLabel, 1);
    rows->addLayout(note);
    const std::array<std::pair<QLabel*, QLineEdit*>, 3> fields
        = {{{m_oldLabel, m_oldEdit}, {m_newLabel, m_newEdit}, {m_confirmLabel, m_confirmEdit}}};
    for (const auto& [label, edit] : fields) {
        auto* row = new QHBoxLayout;
        row->addWidget(label);
        row->addItem(Gap());
        row->addWidget(edit);
        rows->addLayout(row);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addItem(Gap());
    buttons->addWidget(m_modifyBtn);
    buttons->addWidget(m_clearBtn);
    rows->addLayout(buttons);

    auto* page = new QVBoxLayout(this);
    page->addWidget(m_groupBox);
    // The stretch takes the spare height, which keeps the group box at the top of the page.
    page->addStretch(1);
}

void PageSecurity::retranslateUi()
{
    const QString red = QStringLiteral("<font color=red>%1</font>");
    m_noteLabel->setText(red.arg(tr("Note:Please provide a password contains at least 6 digits and at most 9 digits.")));
    m_groupBox->setTitle(tr("Modify Password"));
    m_oldLabel->setText(tr("Old Password"));
    m_newLabel->setText(tr("New Password"));
    m_confirmLabel->setText(tr("Confirm New Password"));
    m_modifyBtn->setText(QStringLiteral("    %1    ").arg(tr("Modify")));
    m_clearBtn->setText(QStringLiteral("    %1    ").arg(tr("Clear")));
    // The messages are translated here and kept, so a message shown after a language change is
    // already in the new language.
    m_oldEmptyText = red.arg(tr("Old password is empty!"));
    m_newEmptyText = red.arg(tr("New password is empty!"));
    m_mismatchText = QStringLiteral("<font color = red>%1</font>").arg(tr("New password does not match"));
    m_successText = tr("Password has been modified successfully.");
    m_failureText = tr("Sorry, password has been modified failed. Please check your network state and try again.");
    m_wrongOldText = tr("Sorry, old password is wrong. Please check your input and try again.");
    m_formatText = tr("Sorry, the new password must be made up of 6 to 9 digits");
}

void PageSecurity::clearEdits()
{
    m_oldEdit->clear();
    m_newEdit->clear();
    m_confirmEdit->clear();
}

// Compares with '0' and '9' rather than using QChar::isDigit, which also accepts the digits of
// other scripts. "12345" fails on length, "12345a" on its last character, and "123456" passes.
bool PageSecurity::IsValidNewPassword(const QString& password)
{
    if (password.size() < 6 || password.size() > MAX_PASSWORD_CHARS)
        return false;
    return std::all_of(password.begin(), password.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

void PageSecurity::slot_EditTextEdited()
{
    // Tests only for empty fields. A mismatch or a bad format is left to the click, where a
    // message can tell the user what is wrong.
    m_modifyBtn->setEnabled(!m_oldEdit->text().isEmpty() && !m_newEdit->text().isEmpty()
                            && !m_confirmEdit->text().isEmpty());
}

void PageSecurity::slot_ClearBtnClicked()
{
    clearEdits();
}

// The checks run in a fixed order and stop at the first failure, so one click shows at most one
// message. The old password is checked only for being empty; whether it is right comes back with
// the answer, as RESULT_WRONG_OLD.
void PageSecurity::slot_ModifyBtnClicked()
{
    // Does not rely on the button's state: OnModifiedPassword enables Modify, and clearing edits
    // that are already empty emits no textChanged to disable it again.
    if (m_oldEdit->text().isEmpty()) {
        ProfileMessage::Show(m_oldEmptyText, true);
        return;
    }
    if (m_newEdit->text().isEmpty()) {
        ProfileMessage::Show(m_newEmptyText, true);
        return;
    }
    if (m_newEdit->text() != m_confirmEdit->text()) {
        ProfileMessage::Show(m_mismatchText, true);
        return;
    }
    if (!IsValidNewPassword(m_newEdit->text())) {
        ProfileMessage::Show(m_formatText, true);
        return;
    }
    const PasswordBuffer oldPassword(m_oldEdit->text());
    // The confirm and new texts are equal by now, so either could be copied.
    const PasswordBuffer newPassword(m_confirmEdit->text());
    // Drops what an earlier change left, so that only the latest password sent is kept.
    forgetSentPassword();
    m_sentPassword = m_confirmEdit->text();
    // Keeps a second click from sending the same change again; the answer or the next change of an
    // edit sets the button's state anew.
    m_modifyBtn->setEnabled(false);
    // The receiver gets pointers into local buffers that are wiped when this slot returns. The
    // connection must therefore be direct, and whoever needs the text longer must copy it.
    emit signal_UpdatePasswd(0, oldPassword.units.data(), newPassword.units.data());
}

// May be called when nothing is kept: filling and clearing an empty string changes nothing.
void PageSecurity::forgetSentPassword()
{
    m_sentPassword.fill(QLatin1Char('\0'));
    m_sentPassword.clear();
}

// Takes 0 as success, RESULT_WRONG_OLD as a wrong old password and any other result as a general
// failure. The edits are emptied in each case, so the user types all three again even after a
// failure.
int PageSecurity::OnModifiedPassword(int, int result)
{
    m_modifyBtn->setEnabled(true);
    if (result == RESULT_WRONG_OLD) {
        ProfileMessage::Show(m_wrongOldText, true);
    } else if (result == 0) {
        // An answer to a change this page did not send (the window was
        // opened anew meanwhile) brings no password to keep: nothing is
        // stored then, rather than an empty or stale one.
        if (!m_sentPassword.isEmpty()) {
            // Both copies take the text that was sent, not what the edits hold now, since the user
            // may have typed on while waiting.
            CurrentUserInfo* user = Pentagon::GetCurrentUser();
            user->SetPassword(m_sentPassword);
            UsersFile(UsersFile::DefaultPath(), user->GetEncryptionMgr())
                .SetRememberedPassword(user->GetAccount(), m_sentPassword);
        }
        ProfileMessage::Show(m_successText, true);
    } else {
        ProfileMessage::Show(m_failureText, true);
    }
    // Must come after the success branch, which still reads the kept password.
    forgetSentPassword();
    clearEdits();
    return 0;
}

// The box is shared and not part of this page, so it would stay open when the page goes.
void PageSecurity::hideEvent(QHideEvent*)
{
    ProfileMessage::Hide();
}

void PageSecurity::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}
