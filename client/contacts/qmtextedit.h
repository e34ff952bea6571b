// A text edit in which Return and Enter do not break the line but report
// themselves, so a one-paragraph form can submit on Return.
#pragma once

#include <QTextEdit>

class QMTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit QMTextEdit(QWidget* parent = nullptr);

signals:
    void returnPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
