// The demo plant database for a fuzz target: built once per process from the schema files,
// in a temporary folder that goes with the process.
#pragma once

#include <QString>

struct sqlite3;

namespace fuzz {

// Path of the demo database file. `conexao`: the Qt connection left open on it (prepared
// as the host prepares its own, session user OPERADOR).
QString bancoDemo(const QString &conexao);

// The database as it is when this is made, kept in memory and written back over the file
// through `conexao` when an input changed it: no file copied, no connection reopened. Other
// connections of the process see the restored file at their next read.
class CopiaBanco {
public:
    explicit CopiaBanco(const QString &conexao);
    ~CopiaBanco();
    CopiaBanco(const CopiaBanco &) = delete;
    CopiaBanco &operator=(const CopiaBanco &) = delete;

    void restaura() const;

private:
    QString m_conexao;
    sqlite3 *m_memoria = nullptr;
};

} // namespace fuzz
