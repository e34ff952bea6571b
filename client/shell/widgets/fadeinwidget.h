// Notice window shown at the bottom-right corner of the primary screen's work
// area: an icon, a line of text and a "View" link that reports which session
// participant the notice is about. It has no timer of its own: it stays until
// it is closed, or hidden or deleted by its owner.
#pragma once

#include "client/shell/widgets/picturebkwndmodel.h"

#include "interfaces/logicrecords.h"

class LabelButton;
class QPropertyAnimation;
class QVariantAnimation;

class FadeInWidget : public PictureBkWndModel
{
    Q_OBJECT
public:
    static constexpr int kEffectMsec = 2000;

    explicit FadeInWidget(QWidget* parent = nullptr);

    void SetText(const QString& text);
    // 0 information, 1 warning, 2 attention; other values keep the icon.
    void SetIconType(int type);
    void SetIconPath(const QString& path);
    void SetInfo(const CONCISEINFO& info);
    // Both place the notice first; the first reveals it upward from its
    // bottom edge, the second fades it in.
    void ShowFadeIn();
    void ShowFade();

    void retranslateUi() override;
    void UpdateMask() override;

    // The notice's rectangle: `size` flush with the right and bottom edges of
    // `area`.
    static QRect NoticeGeometry(const QSize& size, const QRect& area,
                                Qt::LayoutDirection direction = Qt::LeftToRight);

    const CONCISEINFO& Info() const { return m_info; }
    QLabel* TextLabel() const { return m_textLabel; }
    QLabel* IconLabel() const { return m_iconLabel; }
    LabelButton* ViewLink() const { return m_viewLink; }
    QVariantAnimation* RevealAnimation() const { return m_reveal; }
    QPropertyAnimation* FadeAnimation() const { return m_fade; }

signals:
    void signal_ViewBtnClicked(CONCISEINFO info);

private slots:
    void slot_ViewDetails(QMouseEvent* event);

private:
    void PlaceNotice();
    void StopEffects();

    QLabel* m_textLabel = nullptr;
    QLabel* m_iconLabel = nullptr;
    LabelButton* m_viewLink = nullptr;
    CONCISEINFO m_info;
    // Rows visible from the bottom edge while the reveal runs; -1 when the
    // whole notice shows.
    int m_revealed = -1;
    QVariantAnimation* m_reveal = nullptr;
    QPropertyAnimation* m_fade = nullptr;
};
