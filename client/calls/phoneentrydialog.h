// What the phone book's two entry dialogs (add and modify) share: a name, a
// country from the common destinations and a number, the inline check with
// its marks and red message, and the duplicate question put to the phone
// book of the current-user record. A valid entry leaves by the twin's own
// signal (deliver); the phone book sends it on. Framed window style 1,
// application-modal, 400 x 250, hidden until shown; close and cancel only
// hide it. GUI thread; the phone book creates and deletes it.
#pragma once

#include "client/shell/widgets/picturebkwndmodel.h"

#include <QHash>
#include <QString>

class ClearLineEdit;
class CommonButton;
class QComboBox;
class QLabel;

class PhoneEntryDialog : public PictureBkWndModel
{
    Q_OBJECT
public:
    using CountryTable = QHash<QString, QString>;

    static constexpr int MaxNameLength = 15;
    static constexpr int MaxNumberLength = 18;
    static constexpr int MinNumberLength = 4;

    // Refills the country box with "name(code)" rows, the code as item
    // data, in the table's own order; then selects "0086".
    void setCountryList(const CountryTable& countries);
    void selectDefaultCountry();

    ClearLineEdit* nameEdit() const { return m_nameEdit; }
    ClearLineEdit* numberEdit() const { return m_numberEdit; }
    QComboBox* countryBox() const { return m_countryBox; }
    QLabel* codeLabel() const { return m_codeLabel; }
    QLabel* nameMark() const { return m_nameMark; }
    QLabel* numberMark() const { return m_numberMark; }
    QLabel* messageLabel() const { return m_messageLabel; }
    QLabel* descriptionLabel() const { return m_description; }
    CommonButton* confirmButton() const { return m_confirmBtn; }
    CommonButton* cancelButton() const { return m_cancelBtn; }

public slots:
    void slot_OkBtnClicked();
    void slot_CancelBtnClicked();
    void slot_EditTextEdited();
    void slot_CheckValidity();
    void slot_CountryChanged(int index);

protected:
    // `includeSelected`: whether the phone book's selected row counts as a
    // duplicate (the modify twin edits that very row).
    PhoneEntryDialog(bool includeSelected, QWidget* parent);
    // The twin's own texts, then the shared ones.
    void setTexts(const QString& title, const QString& description, const QString& confirm);
    // Marks and message hidden, focus in the name, centred, shown.
    void present();
    virtual void deliver(const QString& name, const QString& code, const QString& number) = 0;

private:
    void reject(QLabel* mark, const QString& message);

    bool m_includeSelected = true;
    QLabel* m_picture = nullptr;
    QLabel* m_description = nullptr;
    QLabel* m_nameCaption = nullptr;
    QLabel* m_phoneCaption = nullptr;
    QLabel* m_countryCaption = nullptr;
    ClearLineEdit* m_nameEdit = nullptr;
    ClearLineEdit* m_numberEdit = nullptr;
    QComboBox* m_countryBox = nullptr;
    QLabel* m_codeLabel = nullptr;
    QLabel* m_nameMark = nullptr;
    QLabel* m_numberMark = nullptr;
    QLabel* m_messageLabel = nullptr;
    CommonButton* m_confirmBtn = nullptr;
    CommonButton* m_cancelBtn = nullptr;
    QString m_invalidMessage;
    QString m_shortMessage;
    QString m_existsMessage;
    QString m_illegalNameMessage;
};
