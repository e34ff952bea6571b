// The client's about box: a frameless picture window with the software's
// name, version and maker. It fades in near the middle of the work area and
// closes at the first mouse press anywhere on it, at its close button (top
// right) and at Escape; closing only hides it and reports it, the owner
// deletes it.
#pragma once

#include <QWidget>

class AbstractBtn;
class QLabel;
class QPropertyAnimation;

class AboutWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFadeMsec = 1000;

    explicit AboutWindow(QWidget* parent = nullptr);

    void ShowAbout();
    void retranslateUi();

    // Where a window of `size` goes on the work area `area`.
    static QRect AboutGeometry(const QSize& size, const QRect& area,
                               Qt::LayoutDirection direction = Qt::LeftToRight);

    QPropertyAnimation* FadeAnimation() const { return m_fade; }

signals:
    void signal_AboutWidgetClose();

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setupUi();

    QLabel* m_softwareName = nullptr;
    QLabel* m_about = nullptr;
    QLabel* m_version = nullptr;
    AbstractBtn* m_closeBtn = nullptr;
    QPropertyAnimation* m_fade = nullptr;
};
