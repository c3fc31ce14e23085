// The weighing station on a fresh demo day: the workstation "DEMO-PESAGEM", its ports mapped to
// files of a temporary folder, the demo database adopted as the station's connection, a scripted
// answerer for its dialogs, and the lot list with the weighing form (`Form`: the form or a
// test's subclass of it). A test class derives from it, calls inicia() in init() and encerra()
// in cleanup().
#pragma once

#include "support/TestDatabase.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "weighing/U_PesagemAbate.h"
#include "weighing/U_PesagemAbateDetalhe.h"
#include "weighing/U_PesagemAbateDetalhe_p.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The form's state, read only; AcessoTestePesagem sets what a test cannot drive.
inline const TF_PesagemAbateDetalheEstado &estado(const TF_PesagemAbateDetalhe &f) { return AcessoTestePesagem::estado(f); }

template <class Form = TF_PesagemAbateDetalhe>
struct FixturePesagem {
    QTemporaryDir pasta;
    std::unique_ptr<TestDatabase> tdb;
    std::unique_ptr<db::Database> base;
    std::unique_ptr<ui::ScriptedAnswerer> dialogos;
    std::unique_ptr<TF_PesagemAbate> lista;
    std::unique_ptr<Form> form;

    // The ports map of the folder: `texto` is the whole file.
    void escreveMapa(const QString &texto)
    {
        QFile f(pasta.filePath(QStringLiteral("dravo-io.ini")));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("sem pasta");
        f.write(texto.toUtf8());
        qputenv("DRAVO_IO_MAP", f.fileName().toUtf8());
    }

    // `semTickets`: the demo operator prints weighing tickets; without them a save does not wait
    // for the ticket port nor does opening a weighed lot ask for a reprint.
    void inicia(bool semTickets)
    {
        qputenv("ClientName", "DEMO-PESAGEM");
        tdb = std::make_unique<TestDatabase>(true);
        if (semTickets)
            tdb->exec(QStringLiteral("UPDATE DRAVO_RH.FUNCIONARIO SET IMPRIMIR_PESAGEM_CARCACA = 0"));
        base = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        base->adopt(tdb->connectionName());
        dialogos = std::make_unique<ui::ScriptedAnswerer>();
    }
    void encerra()
    {
        form.reset();
        lista.reset();
        dialogos.reset();
        base.reset();
        tdb.reset();
        qunsetenv("ClientName");
        qunsetenv("DRAVO_IO_MAP");
    }

    // The lot list, shown, on `lote`.
    void abreLista(int lote)
    {
        lista = std::make_unique<TF_PesagemAbate>();
        lista->show();
        QVERIFY(lista->Q_PesagemCarcaca->locate(QStringLiteral("Lote"), {lote}));
    }

    // The weighing form of the lot list (`F`: the fixture's form or a subclass of it), shown and
    // active.
    template <class F = Form>
    void mostraForm()
    {
        form = std::make_unique<F>(lista.get());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    // "&Abrir Pesagem" on a lot with carcasses to weigh: the form edits a new carcass row.
    void abreEdicao()
    {
        form->SpeedButton1->click();
        QVERIFY(form->Editando());
    }

    QString mensagens() const
    {
        QStringList m;
        for (const auto &r : dialogos->requests())
            m << r.text;
        return m.join(u'\n');
    }
    db::Field &campo(const char *nome) const { return estado(*form).Q_Principal->fieldByName(QString::fromUtf8(nome)); }
};

// One band of the carcass in `form` saved as the scale routines leave it: the weight in, read,
// with `log` as its scale log (unchanged when empty).
inline void pesaBanda(TF_PesagemAbateDetalhe &form, int banda, double w, const QString &log = QString())
{
    estado(form).Q_Principal->fieldByName(banda == 1 ? QStringLiteral("Peso") : QStringLiteral("Peso2")).setAsFloat(w);
    AcessoTestePesagem::pesoLido(form, banda);
    if (!log.isEmpty())
        AcessoTestePesagem::logBalanca(form, {log});
    banda == 1 ? form.GravarPesoBanda1() : form.GravarPesoBanda2();
}
