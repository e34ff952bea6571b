// One row of the call history: the kind icon, "nickname(login id)" and a
// grey line with the start time and the duration. The row lights up under
// the mouse and darker after a press; every mouse event goes on to the tree
// beneath, which selects, opens menus and handles double clicks. GUI thread;
// the history tree's item owns it.
#pragma once

#include "client/shell/recorditem.h"

#include <QString>
#include <QWidget>

class NoResponseClickedLabel;

class HistoryItemWidget : public QWidget
{
    Q_OBJECT
public:
    explicit HistoryItemWidget(const RecordItem& record, QWidget* parent = nullptr);

    // Copies the record's first participant; a zero-filled record when the
    // record has none.
    void firstParticipant(StructFriendInfo& out) const;
    const RecordItem& record() const { return m_record; }

    // Picture of a record kind (0 incoming, 1 outgoing, 2 missed, 3 chat);
    // empty for any other kind.
    static QString KindIcon(int kind);

    QString nameText() const;
    // The grey line: the start, the translated word "Duration" and the
    // duration. `startFormat` picks how much of the start shows.
    QString dateText(const QString& startFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss")) const;
    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }

    void retranslateUi();
    void updateIcon();
    void updateName();
    // The grey line with the whole start where the row is wide enough,
    // else without the start's seconds, else without its year too, so that
    // the duration always shows whole.
    void updateDateLine();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    NoResponseClickedLabel* m_iconLabel = nullptr;
    NoResponseClickedLabel* m_nameLabel = nullptr;
    NoResponseClickedLabel* m_dateLabel = nullptr;
    QString plainDateText(const QString& startFormat) const;

    bool m_hovered = false;
    bool m_pressed = false;
    QString m_durationWord;
    RecordItem m_record;
};
