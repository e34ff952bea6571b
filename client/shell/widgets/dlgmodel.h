// Plain framed dialog: logo, title and Close, not resizable.
#pragma once

#include "client/shell/widgets/picturebkwndmodel.h"

class DlgModel : public PictureBkWndModel
{
    Q_OBJECT
public:
    explicit DlgModel(QWidget* parent = nullptr);
};
