// Small dialog in which the user types a new name for a custom group. Every
// close (Modify, Cancel, the frame's close button) tells the owner, which
// discards the dialog.
#pragma once

#include "client/shell/widgets/picturebkwndmodel.h"

class ClearLineEdit;
class CommonButton;
class QLabel;
class Separator;

class ModifyGroupWidget : public PictureBkWndModel
{
    Q_OBJECT
public:
    explicit ModifyGroupWidget(QWidget* parent = nullptr);

    void showWithName(const QString& name);

    ClearLineEdit* NameEdit() const { return nameEdit; }
    CommonButton* ModifyButton() const { return m_modifyBtn; }
    CommonButton* CancelButton() const { return m_cancelBtn; }

signals:
    void signal_RenameGroup(const QString& name);
    void signal_RenameGroupDlgClose();

public slots:
    void slot_NameEditTextChanged();
    void slot_RenameGroup();

protected:
    void closeEvent(QCloseEvent* event) override;
    void retranslateUi() override;

private:
    QLabel* m_prompt = nullptr;
    ClearLineEdit* nameEdit = nullptr;
    CommonButton* m_modifyBtn = nullptr;
    CommonButton* m_cancelBtn = nullptr;
    Separator* m_separator = nullptr;
};
