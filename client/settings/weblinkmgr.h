// The portal-links page of the main window. The links are not kept here yet.
#pragma once

#include <QWidget>

class QLabel;

class WebLinkMgr : public QWidget
{
    Q_OBJECT
public:
    explicit WebLinkMgr(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslateUi();

    QLabel* m_title = nullptr;
};
