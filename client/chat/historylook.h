// The look the chat-records window's lists and strips share: the light blue
// selection of its lists, and the banded background and rule of its strips.
#pragma once

class CustomToolButton;
class QPainter;
class QTreeView;
class QWidget;

namespace HistoryLook {

// Selection colours of the window's lists; `withBase` also sets the list's
// near-white base.
void ApplyListPalette(QWidget* list, bool withBase);
// The record and contact lists: whole rows, one at a time, flat, read-only,
// alternating rows, long texts elided, last column stretched.
void ApplyRowListLook(QTreeView* list, bool withBase);
// A flat tool button with its picture and its caption beside it.
CustomToolButton* MakePictureButton(QWidget* parent, const char* picture, const char* name);
// The light vertical band of the paging bar and the detail tip, over the
// strip's current height, as its background.
void ApplyStripBackground(QWidget* strip);
// The strip's blue-grey rule across its width at `y`.
void DrawStripRule(QPainter& painter, int y, int width);

} // namespace HistoryLook
