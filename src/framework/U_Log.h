#pragma once
#include <QLoggingCategory>

// Diagnostic lines of the weighing library (enable with QT_LOGGING_RULES="dravo.pesagem=true").
Q_DECLARE_LOGGING_CATEGORY(lcPesagem)
