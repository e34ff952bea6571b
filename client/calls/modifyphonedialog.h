// What the two own phone-number dialogs (cellphone and fixed phone) share:
// a country box, the code, the number, the call rules and the check. A valid
// number leaves by signal_Modify(code, number); storing it is the owner's
// business. Framed window style 1, application-modal, hidden until
// showNumber; close and cancel only hide it. GUI thread; the owner keeps it.
#pragma once

#include "client/shell/widgets/picturebkwndmodel.h"

#include <QHash>
#include <QString>

#include <functional>

class ClearLineEdit;
class CommonButton;
class QComboBox;
class QLabel;
class QTextEdit;

class ModifyPhoneDialog : public PictureBkWndModel
{
    Q_OBJECT
public:
    using CountryTable = QHash<QString, QString>;
    using SoundPlayer = std::function<void(const QString&)>;

    // Keeps a copy of the table (name -> code) and refills the country box:
    // "None" first, then "name(code)" in the table's own order.
    void setCountryList(const CountryTable& countries);
    // Fills the dialog, centres it and shows it.
    void showNumber(const QString& code, const QString& number);
    void fillNumber(const QString& code, const QString& number);
    // Checks the number and hands it on, or tells the user what is wrong.
    void applyNumber();
    void setSoundPlayer(SoundPlayer player) { m_soundPlayer = std::move(player); }

    QComboBox* countryBox() const { return m_countryBox; }
    QLabel* codeLabel() const { return m_codeLabel; }
    ClearLineEdit* numberEdit() const { return m_numberEdit; }
    QWidget* rulePanel() const { return m_rulePanel; }
    QTextEdit* ruleText() const { return m_ruleText; }
    CommonButton* ruleButton() const { return m_ruleBtn; }
    CommonButton* okButton() const { return m_okBtn; }
    CommonButton* cancelButton() const { return m_cancelBtn; }
    QLabel* descriptionLabel() const { return m_description; }

signals:
    void signal_Modify(QString code, QString number);

public slots:
    void slot_ModifyAction();
    void slot_OkBtnClicked();
    void slot_CancelBtnClicked();
    void slot_SelectComboBox(const QString& text);
    void slot_ShowHideCallRule();

protected:
    // `width`: the dialog's fixed width, also the width of the area it is
    // centred on when shown.
    ModifyPhoneDialog(int width, QWidget* parent);
    // The twin's own texts, then the shared ones.
    void setTexts(const QString& title, const QString& description);

private:
    void fillCountryBox();
    QString nameOfCode(const QString& code) const;
    void showError(const QString& text);

    CountryTable m_countries;
    QLabel* m_description = nullptr;
    CommonButton* m_ruleBtn = nullptr;
    QWidget* m_rulePanel = nullptr;
    QTextEdit* m_ruleText = nullptr;
    QLabel* m_countryCaption = nullptr;
    QComboBox* m_countryBox = nullptr;
    QLabel* m_codeLabel = nullptr;
    ClearLineEdit* m_numberEdit = nullptr;
    CommonButton* m_okBtn = nullptr;
    CommonButton* m_cancelBtn = nullptr;
    QString m_emptyMessage;
    QString m_invalidMessage;
    QString m_noneItem;
    int m_width = 0;
    SoundPlayer m_soundPlayer;
};
