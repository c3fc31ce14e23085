// DRAVO.PKG_DRAVO: the host's session package (stand-in).
//
// SET_EMPRESA(empresa)   procedure: the session's working company.
// GET_EMPRESA            function: the working company; 1 until SET_EMPRESA is called in
//                        the session (the company PatchPesagem assumes when none is given).
//                        Integral codes come back as integers.
// GET_NO_INSERT/UPDATE/DELETE  functions: 1 when the session user may not insert, change or
//                        delete in the forms; read from DRAVO.PERMISSAO_USUARIO (a table of
//                        this stand-in, keyed by USUARIO); 0 when the user has no row.
//
// The company lives in the connection's session state, so every copy of this code in the
// process (host and plug-ins) sees the same value, and two connections keep their own.

#include "platform/oracle/Oracle.h"
#include "platform/oracle/Package.h"

namespace oracle {

namespace {

const QString EmpresaKey = QStringLiteral("PKG_DRAVO.EMPRESA");

QVariant asNumber(const QVariant &v)
{
    if (v.isNull())
        return QVariant();
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw OracleError(QStringLiteral("ORA-06502: PL/SQL: erro numérico ou de valor (empresa '%1')")
                              .arg(v.toString()).toStdString());
    if (d == double(qint64(d)))
        return QVariant(qint64(d));
    return QVariant(d);
}

void setEmpresa(Session &s, PackageArgs &args)
{
    s.setState(EmpresaKey, asNumber(args.value(0)));
}

QVariant getEmpresa(Session &s, const PackageArgs &)
{
    const QVariant v = s.state(EmpresaKey);
    return v.isNull() ? QVariant(qint64(1)) : v;
}

QVariant permission(Session &s, const char *column)
{
    const QVariant v = s.value(QStringLiteral("SELECT NVL(%1, 0) FROM DRAVO.PERMISSAO_USUARIO WHERE USUARIO = USER")
                                   .arg(QLatin1String(column)));
    return v.isNull() ? QVariant(qint64(0)) : v;
}

QVariant getNoInsert(Session &s, const PackageArgs &) { return permission(s, "NO_INSERT"); }
QVariant getNoUpdate(Session &s, const PackageArgs &) { return permission(s, "NO_UPDATE"); }
QVariant getNoDelete(Session &s, const PackageArgs &) { return permission(s, "NO_DELETE"); }

} // namespace

void registerPkgDravo(PackageRegistry &r)
{
    r.add(ProcedureDef{QStringLiteral("DRAVO.PKG_DRAVO.SET_EMPRESA"), setEmpresa, 1, 1, false});
    r.add(FunctionDef{QStringLiteral("DRAVO.PKG_DRAVO.GET_EMPRESA"), getEmpresa, 0, 0, true, false});
    r.add(FunctionDef{QStringLiteral("DRAVO.PKG_DRAVO.GET_NO_INSERT"), getNoInsert, 0, 0, true, false});
    r.add(FunctionDef{QStringLiteral("DRAVO.PKG_DRAVO.GET_NO_UPDATE"), getNoUpdate, 0, 0, true, false});
    r.add(FunctionDef{QStringLiteral("DRAVO.PKG_DRAVO.GET_NO_DELETE"), getNoDelete, 0, 0, true, false});
}

} // namespace oracle
