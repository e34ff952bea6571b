// The one shared information or question box of the client, reached through
// Singleton<MessageWindow>::Instance(). Every user first disconnects all
// receivers of OKBtnClickedSignal(), connects its own slot if it wants the
// answer, then calls SetType (0 information, 1 question), SetText and
// ShowMessage. The box is application-modal; ShowMessage does not block.
#pragma once

#include "client/shell/widgets/picturebkwndmodel.h"
#include "client/shell/widgets/singleton.h"

class CommonButton;
class QButtonGroup;
class QLabel;

class MessageWindow : public PictureBkWndModel, public Singleton<MessageWindow>
{
    Q_OBJECT
public:
    MessageWindow();

    void SetType(int type);
    int Type() const { return m_type; }
    void SetText(const QString& text);
    QString Text() const { return m_text; }
    void ShowMessage();
    // Shown beside what the user is doing, without taking the keyboard from
    // it: what she types goes on where it went, and her Return does not
    // close the box unread.
    void ShowWithoutFocus();
    void SetIcon(const QString& path);

    CommonButton* OKButton() const { return m_okBtn; }
    CommonButton* CancelButton() const { return m_cancelBtn; }

    void retranslateUi() override;
    // Escape cancels a question; Enter presses the default button, OK in an
    // information box and Cancel in a question.
    void RejectByKey() override;

signals:
    void OKBtnClickedSignal();
    void CancelBtnClickedSignal();

private slots:
    void OKBtnClicked();
    void CancelBtnClicked();

private:
    void ApplyTitle();

    QLabel* m_iconLabel = nullptr;
    QLabel* m_textLabel = nullptr;
    QButtonGroup* m_buttonGroup = nullptr;
    CommonButton* m_okBtn = nullptr;
    CommonButton* m_cancelBtn = nullptr;
    QString m_text;
    QString m_infoTitle;
    QString m_confirmTitle;
    int m_type = 0;
};
