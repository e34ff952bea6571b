// One rendered stored message in ChatHistoryTreeWidget, lit while the mouse
// is over it, with a "Replay" button that shows on hover.
#pragma once

#include <QWidget>

class ChatHistoryWidget;
class CommonButton;
class QEnterEvent;

class ChatHistoryItem : public QWidget
{
    Q_OBJECT
public:
    explicit ChatHistoryItem(QWidget* parent = nullptr);

    void appendHtml(const QString& html);
    void retranslateUi();

    bool isHovered() const { return m_hovered; }
    ChatHistoryWidget* browser() const { return m_browser; }
    CommonButton* replayButton() const { return m_replayBtn; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool m_hovered = false;
    ChatHistoryWidget* m_browser = nullptr;
    CommonButton* m_replayBtn = nullptr;
};
