// The profile window's personal page: shows the signed-in user's own profile,
// lets the user edit it and sends it (a packed payload plus the whole record)
// through signal_UpdateProfile; it also shows the visibility and sends a change
// of it through signal_SetUserPrivacy. On the service's confirmation it
// rewrites the user's users.ini entries (nickname and picture). Country,
// province and city follow the client's country tables; phone numbers are
// edited in the phone dialogs, the picture in the head-portrait dialog.
// GUI thread.
#pragma once

#include "client/settings/ipagepersonal.h"
#include "client/settings/profilepayload.h"
#include "interfaces/logicrecords.h"
#include "platform/wintypes.h"

#include <QHash>
#include <QString>
#include <QWidget>

class AbstractBtn;
class CModifyCellPhone;
class CModifyFixedphone;
class CommonButton;
class HeadPortrait;
class OsdButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QTextEdit;
class Separator;

class PagePersonal : public QWidget, public IPagePersonal
{
    Q_OBJECT
public:
    static constexpr int MAX_INTRODUCTION_CHARS = 100;

    explicit PagePersonal(QWidget* parent = nullptr);
    ~PagePersonal() override;

    // Refills the page from the signed-in user's record; Update disabled.
    void loadProfile();
    // A privacy answer: sets the visibility box; -1 (nothing changed) for a
    // failed answer or a visibility the box does not hold.
    int OnGetPrivacy(int result, int visibility, int privacyCode);
    int OnModifiedMyInfo(int nFlag, int result) override;
    // Refills the country table and the phone dialogs' country lists.
    void reloadCountryList();
    // The same on the existing page, if any (after a language change).
    static void reloadInstanceCountryList();
    static PagePersonal* instance() { return s_instance; }
    void retranslateUi();

    // The e-mail rule: a local part of at least two characters of a-z, 0-9,
    // '.', '_' and '-' that starts and ends with a letter or digit; '@'; a
    // domain of lower-case letter and digit runs joined by single '-' or '.',
    // whose last joint is a '.'. Checked in one pass.
    static bool IsValidEmail(const QString& email);
    // (code, number) of a phone text "(code)number"; no ")" gives no code.
    static std::pair<QString, QString> SplitPhone(const QString& text);
    // The text shown for a number: the number alone for "0086", else "(code)number".
    static QString JoinPhone(const QString& code, const QString& number);

    int chosenPicture() const { return m_chosenPicture; }
    int knownVisibility() const { return m_knownVisibility; }
    int knownPrivacyCode() const { return m_knownPrivacyCode; }
    QLineEdit* usernameBox() const { return m_usernameBox; }
    QLineEdit* nicknameBox() const { return m_nicknameBox; }
    QComboBox* countryBox() const { return m_countryBox; }
    QComboBox* provinceBox() const { return m_provinceBox; }
    QComboBox* cityBox() const { return m_cityBox; }
    QLineEdit* ageBox() const { return m_ageBox; }
    QComboBox* genderBox() const { return m_genderBox; }
    QComboBox* visibilityBox() const { return m_visibilityBox; }
    QLabel* phoneText() const { return m_phoneText; }
    QLabel* cellPhoneText() const { return m_cellPhoneText; }
    QLineEdit* homepageBox() const { return m_homepageBox; }
    QLineEdit* emailBox() const { return m_emailBox; }
    QTextEdit* introductionBox() const { return m_introductionBox; }
    CommonButton* updateButton() const { return m_updateBtn; }
    OsdButton* pictureButton() const { return m_pictureBtn; }
    AbstractBtn* modifyPhoneButton() const { return m_modifyPhoneBtn; }
    AbstractBtn* modifyCellPhoneButton() const { return m_modifyCellPhoneBtn; }
    HeadPortrait* headPortrait() const { return m_headPortrait; }
    CModifyFixedphone* fixedPhoneDialog() const { return m_fixedPhoneDlg; }
    CModifyCellPhone* cellPhoneDialog() const { return m_cellPhoneDlg; }

signals:
    void signal_UpdateProfile(int, LPBYTE, DWORD, StructFriendInfo&);
    void signal_SetUserPrivacy(int, int, int);

protected:
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private slots:
    void slot_UserPictureBtnClicked();
    void slot_UpdateBtnClicked();
    void slot_RefreshBtnClicked(QMouseEvent*);
    void slot_ModifyPhoneBtnClicked(QMouseEvent* event);
    void slot_ModifyCellPhoneBtnClicked(QMouseEvent* event);
    void slot_CountryChanged(const QString& name);
    void slot_ProvinceChanged(const QString& name);
    void slot_ChangePicture(int index);
    void slot_ContentLimit();
    void slot_UpdateEnabled();
    void slot_ModifyCellPhoneNumber(QString code, QString number);
    void slot_ModifyFixedPhoneNumber(QString code, QString number);

private:
    void createWidgets();
    void connectWidgets();
    void createLayout();
    void fillChoiceBoxes();
    void setPictureIcon(int index);
    void updateProfile();
    bool checkNickname();
    bool checkEmail();
    ProfilePayload collectProfile() const;

    static PagePersonal* s_instance;

    QGroupBox* m_baseGroup = nullptr;
    QGroupBox* m_advancedGroup = nullptr;
    QLabel* m_requiredHint = nullptr;
    QLabel* m_usernameLabel = nullptr;
    QLineEdit* m_usernameBox = nullptr;
    QLabel* m_nicknameLabel = nullptr;
    QLineEdit* m_nicknameBox = nullptr;
    QLabel* m_countryLabel = nullptr;
    QComboBox* m_countryBox = nullptr;
    QLabel* m_provinceLabel = nullptr;
    QComboBox* m_provinceBox = nullptr;
    QLabel* m_cityLabel = nullptr;
    QComboBox* m_cityBox = nullptr;
    QLabel* m_ageLabel = nullptr;
    QLineEdit* m_ageBox = nullptr;
    QLabel* m_genderLabel = nullptr;
    QComboBox* m_genderBox = nullptr;
    OsdButton* m_pictureBtn = nullptr;
    QLabel* m_visibilityLabel = nullptr;
    QComboBox* m_visibilityBox = nullptr;
    QLabel* m_phoneLabel = nullptr;
    QLabel* m_phoneText = nullptr;
    AbstractBtn* m_modifyPhoneBtn = nullptr;
    QLabel* m_cellPhoneLabel = nullptr;
    QLabel* m_cellPhoneText = nullptr;
    AbstractBtn* m_modifyCellPhoneBtn = nullptr;
    QLabel* m_homepageLabel = nullptr;
    QLineEdit* m_homepageBox = nullptr;
    QLabel* m_emailLabel = nullptr;
    QLineEdit* m_emailBox = nullptr;
    QLabel* m_introductionLabel = nullptr;
    QTextEdit* m_introductionBox = nullptr;
    CommonButton* m_updateBtn = nullptr;
    QLabel* m_pictureLabel = nullptr;
    HeadPortrait* m_headPortrait = nullptr;
    Separator* m_separators[2] = {};
    CModifyCellPhone* m_cellPhoneDlg = nullptr;
    CModifyFixedphone* m_fixedPhoneDlg = nullptr;

    int m_chosenPicture = 0;
    int m_knownPrivacyCode = -1;
    int m_knownVisibility = -1;
    // The record's gender, sent back unchanged while the box shows none.
    int m_loadedGender = 0;
    QString m_nicknameEmptyText;
    QString m_emailInvalidText;
    QString m_successText;
    QString m_failureText;
    QString m_tooLongText;
    QHash<QString, QString> m_countryTable;
};
