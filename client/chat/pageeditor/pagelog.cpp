/*
 * Holds the single definition of the logging category that the header declares.
 */
#include "client/chat/pageeditor/pagelog.h"

Q_LOGGING_CATEGORY(lcPageEditor, "oxu.pageeditor")
