// The Network page of the settings window: the address of the login server
// (setting "ServerAddress") in an edit the user sees but cannot change. The
// loader fills it from the store; a change of the text marks the address for
// the window's Save, which writes it back. GUI thread; owned by the window.
#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;

class PageNetwork : public QWidget
{
    Q_OBJECT
public:
    explicit PageNetwork(QWidget* parent = nullptr);

    void loadSettings();
    QString serverAddress() const;
    void retranslateUi();

    QLineEdit* serverAddressEdit() const { return m_serverAddEdit; }

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void slot_ServerAddTextChanged(const QString& text);

private:
    QLabel* m_serverAddLabel = nullptr;
    QLineEdit* m_serverAddEdit = nullptr;
    QGroupBox* m_groupBox = nullptr;
};
