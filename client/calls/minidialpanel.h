// The in-call keypad of one session participant: the small window on which
// the user answers that participant's e-box forwarding prompts (forwarding
// type, password, number). Each completed answer leaves as
// signal_StepOperation with step code 16 to 19; the session window passes it
// on towards the participant. While a password is asked the entry shows dots.
// Nothing here logs what is typed. GUI thread; owned by its participant row.
#pragma once

#include "client/shell/widgets/picturebkwndmodel.h"
#include "interfaces/logicrecords.h"

#include <QString>

#include <functional>

class AbstractBtn;
class ClearLineEdit;
class QLabel;
class QMouseEvent;

class MiniDialPanel : public PictureBkWndModel
{
    Q_OBJECT
public:
    using SoundPlayer = std::function<void(const QString&)>;

    enum StepState {
        StepIdle = 0,
        StepAskType = 1,
        StepTypeSent = 2,
        StepAskAutoPassword = 3,
        StepAskManualPassword = 4,
        StepAutoPasswordSent = 5,
        StepManualPasswordSent = 6,
        StepAskNumber = 7,
        StepNumberSent = 8,
    };
    // Step codes of signal_StepOperation, as the forwarding peer messages.
    static constexpr int StepCodeType = 16;
    static constexpr int StepCodeAutoPassword = 17;
    static constexpr int StepCodeManualPassword = 18;
    static constexpr int StepCodeNumber = 19;

    MiniDialPanel(const LOGICGLOBALID& peer, const char16_t* nickname, QWidget* parent = nullptr);

    void AskForwardType();
    void AskForwardPassword(bool manual);
    void AskPhoneNumber();
    // 0 to 9 the digits, 10 star, 11 pound; other codes do nothing.
    void PressKey(int key);

    // Key tones; none without a player.
    void setSoundPlayer(SoundPlayer player) { m_soundPlayer = std::move(player); }
    int StepStateValue() const { return m_step; }
    LOGICGLOBALID PeerId() const { return m_peer; }
    ClearLineEdit* entry() const { return m_entry; }
    QLabel* promptLabel() const { return m_prompt; }
    AbstractBtn* keyButton(int value) const;

    void retranslateUi() override;

signals:
    void signal_StepOperation(MiniDialPanel* panel, LOGICGLOBALID peer, int step, QString text);

private slots:
    void slot_Press_1(QMouseEvent* event);
    void slot_Press_2(QMouseEvent* event);
    void slot_Press_3(QMouseEvent* event);
    void slot_Press_4(QMouseEvent* event);
    void slot_Press_5(QMouseEvent* event);
    void slot_Press_6(QMouseEvent* event);
    void slot_Press_7(QMouseEvent* event);
    void slot_Press_8(QMouseEvent* event);
    void slot_Press_9(QMouseEvent* event);
    void slot_Press_0(QMouseEvent* event);
    void slot_Press_star(QMouseEvent* event);
    void slot_Press_well(QMouseEvent* event);

private:
    void Ask(int step);
    void PressDigit(int digit);
    void PressStar();
    void PressPound();
    void PlayTone(const char* tone);
    void ShowPrompt();

    LOGICGLOBALID m_peer;
    QString m_title;
    ClearLineEdit* m_entry = nullptr;
    QLabel* m_prompt = nullptr;
    AbstractBtn* m_keys[12] = {};
    int m_step = StepIdle;
    QString m_typePrompt;
    QString m_passwordPrompt;
    QString m_numberPrompt;
    SoundPlayer m_soundPlayer;
};
