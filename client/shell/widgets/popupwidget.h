// "System Broadcast" window: shows a broadcast from the service as rich text.
// Created once and reused; every broadcast replaces the content and shows
// the window again, centred and scrolled to the top.
#pragma once

#include "client/shell/widgets/picturebkwndmodel.h"

class CommonButton;
class LinkBrowser;

class PopupWidget : public PictureBkWndModel
{
    Q_OBJECT
public:
    explicit PopupWidget(QWidget* parent = nullptr);

    void SetHtml(const QString& html);
    void ShowPopup();

    void retranslateUi() override;

    QLabel* IconLabel() const { return m_iconLabel; }
    QLabel* HeadingLabel() const { return m_headingLabel; }
    LinkBrowser* TextView() const { return m_textView; }
    CommonButton* CloseBtn() const { return m_closeBtn; }

private:
    QLabel* m_iconLabel = nullptr;
    QLabel* m_headingLabel = nullptr;
    LinkBrowser* m_textView = nullptr;
    CommonButton* m_closeBtn = nullptr;
};
