// The profile window's privacy page: who may add the user (everybody, after
// verification, nobody) and whether chats and calls from strangers are
// refused. The three choices travel as one privacy code,
//   verify mode + 10 * reject chat + 100 * reject call,
// together with the visibility, which the personal page edits and this page
// only passes back. GUI thread.
#pragma once

#include "interfaces/logicrecords.h"

#include <QString>
#include <QWidget>

class CommonButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QRadioButton;

class PagePrivacy : public QWidget
{
    Q_OBJECT
public:
    explicit PagePrivacy(QWidget* parent = nullptr);

    // Asks for the signed-in user's privacy and disables Update.
    void loadPrivacy();
    // A privacy answer: -1 (nothing changed) for a failed one.
    int OnGetPrivacy(int result, int visibility, int privacyCode);
    // The answer to a privacy change, whichever page sent it.
    int OnSetPrivacy(int nFlag, int result);

    // The code the controls show; -1 when no verify mode is chosen.
    int currentCode() const;
    int knownCode() const { return m_knownCode; }
    int knownVisibility() const { return m_knownVisibility; }

    QRadioButton* modeButton(int id) const;
    QCheckBox* rejectChatBox() const { return m_rejectChat; }
    QCheckBox* rejectCallBox() const { return m_rejectCall; }
    CommonButton* updateButton() const { return m_updateBtn; }

signals:
    void signal_SetUserPrivacy(int, int, int);
    void signal_GetUserPrivacy(int, LOGICGLOBALID);

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void slot_updateBtnStateChanged(int);
    void slot_UpdateBtnClicked();

private:
    void retranslateUi();
    void askPrivacy();

    QGroupBox* m_group = nullptr;
    QButtonGroup* m_modes = nullptr;
    QRadioButton* m_agreeAll = nullptr;
    QRadioButton* m_agreeVerify = nullptr;
    QRadioButton* m_rejectAll = nullptr;
    QCheckBox* m_rejectChat = nullptr;
    QCheckBox* m_rejectCall = nullptr;
    CommonButton* m_updateBtn = nullptr;

    QString m_successText;
    QString m_failureText;
    int m_knownCode = -1;
    int m_knownVisibility = -1;
    int m_pendingCode = 0;
    bool m_pending = false;
};
