// Line edit with a clear button on its right and an optional grey hint.
// While the hint shows it is the field's real text: text() returns it.
#pragma once

#include "client/shell/widgets/iconlineedit.h"

#include <QPalette>

class QEnterEvent;

class ClearLineEdit : public IconLineEdit
{
    Q_OBJECT
public:
    explicit ClearLineEdit(QWidget* parent = nullptr);

    void SetHintText(const QString& hint);
    QString HintText() const { return m_hint; }
    // True when the field shows text of its own, not the grey hint.
    bool HoldsText() const;
    // What the clear button does: empties the field as an edit by the user
    // (textEdited with an empty text), then signal_clearBtnClicked.
    void ClearText();

signals:
    void signal_clearBtnClicked();

private slots:
    void updateRightButton();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void ShowHint();

    QString m_hint;
    QPalette m_normalPalette;
};
