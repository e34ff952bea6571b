// The dialog in which the user picks the own picture from the client's 58
// built-in portraits (0; 1 to 27; 101 to 120; 201 to 210), shown in a list in
// four groups split by lines, with the current one previewed at full size.
// Save hands the chosen picture index back; the dialog only chooses.
// Application-modal; closing hides it. GUI thread.
#pragma once

#include "client/shell/widgets/picturebkwndmodel.h"

class CommonButton;
class HeadList;
class QLabel;
class Separator;

class HeadPortrait : public PictureBkWndModel
{
    Q_OBJECT
public:
    // List rows of the three group lines.
    static constexpr int GROUP_LINE_ROWS[3] = {1, 29, 50};
    static constexpr int ROW_COUNT = 61;

    explicit HeadPortrait(QWidget* parent = nullptr);
    ~HeadPortrait() override;

    // Preselects the signed-in user's picture and shows the dialog.
    void showDialog();
    void retranslateUi() override;

    // Picture index of a list row; -1 for a group line or a row outside the list.
    static int PictureOfRow(int row);
    // List row of a picture index; -1 for an index outside the set.
    static int RowOfPicture(int picture);
    static QString PicturePath(int picture);

    int chosenIndex() const { return m_chosen; }
    HeadList* avatarList() const { return m_list; }
    QLabel* previewLabel() const { return m_preview; }
    CommonButton* saveButton() const { return m_saveBtn; }
    CommonButton* cancelButton() const { return m_cancelBtn; }

signals:
    void signal_SaveChange(int);

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void slot_SaveBtnClicked();
    void slot_CancelBtnClicked();
    void slot_ChangePicture(int row);

private:
    void createWidgets();
    void createLayout();
    void addGroupLine(Separator* line);

    QLabel* m_prompt = nullptr;
    QLabel* m_preview = nullptr;
    HeadList* m_list = nullptr;
    Separator* m_upperLine = nullptr;
    Separator* m_lowerLine = nullptr;
    Separator* m_groupLines[3] = {};
    CommonButton* m_saveBtn = nullptr;
    CommonButton* m_cancelBtn = nullptr;
    int m_chosen = 0;
};
