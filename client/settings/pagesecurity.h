// The profile window's security page: the signed-in user changes the
// password (old, new, new again). The page checks the input, sends the
// change, and on the service's answer tells the outcome; after a success it
// keeps the client's copies in step (the current password and, when the
// account's password is remembered, users.ini). The password typed is kept
// only until its answer and never written to a log. GUI thread.
#pragma once

#include "client/settings/ipagesecurity.h"
#include "platform/wintypes.h"

#include <QString>
#include <QWidget>

class CommonButton;
class QGroupBox;
class QLabel;
class QLineEdit;

class PageSecurity : public QWidget, public IPageSecurity
{
    Q_OBJECT
public:
    static constexpr int MAX_PASSWORD_CHARS = 9;
    static constexpr int RESULT_WRONG_OLD = -7;

    explicit PageSecurity(QWidget* parent = nullptr);
    ~PageSecurity() override;

    // Empties the three edits (old, new, confirm).
    void clearEdits();
    int OnModifiedPassword(int nFlag, int result) override;

    // A new password the service accepts: 6 to 9 of the digits 0 to 9.
    static bool IsValidNewPassword(const QString& password);

    QLineEdit* oldEdit() const { return m_oldEdit; }
    QLineEdit* newEdit() const { return m_newEdit; }
    QLineEdit* confirmEdit() const { return m_confirmEdit; }
    CommonButton* modifyButton() const { return m_modifyBtn; }
    CommonButton* clearButton() const { return m_clearBtn; }
    QLabel* noteLabel() const { return m_noteLabel; }

signals:
    void signal_UpdatePasswd(int, LPCTSTR, LPCTSTR);

protected:
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void slot_ModifyBtnClicked();
    void slot_ClearBtnClicked();
    void slot_EditTextEdited();

private:
    void createWidgets();
    void createLayout();
    void retranslateUi();
    // Overwrites and drops the password kept for the answer.
    void forgetSentPassword();

    QGroupBox* m_groupBox = nullptr;
    QLabel* m_oldLabel = nullptr;
    QLineEdit* m_oldEdit = nullptr;
    QLabel* m_newLabel = nullptr;
    QLineEdit* m_newEdit = nullptr;
    QLabel* m_confirmLabel = nullptr;
    QLineEdit* m_confirmEdit = nullptr;
    QLabel* m_noteLabel = nullptr;
    CommonButton* m_modifyBtn = nullptr;
    CommonButton* m_clearBtn = nullptr;

    QString m_oldEmptyText;
    QString m_newEmptyText;
    QString m_mismatchText;
    QString m_successText;
    QString m_failureText;
    QString m_wrongOldText;
    QString m_formatText;

    // The new password of the change awaiting its answer; empty when none.
    QString m_sentPassword;
};
