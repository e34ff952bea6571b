// The body the new-group and rename-group dialogs share: a prompt, a name
// edit of at most 16 characters, a separator and a centred row with the
// confirming button (enabled only while the name is not empty) and, where
// the dialog asks for one, a cancel button. Confirming hands the name as
// typed to the dialog and closes it; every close (a button or the frame's
// close button) is reported to the dialog and only hides it, for its owner
// discards it. The dialogs set their own texts. GUI thread only.
#pragma once

#include "client/shell/widgets/picturebkwndmodel.h"

class ClearLineEdit;
class CommonButton;
class QLabel;
class Separator;

class GroupNameDialog : public PictureBkWndModel
{
    Q_OBJECT
public:
    ClearLineEdit* NameEdit() const { return m_nameEdit; }

public slots:
    void slot_NameEditTextChanged();

protected:
    enum class CancelButtonShown { No, Yes };
    // `confirmObjectName` names the confirming button for lookups by name.
    GroupNameDialog(const QString& confirmObjectName, CancelButtonShown cancel, QWidget* parent);

    // Centred, the edit holding `name` (selected), shown with the focus in
    // the edit.
    void ShowWithName(const QString& name);
    // Hands a non-empty name to NameConfirmed() and closes; an empty name
    // does nothing.
    void ConfirmName();
    void SetTexts(const QString& title, const QString& prompt, const QString& editToolTip);

    CommonButton* ConfirmButton() const { return m_confirmBtn; }
    // Null when the dialog has none.
    CommonButton* CancelButton() const { return m_cancelBtn; }

    virtual void NameConfirmed(const QString& name) = 0;
    virtual void DialogClosed() = 0;

    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_prompt = nullptr;
    ClearLineEdit* m_nameEdit = nullptr;
    Separator* m_separator = nullptr;
    CommonButton* m_confirmBtn = nullptr;
    CommonButton* m_cancelBtn = nullptr;
};
