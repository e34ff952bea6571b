/*
 * Asks a participant's forwarding questions one at a time and turns key presses into answers. The
 * Ask functions set m_step, and m_step alone decides which prompt shows, whether the entry is
 * masked and what a key does. Mouse releases on the keys reach PressKey through one slot per key
 * and go on to the digit, star or pound handler. The forwarding type is answered by a single
 * digit, while passwords and numbers are collected in the entry until pound sends them. Once an
 * answer has been sent, further keys only edit the entry until the next Ask call.
 */
#include "client/calls/minidialpanel.h"

#include "client/calls/padkey.h"
#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/separator.h"
#include "platform/wintext.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// The stem selects all three state pictures and the object name, so a stem "x" needs x_normal.png,
// x_hover.png and x_press.png in the resources.
AbstractBtn* KeyButton(QWidget* parent, const char* stem)
{
    const QString base = QStringLiteral(":/SessionModule/Resources/") + QLatin1String(stem);
    auto* key = new AbstractBtn(parent);
    key->setMouseTracking(true);
    key->SetNormalPixmap(base + QStringLiteral("_normal.png"));
    key->SetHoverPixmap(base + QStringLiteral("_hover.png"));
    key->SetPressPixmap(base + QStringLiteral("_press.png"));
    key->setObjectName(QStringLiteral("key_") + QLatin1String(stem));
    return key;
}

// A null event counts as no left button, so the slots below can pass on their argument unchecked.
bool LeftButton(const QMouseEvent* event)
{
    return event && event->button() == Qt::LeftButton;
}

} // namespace

MiniDialPanel::MiniDialPanel(const LOGICGLOBALID& peer, const char16_t* nickname, QWidget* parent)
    : PictureBkWndModel(parent, Qt::SplashScreen | Qt::WindowStaysOnTopHint)
    , m_peer(peer)
    , m_title(platform::FromWide(nickname, NICKNAME_LEN))
{
    SetWindowStyle(4);
    setWindowOpacity(0.9);

    m_prompt = new QLabel(this);
    m_prompt->setWordWrap(true);
    // Dark text: the framed window's background is light here, not the dark
    // picture that white text was made for.
    QPalette pal = m_prompt->palette();
    pal.setColor(QPalette::WindowText, QColor(40, 60, 90));
    m_prompt->setPalette(pal);
    m_entry = new ClearLineEdit(this);

    auto* top = new QVBoxLayout;
    top->setContentsMargins(6, 0, 6, 0);
    top->addWidget(m_prompt);
    top->addWidget(new Separator(this));
    top->addWidget(m_entry);

    auto* keys = new QGridLayout;
    keys->setHorizontalSpacing(2);
    keys->setVerticalSpacing(2);
    // Three keys to a row: index 10 lands in row 3, column 1, the middle of the bottom row.
    for (int i = 0; i < 12; ++i) {
        m_keys[i] = KeyButton(this, kSessionPadKeys[i].stem);
        keys->addWidget(m_keys[i], i / 3, i % 3, Qt::AlignHCenter);
    }
    auto* keyRow = new QHBoxLayout;
    keyRow->setContentsMargins(0, 6, 0, 6);
    keyRow->addStretch();
    keyRow->addLayout(keys);
    keyRow->addStretch();

    using Slot = void (MiniDialPanel::*)(QMouseEvent*);
    // Must stay in the order of kSessionPadKeys: the picture on key i comes from that table but
    // its action from this one. Reordering one alone makes a key send something other than what it
    // shows.
    const Slot pressSlots[12] = {&MiniDialPanel::slot_Press_1, &MiniDialPanel::slot_Press_2, &MiniDialPanel::slot_Press_3,
                            &MiniDialPanel::slot_Press_4, &MiniDialPanel::slot_Press_5, &MiniDialPanel::slot_Press_6,
                            &MiniDialPanel::slot_Press_7, &MiniDialPanel::slot_Press_8, &MiniDialPanel::slot_Press_9,
                            &MiniDialPanel::slot_Press_star, &MiniDialPanel::slot_Press_0,
                            &MiniDialPanel::slot_Press_well};
    for (int i = 0; i < 12; ++i)
        connect(m_keys[i], &AbstractBtn::MouseReleased, this, pressSlots[i]);

    QGridLayout* grid = GetGridLayout();
    grid->addLayout(top, 1, 0);
    grid->addLayout(keyRow, 3, 0);
    LayoutTitleBar();
    retranslateUi();
    hide();
}

// Looks the value up in the key table rather than using it as an index, because 0 does not sit
// first on the pad. Null when no key has the value.
AbstractBtn* MiniDialPanel::keyButton(int value) const
{
    for (int i = 0; i < 12; ++i) {
        if (kSessionPadKeys[i].value == value)
            return m_keys[i];
    }
    return nullptr;
}

// Starts a question. The old text is cleared before the echo mode changes, so a half-typed
// password never turns into readable text when the next question is not secret. The step is set
// before ShowPrompt, which reads it.
void MiniDialPanel::Ask(int step)
{
    m_entry->clear();
    m_step = step;
    // A password is not shown while it is typed.
    const bool secret = step == StepAskAutoPassword || step == StepAskManualPassword;
    m_entry->setEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
    ShowPrompt();
}

void MiniDialPanel::AskForwardType()
{
    Ask(StepAskType);
}

