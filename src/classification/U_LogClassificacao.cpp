/*
 * Defines the shared logging category; messages below warning are off by default.
 */
#include "U_LogClassificacao.h"
Q_LOGGING_CATEGORY(lcClassificacao, "dravo.classificacao", QtWarningMsg)
