// The paging bar under the chat-record list: First, Previous, Next and Last,
// the page indicator and the page box. It counts the contact's records and
// asks for the page to show; a search result is not paged (bar disabled).
#pragma once

#include <QString>
#include <QWidget>

class CustomToolButton;
class QComboBox;
class QLabel;
class QMouseEvent;

class ControlBarWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ControlBarWidget(QWidget* parent = nullptr);

    void retranslateUi();
    // Empty: disables the bar (no count, no signal).
    void setLoginId(const QString& loginId);
    void setRecordCount(int recordCount);
    void gotoLastPage();
    void updatePageLabel();
    void reset();

    int currentPage() const { return m_currentPage; }
    int pageCount() const { return m_pageCount; }
    int recordCount() const { return m_recordCount; }
    CustomToolButton* firstButton() const { return m_firstBtn; }
    CustomToolButton* previousButton() const { return m_previousBtn; }
    CustomToolButton* nextButton() const { return m_nextBtn; }
    CustomToolButton* lastButton() const { return m_lastBtn; }
    QLabel* pageLabel() const { return m_pageLabel; }
    QComboBox* pageBox() const { return m_pageBox; }

signals:
    void signal_GotoCertainPage(int currentPage, int pageCount, int recordCount);

public slots:
    void slot_FirstPage(QMouseEvent* event);
    void slot_PreviousPage(QMouseEvent* event);
    void slot_NextPage(QMouseEvent* event);
    void slot_LastPage(QMouseEvent* event);
    void slot_TurnToCertainPage(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateBackground();
    void setButtonsEnabled(bool first, bool previous, bool next, bool last);
    void connectPageBox();
    // Captions beside the page pictures only while the bar is wide enough
    // for them; the tool tips still name the buttons.
    void fitCaptions();
    int widthWithCaptions() const;
    void disconnectPageBox();

    CustomToolButton* m_firstBtn = nullptr;
    CustomToolButton* m_previousBtn = nullptr;
    CustomToolButton* m_nextBtn = nullptr;
    CustomToolButton* m_lastBtn = nullptr;
    QLabel* m_pageLabel = nullptr;
    QLabel* m_gotoLabel = nullptr;
    QComboBox* m_pageBox = nullptr;
    int m_currentPage = 1;
    int m_pageCount = 1;
    int m_recordCount = 0;
    bool m_captionsShown = true;
    QString m_currentPageCaption;
};
