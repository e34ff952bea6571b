// The profile card of one user: the record read-only with the user's
// picture, and Add, Update and Close. The contact page keeps one card per
// unit id, refills it for every new answer about that user, decides whether
// Add is offered and whether the phone numbers, e-mail and home page may be
// shown, and deletes the card when it reports its close.
//
// Cards cascade: each card placed while others are open lands 20 pixels
// further right and down.
#pragma once

#include "interfaces/logicrecords.h"
#include "client/shell/widgets/picturebkwndmodel.h"

#include <QString>

class CommonButton;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTextEdit;
class QTimer;
class Separator;

class ContactInfo : public PictureBkWndModel
{
    Q_OBJECT
public:
    enum ButtonId { AddId = 0, UpdateId = 1, CloseId = 2 };

    explicit ContactInfo(QWidget* parent = nullptr);
    ~ContactInfo() override;

    void SetFriendInfo(const StructFriendInfo& info);
    void SetAddable(bool addable);
    void ShowContactDetails(bool show);
    void ShowCard();
    void SetReused();
    bool IsReused() const { return m_reused; }
    LOGICGLOBALID GetGlobalId() const { return m_info.globalID; }

    // Cards placed on the screen and not yet destroyed.
    static int PlacedCards() { return s_placedCards; }

    // Parts, for tests and screenshots.
    QLineEdit* UsernameField() const { return m_usernameField; }
    QLineEdit* NicknameField() const { return m_nicknameField; }
    QLineEdit* AgeField() const { return m_ageField; }
    QLineEdit* GenderField() const { return m_genderField; }
    QLineEdit* CountryField() const { return m_countryField; }
    QLineEdit* ProvinceField() const { return m_provinceField; }
    QLineEdit* CityField() const { return m_cityField; }
    QLineEdit* PhoneField() const { return m_phoneField; }
    QLineEdit* CellPhoneField() const { return m_cellPhoneField; }
    QLineEdit* HomepageField() const { return m_homepageField; }
    QLineEdit* EmailField() const { return m_emailField; }
    QTextEdit* IntroField() const { return m_introField; }
    QLabel* PictureLabel() const { return m_picture; }
    CommonButton* AddButton() const { return m_addBtn; }
    CommonButton* UpdateButton() const { return m_updateBtn; }
    CommonButton* CloseButton() const { return m_closeBtn; }
    QButtonGroup* Buttons() const { return m_buttons; }

signals:
    void signal_AddContact(const StructFriendInfo& info);
    void signal_UpdateContactInfo(int tag, const LOGICGLOBALID& id);
    void signal_CloseContactInfo(const LOGICGLOBALID& id);

public slots:
    void slot_AddFriend();
    void slot_Update();
    void slot_Close();
    void slot_show();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void retranslateUi() override;

private:
    QLineEdit* MakeField();
    QLabel* MakeLabel();
    // The selection after Left (forward false) or Right (forward true).
    int NextSelection(int current, bool forward) const;

    QGroupBox* m_profileBox = nullptr;
    QLabel* m_usernameLabel = nullptr;
    QLineEdit* m_usernameField = nullptr;
    QLabel* m_nicknameLabel = nullptr;
    QLineEdit* m_nicknameField = nullptr;
    QLabel* m_picture = nullptr;
    QLabel* m_countryLabel = nullptr;
    QLineEdit* m_countryField = nullptr;
    QLabel* m_provinceLabel = nullptr;
    QLineEdit* m_provinceField = nullptr;
    QLabel* m_cityLabel = nullptr;
    QLineEdit* m_cityField = nullptr;
    QLabel* m_ageLabel = nullptr;
    QLineEdit* m_ageField = nullptr;
    QLabel* m_genderLabel = nullptr;
    QLineEdit* m_genderField = nullptr;
    QLabel* m_phoneLabel = nullptr;
    QLineEdit* m_phoneField = nullptr;
    QLabel* m_cellPhoneLabel = nullptr;
    QLineEdit* m_cellPhoneField = nullptr;
    QLabel* m_homepageLabel = nullptr;
    QLineEdit* m_homepageField = nullptr;
    QLabel* m_emailLabel = nullptr;
    QLineEdit* m_emailField = nullptr;
    QLabel* m_introLabel = nullptr;
    QTextEdit* m_introField = nullptr;
    Separator* m_separator1 = nullptr;
    Separator* m_separator2 = nullptr;
    CommonButton* m_profileTab = nullptr;
    QStackedWidget* m_pages = nullptr;
    CommonButton* m_addBtn = nullptr;
    CommonButton* m_updateBtn = nullptr;
    CommonButton* m_closeBtn = nullptr;
    QButtonGroup* m_buttons = nullptr;

    StructFriendInfo m_info;
    QTimer* m_raiseTimer = nullptr;
    QString m_maleText;
    QString m_femaleText;
    QString m_profileSuffix;
    QString m_myProfileText;
    QString m_cellPhone;
    QString m_phone;
    QString m_email;
    QString m_homepage;
    bool m_reused = false;
    bool m_placed = false;

    static int s_placedCards;
};
