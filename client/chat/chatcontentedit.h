// The lower pane of a chat window: a tool bar (face, font, colour, screen
// shake) above the editor. Hands each message on as font, colour name and
// cleaned HTML; keeps the user's colour and font in "font.ini".
#pragma once

#include "client/chat/emoticon.h"

#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>

class ChatEditWidget;
class EmoticonsWidget;
class NoFrameToolbar;
class QAction;

class ChatContentEdit : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MaxInput = 250;

    // Asks the user for a colour; an invalid result means cancelled.
    using ColorChooser = std::function<QColor(const QColor& initial, QWidget* parent)>;

    explicit ChatContentEdit(QWidget* parent = nullptr);

    void clear();
    void setInputFocus();
    bool isEmpty() const;
    void setText(const QString& text);
    // Puts a handed-over message back (the HTML of signal_SendMsg), cursor at the end.
    void restoreHtml(const QString& html);
    void setOwnLoginId(const QString& loginId);
    QString ownLoginId() const { return m_loginId; }
    void setContactState(int presence);
    void applySavedStyle();

    void saveColor(uint argb);
    uint loadColor() const;
    void saveFont(const QFont& font);
    QFont loadFont() const;

    void setColorChooser(ColorChooser chooser) { m_chooser = std::move(chooser); }
    QColor textColor() const;

    ChatEditWidget* editor() const { return m_editor; }
    NoFrameToolbar* toolBar() const { return m_toolBar; }
    QAction* faceAction() const { return m_faceAction; }
    QAction* fontAction() const { return m_fontAction; }
    QAction* colorAction() const { return m_colorAction; }
    QAction* flashAction() const { return m_flashAction; }
    EmoticonsWidget* emoticons() const { return m_emoticons; }

signals:
    void signal_SendMsg(QFont font, QString colour, QString html);
    void signal_FontActionTriggered(bool checked);
    void signal_InputNow();
    void signal_FlashScreen();
    void signal_InitFont(QFont font);
    // Typed or pasted text went past MaxInput and the excess was cut off.
    void signal_InputCut(int limit);

public slots:
    void slot_FontChanged(const QFont& font);
    void slot_PackMsg();
    void slot_FlashScreen(bool checked = false);
    void slot_FaceActionTriggered(bool checked = false);
    void slot_ColorActionTriggered(bool checked = false);
    void slot_InputLimit();
    void slot_SendShowInputTip();
    void slot_EmoticonSelected(const Emoticon& emoticon);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslateUi();
    QString iniPath(bool forWriting) const;
    void setTextColor(const QColor& colour);

    NoFrameToolbar* m_toolBar = nullptr;
    QAction* m_faceAction = nullptr;
    QAction* m_fontAction = nullptr;
    QAction* m_colorAction = nullptr;
    QAction* m_flashAction = nullptr;
    EmoticonsWidget* m_emoticons = nullptr;
    ChatEditWidget* m_editor = nullptr;
    QString m_loginId;
    ColorChooser m_chooser;
    bool m_limiting = false;
    // Where the last change put text in, and how much: a cut takes what
    // came, never what the user had before it.
    int m_insertedAt = 0;
    int m_insertedLength = 0;
    bool m_packing = false;
    bool m_restored = false;
};
