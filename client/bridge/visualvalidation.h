// The framed dialog that locks the login window after repeated wrong
// passwords: the user copies the pictured code (letter case ignored) to
// unlock it.
#pragma once

#include "client/shell/widgets/picturebkwndmodel.h"

class ClearLineEdit;
class ColorfulLabel;
class LabelButton;
class QLabel;
class QMouseEvent;
class VerificationPicture;

class VisualValidation : public PictureBkWndModel
{
    Q_OBJECT
public:
    explicit VisualValidation(QWidget* parent = nullptr);

    // New code, no error text, empty input with the focus, centred, shown.
    void resetAndShow();

    VerificationPicture* picture() const { return m_picture; }
    ClearLineEdit* input() const { return m_input; }
    QLabel* errorLabel() const { return m_errorText; }
    ColorfulLabel* switchLink() const { return m_switchLink; }
    LabelButton* okButton() const { return m_okBtn; }
    LabelButton* cancelButton() const { return m_cancelBtn; }

    void retranslateUi() override;

signals:
    void signal_Unlock();

public slots:
    void slot_ChangeCode(QMouseEvent* event);
    void slot_OkBtnClicked(QMouseEvent* event);
    void slot_CancelBtnClicked(QMouseEvent* event);
    void slot_Verification();

private:
    void createWidgets();
    void createLayout();

    QLabel* m_instruction = nullptr;
    VerificationPicture* m_picture = nullptr;
    QLabel* m_codeCaption = nullptr;
    ClearLineEdit* m_input = nullptr;
    QLabel* m_errorText = nullptr;
    ColorfulLabel* m_switchLink = nullptr;
    LabelButton* m_okBtn = nullptr;
    LabelButton* m_cancelBtn = nullptr;
};
