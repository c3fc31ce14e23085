// The demo plant database for a fuzz target: built once per process from the schema files,
// in a temporary folder that goes with the process.
#pragma once

#include <QString>

namespace fuzz {

// Path of the demo database file. `conexao`: the Qt connection left open on it (prepared
// as the host prepares its own, session user OPERADOR).
QString bancoDemo(const QString &conexao);

} // namespace fuzz
