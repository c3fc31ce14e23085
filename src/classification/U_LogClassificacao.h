#pragma once
#include <QLoggingCategory>

// Diagnostic lines of the classification library (QT_LOGGING_RULES="dravo.classificacao.info=true").
Q_DECLARE_LOGGING_CATEGORY(lcClassificacao)
