#pragma once
// The classification library's data module: its own database connection, opened from the
// host's parameter text (the library does not borrow the host's connection).

#include <QObject>
#include <QString>

namespace db {
class Database;
}

// Name through which every query of the library reaches DBXConnection. A constant: the
// library's load sequence uses it before other units' initialisations have run.
inline constexpr QLatin1StringView NomeDBXConnection{"OracleConnection"};

class TGlobal_Library : public QObject {
    Q_OBJECT
public:
    explicit TGlobal_Library(QObject *owner);
    ~TGlobal_Library() override;

    db::Database *DBXConnection;
    // Closed at creation and never opened.
    db::Database *SQLconectionThreads;

    // Nothing sets it.
    bool ePDVOFFLine() const { return m_ePDVOFFLine; }

    void FormCreate();
    void DBXConnectionAfterConnect(db::Database &database);
    void SetEmpresa(double empresa);
    // Appends `mensagem` to LogPDV/<nome or Notificacoes_><yymmdd>.txt beside the host program.
    void SaveLog(const QString &mensagem, const QString &nome);

private:
    bool m_ePDVOFFLine = false;
};

extern TGlobal_Library *Global_Library;
