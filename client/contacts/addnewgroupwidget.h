// Small dialog that asks for the name of a new contact group. It only
// collects the name; its owner creates the group and discards the dialog
// after every close.
#pragma once

#include "client/shell/widgets/picturebkwndmodel.h"

class ClearLineEdit;
class CommonButton;
class QLabel;
class Separator;

class AddNewGroupWidget : public PictureBkWndModel
{
    Q_OBJECT
public:
    explicit AddNewGroupWidget(QWidget* parent = nullptr);

    void ShowWindow();

    ClearLineEdit* NameEdit() const { return m_nameEdit; }
    CommonButton* AddButton() const { return m_addBtn; }

signals:
    void signal_CreateNewGroup(const QString& name);
    void signal_CreateNewGroupDlgClose();

public slots:
    void slot_NameEditTextChanged();
    void slot_AddNewGroup();

protected:
    void closeEvent(QCloseEvent* event) override;
    void retranslateUi() override;

private:
    QLabel* m_prompt = nullptr;
    ClearLineEdit* m_nameEdit = nullptr;
    Separator* m_separator = nullptr;
    CommonButton* m_addBtn = nullptr;
};
