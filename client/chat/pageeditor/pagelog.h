// Trace output of the page editor (category "oxu.pageeditor"; debug level).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPageEditor)
