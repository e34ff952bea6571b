// The VoIP page of the settings window: the address of the IP-call gateway
// (setting "VoIPServerAddress"), shown in a field the user cannot change, and
// the number the gateway shows to the called party ("VoIPShowNumber"), held
// in a hidden field. Both are read by the IP-call module manager when a call
// starts. A load that changes a field marks it for the window's Save.
// GUI thread; owned by the window.
#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;

class PageVoIP : public QWidget
{
    Q_OBJECT
public:
    explicit PageVoIP(QWidget* parent = nullptr);

    void loadSettings();
    void retranslateUi();

    QString voipServerAddress() const;
    QString showNumber() const;

    QLineEdit* serverAddressEdit() const { return m_serverAddEdit; }
    QLineEdit* showNumberEdit() const { return m_showNumberEdit; }
    QGroupBox* otherSettingsBox() const { return m_otherBox; }

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void slot_VoIPServerAddTextChanged(const QString& text);
    void slot_ShowNumberTextChanged(const QString& text);

private:
    QGroupBox* m_serverBox = nullptr;
    QLabel* m_serverAddLabel = nullptr;
    QLineEdit* m_serverAddEdit = nullptr;
    QGroupBox* m_otherBox = nullptr;
    QLabel* m_showNumberLabel = nullptr;
    QLineEdit* m_showNumberEdit = nullptr;
};
