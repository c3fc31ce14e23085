#include "Package.h"

#include <QHash>
#include <QReadWriteLock>

#include <deque>

namespace oracle {

// One register function per package file (packages/*.cpp).
void registerPkgDravo(PackageRegistry &r);
void registerSetNlsParameters(PackageRegistry &r);
void registerPkgErro(PackageRegistry &r);
void registerPkgLayoutExp(PackageRegistry &r);
void registerPkgIntegracaoLog(PackageRegistry &r);
void registerPkgInconsistenciaContabil(PackageRegistry &r);
void registerPkgLoteAbate(PackageRegistry &r);
void registerPkgHistoricoAnomalia(PackageRegistry &r);
void registerSoNumero(PackageRegistry &r);
void registerPkgQuarteio(PackageRegistry &r);
void registerPkgCarcacaPesagem(PackageRegistry &r);
void registerPkgEspecieGado(PackageRegistry &r);
void registerPkgRegistroAbate(PackageRegistry &r);

namespace {

// The packages of the plant database: add one line per package file.
void registerAll(PackageRegistry &r)
{
    registerPkgDravo(r);
    registerSetNlsParameters(r);
    registerPkgErro(r);
    registerPkgLayoutExp(r);
    registerPkgIntegracaoLog(r);
    registerPkgInconsistenciaContabil(r);
    registerPkgLoteAbate(r);
    registerPkgHistoricoAnomalia(r);
    registerSoNumero(r);
    registerPkgQuarteio(r);
    registerPkgCarcacaPesagem(r);
    registerPkgEspecieGado(r);
    registerPkgRegistroAbate(r);
}

class Registry final : public PackageRegistry {
public:
    Registry() { registerAll(*this); }

    void add(const ProcedureDef &def) override
    {
        QWriteLocker l(&m_lock);
        m_procStore.push_back(def);
        m_procStore.back().name = def.name.toUpper();
        m_procs.insert(m_procStore.back().name, &m_procStore.back());
    }
    void add(const FunctionDef &def) override
    {
        QWriteLocker l(&m_lock);
        m_funcStore.push_back(def);
        m_funcStore.back().name = def.name.toUpper();
        m_funcs.insert(m_funcStore.back().name, &m_funcStore.back());
    }
    const ProcedureDef *procedure(const QString &n) const
    {
        QReadLocker l(&m_lock);
        return m_procs.value(n);
    }
    const FunctionDef *function(const QString &n) const
    {
        QReadLocker l(&m_lock);
        return m_funcs.value(n);
    }
    QVector<const FunctionDef *> functions() const
    {
        QReadLocker l(&m_lock);
        QVector<const FunctionDef *> v;
        for (const FunctionDef &f : m_funcStore)
            if (m_funcs.value(f.name) == &f) // the latest definition of a name
                v.push_back(&f);
        return v;
    }

private:
    mutable QReadWriteLock m_lock;
    std::deque<ProcedureDef> m_procStore; // deque: pointers stay valid as it grows
    std::deque<FunctionDef> m_funcStore;
    QHash<QString, const ProcedureDef *> m_procs;
    QHash<QString, const FunctionDef *> m_funcs;
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

const ProcedureDef *findProcedure(const QString &name)
{
    return registry().procedure(name);
}

const FunctionDef *findFunction(const QString &name)
{
    return registry().function(name);
}

QVector<const FunctionDef *> allFunctions()
{
    return registry().functions();
}

void addPackageProcedure(const ProcedureDef &def)
{
    registry().add(def);
}

} // namespace oracle
