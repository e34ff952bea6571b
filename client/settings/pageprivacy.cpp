/*
 * Turns three exclusive radio buttons and two check boxes into one decimal privacy code and back,
 * and exchanges it with the service through signals. An answer to askPrivacy arrives in
 * OnGetPrivacy, which stores it as the known state and sets the controls from it. Update is
 * enabled while the chosen code differs from the known one; a click sends the choice, and
 * OnSetPrivacy takes the result and, on success, asks again, so the known code comes from the
 * service's answer.
 */
#include "client/settings/pageprivacy.h"

#include "client/settings/profilemessage.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/commonbutton.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

PagePrivacy::PagePrivacy(QWidget* parent)
    : QWidget(parent)
{
    m_group = new QGroupBox(this);
    m_modes = new QButtonGroup(this);
    m_modes->setExclusive(true);
    m_agreeAll = new QRadioButton(this);
    m_agreeVerify = new QRadioButton(this);
    m_rejectAll = new QRadioButton(this);
    // The button ids double as the units digit of the privacy code, so currentCode and
    // OnGetPrivacy both depend on these values.
    m_modes->addButton(m_agreeAll, 0);
    m_modes->addButton(m_agreeVerify, 1);
    m_modes->addButton(m_rejectAll, 2);
    m_agreeAll->setChecked(true);
    m_rejectChat = new QCheckBox(this);
    m_rejectCall = new QCheckBox(this);
    m_updateBtn = new CommonButton(this);
    m_updateBtn->setFixedHeight(20);
    QPalette pal = m_updateBtn->palette();
    pal.setColor(QPalette::WindowText, QColor(255, 255, 255, 255));
    m_updateBtn->setPalette(pal);
    m_updateBtn->show();
    m_updateBtn->setEnabled(false);

    // idReleased comes from a click and not from setChecked, so setting a mode in code does not
    // run the slot, while a check box reports either kind of change.
    connect(m_modes, SIGNAL(idReleased(int)), this, SLOT(slot_updateBtnStateChanged(int)));
    connect(m_rejectChat, SIGNAL(stateChanged(int)), this, SLOT(slot_updateBtnStateChanged(int)));
    connect(m_rejectCall, SIGNAL(stateChanged(int)), this, SLOT(slot_updateBtnStateChanged(int)));
    connect(m_updateBtn, SIGNAL(clicked(bool)), this, SLOT(slot_UpdateBtnClicked()));

    auto* rows = new QVBoxLayout(m_group);
    for (QRadioButton* button : {m_agreeAll, m_agreeVerify, m_rejectAll}) {
        auto* row = new QHBoxLayout;
        row->addWidget(button);
        row->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
        rows->addLayout(row);
    }
    rows->addItem(new QSpacerItem(1, 5));
    rows->addWidget(m_rejectChat);
    rows->addWidget(m_rejectCall);
    rows->addItem(new QSpacerItem(1, 5));
    auto* buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_updateBtn);
    rows->addLayout(buttons);
    auto* page = new QVBoxLayout(this);
    page->addWidget(m_group);
    page->addStretch();

    retranslateUi();
}

void PagePrivacy::retranslateUi()
{
    m_group->setTitle(tr("Set Privacy"));
    m_agreeAll->setText(tr("Agree All"));
    m_agreeVerify->setText(tr("Agree via Verify"));
    m_rejectAll->setText(tr("Reject All"));
    m_rejectChat->setText(tr("Reject Chat with strangers"));
    m_rejectCall->setText(tr("Reject Call with strangers"));
    m_updateBtn->setText(QStringLiteral("    %1    ").arg(tr("Update")));
    m_successText = tr("Privacy has been modified successfully.");
    m_failureText = tr("Sorry, privacy has been modified failed. Please check your network state and try again.");
}

void PagePrivacy::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

// Gives null for an id other than 0, 1 or 2.
QRadioButton* PagePrivacy::modeButton(int id) const
{
    return qobject_cast<QRadioButton*>(m_modes->button(id));
}

// Units hold the mode, tens the chat refusal, hundreds the call refusal: verify with only chat
// refused is 1 + 10 = 11, reject all with both is 112. Gives -1 when no mode is checked.
int PagePrivacy::currentCode() const
{
    const int mode = m_modes->checkedId();
    if (mode < 0)
        return -1;
    return mode + (m_rejectChat->isChecked() ? 10 : 0) + (m_rejectCall->isChecked() ? 100 : 0);
}

void PagePrivacy::askPrivacy()
{
    emit signal_GetUserPrivacy(0, *Pentagon::GetCurrentUser()->GetGlobalId());
}

void PagePrivacy::loadPrivacy()
{
    askPrivacy();
    m_updateBtn->setEnabled(false);
}

void PagePrivacy::slot_updateBtnStateChanged(int)
{
    const int code = currentCode();
    // A known code of -1 leaves nothing to compare with, so Update stays disabled whatever is
    // chosen.
    m_updateBtn->setEnabled(code >= 0 && m_knownCode != -1 && code != m_knownCode);
}

void PagePrivacy::slot_UpdateBtnClicked()
{
    const int code = currentCode();
    if (code < 0)
        return;
    m_pending = true;
    // Kept because the controls can still change before the answer; OnSetPrivacy stores the code
    // that was sent.
    m_pendingCode = code;
    // The request carries visibility too, so the last reported one goes back unchanged.
    emit signal_SetUserPrivacy(0, m_knownVisibility, m_pendingCode);
}

int PagePrivacy::OnGetPrivacy(int result, int visibility, int privacyCode)
{
    if (result != 0)
        return -1;
    // Stored before the controls change, because the check boxes run the slot that compares
    // against m_knownCode.
    m_knownVisibility = visibility;
    m_knownCode = privacyCode;
    const int mode = privacyCode % 10;
    if (privacyCode >= 0 && mode <= 2) {
        m_modes->button(mode)->setChecked(true);
    } else {
        // A code naming no verify mode shows none chosen.
        m_modes->setExclusive(false);
        for (QAbstractButton* button : m_modes->buttons())
            button->setChecked(false);
        m_modes->setExclusive(true);
    }
    // For 112 the mode is 2, (112 % 100) / 10 gives 1 and 112 / 100 gives 1, so both boxes are
    // checked; a negative code clears both.
    m_rejectChat->setChecked(privacyCode >= 0 && (privacyCode % 100) / 10 != 0);
    m_rejectCall->setChecked(privacyCode >= 0 && privacyCode / 100 != 0);
    // Needed even after the box signals, since a new mode or unchanged boxes emit nothing that
    // reaches the slot.
    slot_updateBtnStateChanged(0);
    return 0;
}

int PagePrivacy::OnSetPrivacy(int, int result)
{
    if (result != 0) {
        if (m_pending)
            ProfileMessage::Show(m_failureText, false);
        m_pending = false;
        return -1;
    }
    // Without a pending request from this page, a success shows no message and leaves the user's
    // stored code alone, but still fetches the state again.
    if (m_pending) {
        ProfileMessage::Show(m_successText, false);
        Pentagon::GetCurrentUser()->SetPrivacy(m_pendingCode);
    }
    m_updateBtn->setEnabled(false);
    askPrivacy();
    m_pending = false;
    return 0;
}
