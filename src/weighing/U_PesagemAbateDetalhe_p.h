#pragma once
// The weighing form's private parts, for its own U_PesagemAbateDetalhe*.cpp files and the tests
// that look inside; other units use U_PesagemAbateDetalhe.h only.

#include "platform/db/DbError.h"

// Two stations gave the same number to a carcass of one lot: the unique index refused the
// second. The band save numbers the carcass again and retries.
class ConflitoNumeroCarcaca : public db::DbError {
public:
    using db::DbError::DbError;
};
