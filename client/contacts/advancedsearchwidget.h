// The search window: finds users by a keyword (user name, nickname or e-mail)
// combined with country, province, city, gender and age range, lists what the
// service found and starts adding a found user or showing his profile. The
// contact page owns it: at most one exists, it is destroyed after its close.
//
// The request is one byte block in network order (at most 442 bytes):
//   u32 length, user name | u32 length, nickname | u32 length, e-mail |
//   u32 country index | u32 length, country | u32 length, province |
//   u32 length, city | u32 gender | u32 upper age | u32 lower age
// Texts are UTF-8 without terminator. A keyword of 1-9 characters goes into
// all three keyword fields, 10-15 into nickname and e-mail, 16-32 into
// e-mail only.
#pragma once

#include "interfaces/logicrecords.h"
#include "client/shell/widgets/picturebkwndmodel.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

class ClearLineEdit;
class CommonButton;
class QComboBox;
class QLabel;
class QProgressBar;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class AdvancedSearchWidget : public PictureBkWndModel
{
    Q_OBJECT
public:
    static constexpr int kBlockCapacity = 442;
    static constexpr int kMaxKeywordLength = 32;
    static constexpr int kMaxPlaceLength = 16;
    static constexpr int kResultDelayMs = 2000;

    // What a search asks for, as it goes on the wire.
    struct Criteria
    {
        QString keyword; // trimmed
        quint32 countryIndex = 0;
        QString country;
        QString province;
        QString city;
        quint32 gender = 2;
        quint32 ageUpper = 1000;
        quint32 ageLower = 0;
    };
    // The request block for the criteria. A text longer than its field is
    // cut at a character boundary; a length is never negative.
    static QByteArray BuildSearchBlock(const Criteria& criteria);

    explicit AdvancedSearchWidget(QWidget* parent = nullptr);
    ~AdvancedSearchWidget() override;

    // Refills the country list of the one open search window in the current
    // language; nothing when none exists.
    static void reloadInstanceCountryList();
    static AdvancedSearchWidget* instance() { return s_instance; }
    int countryReloads() const { return m_countryReloads; }

    void ReloadCountryList();
    void SetGroups(const QMap<int, QString>& groups);
    void ShowWindow();
    // The first and last int are not used.
    void OnSearchResult(int tag, int result, CFriendInfoArray& records, int total);
    void EnableButtons();
    int GetSelectedGroup() const;

    // The criteria the window's controls hold now.
    Criteria CurrentCriteria() const;
    bool IsSearching() const { return m_searching; }

    // Parts, for tests and screenshots.
    ClearLineEdit* KeywordEdit() const { return m_keywordEdit; }
    CommonButton* SearchButton() const { return m_searchBtn; }
    CommonButton* AdvancedButton() const { return m_advancedBtn; }
    QWidget* AdvancedPanel() const { return m_advancedPanel; }
    QComboBox* CountryList() const { return m_countryList; }
    QComboBox* ProvinceList() const { return m_provinceList; }
    QComboBox* CityList() const { return m_cityList; }
    QComboBox* GenderList() const { return m_genderList; }
    QComboBox* AgeList() const { return m_ageList; }
    QWidget* ResultPanel() const { return m_resultPanel; }
    QProgressBar* BusyIndicator() const { return m_busy; }
    QTreeWidget* ResultList() const { return m_resultList; }
    QLabel* Summary() const { return m_summary; }
    CommonButton* AddButton() const { return m_addBtn; }
    CommonButton* ViewProfileButton() const { return m_viewProfileBtn; }
    CommonButton* CloseButton() const { return m_closeBtn; }
    QComboBox* GroupList() const { return m_groupList; }

signals:
    // `block` is valid only during the emission.
    void signal_AdvancedSearch(int tag, LPBYTE block, DWORD length);
    void signal_AddContact(StructFriendInfo info);
    void signal_ViewProfile(int tag, LOGICGLOBALID id);
    void signal_AdvancedDlgClose();

public slots:
    void slot_SearchBtnClicked();
    void slot_AdvancedOptions();
    void slot_AddBtnClicked();
    void slot_ViewProfile();
    void slot_StartSearch();
    void slot_TreeItemDoubleClicked(QTreeWidgetItem* item, int column);
    void slot_SearchDone();
    void slot_CountryChanged(QString text);
    void slot_ProvinceChanged(QString text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void retranslateUi() override;

private:
    void UpdateResultSummary();
    void ClearResults();
    void SetSearchText(const QString& word);
    // The text a place list stands for: its entry when the (length-limited)
    // edit shows that entry, else what was typed.
    static QString PlaceText(const QComboBox* list);
    void ShowChooseNotice();
    StructFriendInfo CurrentRecord() const;

    ClearLineEdit* m_keywordEdit = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_explanation = nullptr;
    CommonButton* m_searchBtn = nullptr;
    CommonButton* m_advancedBtn = nullptr;
    QWidget* m_advancedPanel = nullptr;
    QLabel* m_countryCaption = nullptr;
    QComboBox* m_countryList = nullptr;
    QLabel* m_provinceCaption = nullptr;
    QComboBox* m_provinceList = nullptr;
    QLabel* m_cityCaption = nullptr;
    QComboBox* m_cityList = nullptr;
    QLabel* m_genderCaption = nullptr;
    QComboBox* m_genderList = nullptr;
    QLabel* m_ageCaption = nullptr;
    QComboBox* m_ageList = nullptr;
    QWidget* m_resultPanel = nullptr;
    QProgressBar* m_busy = nullptr;
    QTreeWidget* m_resultList = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_groupCaption = nullptr;
    QComboBox* m_groupList = nullptr;
    CommonButton* m_addBtn = nullptr;
    CommonButton* m_viewProfileBtn = nullptr;
    CommonButton* m_closeBtn = nullptr;
    QTimer* m_doneTimer = nullptr;

    QHash<QString, QPair<int, int>> m_ageTable;
    QHash<QTreeWidgetItem*, StructFriendInfo> m_results;
    QString m_searchText;
    QString m_stopText;
    QString m_foundText;
    QString m_resultText;
    QString m_resultsText;
    QString m_hintText;
    QString m_chooseText;
    bool m_searching = false;
    QHash<QString, QString> m_countryTable;
    int m_countryReloads = 0;

    static AdvancedSearchWidget* s_instance;
};
