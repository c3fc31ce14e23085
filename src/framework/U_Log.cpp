/*
 * Defines the weighing log category, with warnings and above enabled by default.
 */
#include "U_Log.h"
Q_LOGGING_CATEGORY(lcPesagem, "dravo.pesagem", QtWarningMsg)
