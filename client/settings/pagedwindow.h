// A framed window of pages behind a navigation list on its left, the common
// frame of the settings and profile windows.
#pragma once

#include "client/shell/widgets/picturebkwndmodel.h"

#include <QStringList>

class QListWidget;
class QStackedWidget;

class PagedWindow : public PictureBkWndModel
{
    Q_OBJECT
public:
    explicit PagedWindow(int pageCount);

    int currentPage() const;
    int pageCount() const { return m_pageCount; }

protected:
    // Selects `page` (0 when out of range).
    void SelectPage(int page);
    void SetPageHidden(int page, bool hidden);
    // Navigation entries and page captions, one a page.
    void SetPageNames(const QStringList& names);
    // Sized 650 by 500 and centred on the screen.
    void PlaceOnScreen();

private:
    int m_pageCount = 0;
    QListWidget* m_nav = nullptr;
    QStackedWidget* m_pages = nullptr;
};