// Both kinds show the same prompt; `manual` only decides whether the answer leaves with step code
// 18 or 17.
void MiniDialPanel::AskForwardPassword(bool manual)
{
    Ask(manual ? StepAskManualPassword : StepAskAutoPassword);
}

void MiniDialPanel::AskPhoneNumber()
{
    Ask(StepAskNumber);
}

void MiniDialPanel::PressKey(int key)
{
    if (key >= 0 && key <= 9)
        PressDigit(key);
    else if (key == PadKeyStar)
        PressStar();
    else if (key == PadKeyPound)
        PressPound();
}

// Digit 5 plays sound/sound_5.wav. The tone text is used only during the call, so PressDigit may
// pass a pointer into a temporary.
void MiniDialPanel::PlayTone(const char* tone)
{
    if (m_soundPlayer)
        m_soundPlayer(QStringLiteral("sound/sound_%1.wav").arg(QLatin1String(tone)));
}

// The digit is inserted at the cursor in any step. While the type is asked, 1 or 2 is sent at once
// without pound, and only that digit is sent: pressing 3 and then 1 sends "1", not "31".
void MiniDialPanel::PressDigit(int digit)
{
    const QString text = QString::number(digit);
    m_entry->insert(text);
    PlayTone(text.toLatin1().constData());
    if (m_step == StepAskType && (digit == 1 || digit == 2)) {
        emit signal_StepOperation(this, m_peer, StepCodeType, text);
        m_entry->clear();
        m_step = StepTypeSent;
    }
}

// Star is the erase key: it never enters a character and leaves the step as it is, so the question
// can be answered afresh.
void MiniDialPanel::PressStar()
{
    m_entry->clear();
    PlayTone("star");
}

// Finishes a typed answer. In steps without one, the type question included, the code stays 0: the
// entry is emptied and nothing is sent. The step moves on before the signal goes out, so a
// receiver that asks the next question from its slot keeps its new step.
void MiniDialPanel::PressPound()
{
    PlayTone("pound");
    int code = 0;
    switch (m_step) {
    case StepAskAutoPassword:
        code = StepCodeAutoPassword;
        m_step = StepAutoPasswordSent;
        break;
    case StepAskManualPassword:
        code = StepCodeManualPassword;
        m_step = StepManualPasswordSent;
        break;
    case StepAskNumber:
        code = StepCodeNumber;
        m_step = StepNumberSent;
        break;
    default:
        break;
    }
    // Copied first, because the entry is emptied before the signal carries the text away.
    const QString text = m_entry->text();
    // The typed password leaves the entry before anything else runs.
    m_entry->clear();
    // Unmasked only after the clear, so the password is not revealed by the switch.
    m_entry->setEchoMode(QLineEdit::Normal);
    if (code)
        emit signal_StepOperation(this, m_peer, code, text);
}

// Idle and sent steps leave the label alone, so the last question stays readable after it was
// answered.
void MiniDialPanel::ShowPrompt()
{
    switch (m_step) {
    case StepAskType: m_prompt->setText(m_typePrompt); break;
    case StepAskAutoPassword:
    case StepAskManualPassword: m_prompt->setText(m_passwordPrompt); break;
    case StepAskNumber: m_prompt->setText(m_numberPrompt); break;
    default: break;
    }
}

// The prompts are kept as members so that Ask can show them later; ShowPrompt then renews the
// question now open. The constructor relies on this call for the title and the first texts.
void MiniDialPanel::retranslateUi()
{
    setWindowTitle(m_title);
    SetTitle(m_title);
    SetCloseBtnToolTip(tr("Close"));
    m_typePrompt = tr("Please choose forward type (1-Auto, 2-Manual).");
    m_passwordPrompt = tr("Please input forward password.");
    m_numberPrompt = tr("Please input phone number you want to call.");
    ShowPrompt();
}

// One slot per key, since the mouse event does not say which key it belongs to. Other buttons are
// ignored.
void MiniDialPanel::slot_Press_1(QMouseEvent* e) { if (LeftButton(e)) PressKey(1); }
void MiniDialPanel::slot_Press_2(QMouseEvent* e) { if (LeftButton(e)) PressKey(2); }
void MiniDialPanel::slot_Press_3(QMouseEvent* e) { if (LeftButton(e)) PressKey(3); }
void MiniDialPanel::slot_Press_4(QMouseEvent* e) { if (LeftButton(e)) PressKey(4); }
void MiniDialPanel::slot_Press_5(QMouseEvent* e) { if (LeftButton(e)) PressKey(5); }
void MiniDialPanel::slot_Press_6(QMouseEvent* e) { if (LeftButton(e)) PressKey(6); }
void MiniDialPanel::slot_Press_7(QMouseEvent* e) { if (LeftButton(e)) PressKey(7); }
void MiniDialPanel::slot_Press_8(QMouseEvent* e) { if (LeftButton(e)) PressKey(8); }
void MiniDialPanel::slot_Press_9(QMouseEvent* e) { if (LeftButton(e)) PressKey(9); }
void MiniDialPanel::slot_Press_0(QMouseEvent* e) { if (LeftButton(e)) PressKey(0); }
void MiniDialPanel::slot_Press_star(QMouseEvent* e) { if (LeftButton(e)) PressKey(PadKeyStar); }
void MiniDialPanel::slot_Press_well(QMouseEvent* e) { if (LeftButton(e)) PressKey(PadKeyPound); }
