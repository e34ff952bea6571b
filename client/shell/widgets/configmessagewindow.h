// Confirmation box with a "Do not ask me again" check box. Ticking it emits
// CheckConfig(2) at once; the owner stores the value under its own setting
// key. Un-ticking emits nothing, so a stored answer is never taken back here.
#pragma once

#include "client/shell/widgets/picturebkwndmodel.h"

class AbstractBtn;
class LabelButton;
class QCheckBox;
class QLabel;

class ConfigMessageWindow : public PictureBkWndModel
{
    Q_OBJECT
public:
    explicit ConfigMessageWindow(QWidget* parent = nullptr);

    void SetType(int type);
    void SetText(const QString& text);
    QString Text() const { return m_text; }
    void SetIcon(const QString& path);

    LabelButton* OKButton() const { return m_okBtn; }
    LabelButton* CancelButton() const { return m_cancelBtn; }
    QCheckBox* CheckBox() const { return m_checkBox; }

    void retranslateUi() override;
    // Enter answers OK (the user asked for the action being confirmed);
    // Escape answers Cancel in a question and closes an information box.
    bool AcceptByKey() override;
    void RejectByKey() override;

signals:
    void OKBtnClickedSignal();
    void CancelBtnClickedSignal();
    void CheckConfig(int value);

private slots:
    void OKBtnClicked(QMouseEvent* event);
    void CancelBtnClicked(QMouseEvent* event);
    void slot_stateChanged(int state);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Accept();
    void Reject();

    AbstractBtn* m_icon = nullptr;
    QLabel* m_textLabel = nullptr;
    LabelButton* m_okBtn = nullptr;
    LabelButton* m_cancelBtn = nullptr;
    QCheckBox* m_checkBox = nullptr;
    QString m_text;
    QString m_infoTitle;
    QString m_confirmTitle;
    int m_type = 1;
};
