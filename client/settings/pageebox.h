// The E-Box page of the settings window: how the telephone box handles the
// calls it forwards between the telephone line and the client (incoming and
// outgoing options, marked for the window's Save), the forwarding password
// (stored at once, enciphered, under the account's "ForwardPasswd"), and the
// portal page that starts the e-box service. The dependants of each
// "Auto pick up calls" box are shown only while that box is checked.
// GUI thread; owned by the window.
#pragma once

#include "interfaces/logicrecords.h"

#include <QWidget>

#include <functional>

class LabelButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QSpinBox;

class PageEBox : public QWidget
{
    Q_OBJECT
public:
    using SoundPlayer = std::function<void(const QString&)>;

    explicit PageEBox(QWidget* parent = nullptr);

    void loadSettings();
    void retranslateUi();
    // Plays the page's prompts ("sound/error.wav"); none by default.
    void setSoundPlayer(SoundPlayer player) { m_soundPlayer = std::move(player); }

    // The values the window's Save writes.
    int autoPickupIn() const;
    int needPasswdIn() const;
    int allowAutoForwardIn() const;
    int autoForwardContactIn() const;
    int allowManualForwardIn() const;
    int autoPickupOut() const;
    int ringDurationOut() const;
    int needPasswdOut() const;
    int allowAutoForwardOut() const;
    QString autoForwardContactOut() const;
    int allowManualForwardOut() const;

    // The portal page that starts the e-box service for this user: the
    // account and password percent-encoded. Empty when the portal address is
    // not an http(s) one.
    static QString ServiceLink(const QString& webBase, const QString& account, const QString& password);

    QCheckBox* inAutoPickupBox() const { return m_inAutoPickup; }
    QCheckBox* inNeedPasswdBox() const { return m_inNeedPasswd; }
    QCheckBox* inAllowAutoForwardBox() const { return m_inAllowAutoForward; }
    QComboBox* inContactList() const { return m_inContactList; }
    QCheckBox* inAllowManualForwardBox() const { return m_inAllowManualForward; }
    QLabel* inRingDurationLabel() const { return m_inRingLabel; }
    QSpinBox* inRingDurationBox() const { return m_inRingDuration; }
    QCheckBox* outAutoPickupBox() const { return m_outAutoPickup; }
    QCheckBox* outNeedPasswdBox() const { return m_outNeedPasswd; }
    QCheckBox* outAllowAutoForwardBox() const { return m_outAllowAutoForward; }
    QLineEdit* outNumberEdit() const { return m_outNumber; }
    QCheckBox* outAllowManualForwardBox() const { return m_outAllowManualForward; }
    QLabel* outRingDurationLabel() const { return m_outRingLabel; }
    QSpinBox* outRingDurationBox() const { return m_outRingDuration; }
    QLineEdit* newPasswordEdit() const { return m_newPasswd; }
    QLineEdit* confirmPasswordEdit() const { return m_confirmPasswd; }
    LabelButton* modifyButton() const { return m_modifyBtn; }
    LabelButton* clearButton() const { return m_clearBtn; }
    LabelButton* applyButton() const { return m_applyBtn; }

private slots:
    void InSettings_AutoPickupCall_CheckBox_StateChanged(int state);
    void InSettings_IsNeedPasswd_CheckBox_StateChanged(int state);
    void InSettings_AllowAutoForward_CheckBox_StateChanged(int state);
    void InSettings_AllowManualForward_CheckBox_StateChanged(int state);
    void InSettings_RingDuration_SpinBox_ValueChanged(int value);
    void InSettings_NumberList_ComboBox_IndexChanged(int index);
    void OutSettings_AutoPickupCall_CheckBox_StateChanged(int state);
    void OutSettings_IsNeedPasswd_CheckBox_StateChanged(int state);
    void OutSettings_AllowAutoForward_CheckBox_StateChanged(int state);
    void OutSettings_AllowManualForward_CheckBox_StateChanged(int state);
    void OutSettings_RingDuration_SpinBox_ValueChanged(int value);
    void OutSettings_NumberList_LineEdit_textChanged(const QString& text);
    void slot_UpdateBtnClicked(QMouseEvent* event);
    void slot_ClearBtnClicked(QMouseEvent* event);
    void slot_StartEBoxBtnClicked(QMouseEvent* event);

protected:
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fillContactList(const CFriendInfoArray& friends);
    void selectContact(const QString& value);
    void showMessage(const QString& text);
    void clearPasswords();
    void layoutButtonPairs();

    QGroupBox* m_inBox = nullptr;
    QCheckBox* m_inAutoPickup = nullptr;
    QCheckBox* m_inNeedPasswd = nullptr;
    QCheckBox* m_inAllowAutoForward = nullptr;
    QComboBox* m_inContactList = nullptr;
    QCheckBox* m_inAllowManualForward = nullptr;
    QLabel* m_inRingLabel = nullptr;
    QSpinBox* m_inRingDuration = nullptr;

    QGroupBox* m_outBox = nullptr;
    QCheckBox* m_outAutoPickup = nullptr;
    QCheckBox* m_outNeedPasswd = nullptr;
    QCheckBox* m_outAllowAutoForward = nullptr;
    QLineEdit* m_outNumber = nullptr;
    QCheckBox* m_outAllowManualForward = nullptr;
    QLabel* m_outRingLabel = nullptr;
    QSpinBox* m_outRingDuration = nullptr;

    QGroupBox* m_securityBox = nullptr;
    QLabel* m_newPasswdLabel = nullptr;
    QLineEdit* m_newPasswd = nullptr;
    QLabel* m_confirmPasswdLabel = nullptr;
    QLineEdit* m_confirmPasswd = nullptr;
    LabelButton* m_modifyBtn = nullptr;
    LabelButton* m_clearBtn = nullptr;

    QGroupBox* m_controlBox = nullptr;
    LabelButton* m_stopBtn = nullptr;
    LabelButton* m_restartBtn = nullptr;

    QGroupBox* m_serviceBox = nullptr;
    QLabel* m_serviceLabel = nullptr;
    LabelButton* m_applyBtn = nullptr;

    QString m_textEmptyPasswd;
    QString m_textPasswdDiffer;
    QString m_textPasswdStored;
    QString m_textPasswdUnstorable;
    QString m_textServerStopped;
    QString m_textServerRestarted;

    // AutoForwardContactIn as last read, to reselect after a refill.
    QString m_storedContact;
    SoundPlayer m_soundPlayer;
};
