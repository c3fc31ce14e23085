// The classification library loaded on a fresh demo plant, its printer ports mapped to files
// of a temporary folder, and a scripted answerer for its dialogs.
#pragma once

#include "support/LinhasConsulta.h"
#include "support/TestDatabase.h"
#include "classification/U_ClassificacaoFinal.h"
#include "classification/U_ClassificacaoFinal_p.h"
#include "classification/U_Global_Library.h"
#include "lib/PatchClassificacao/U_PatchClassificacao.h"
#include "classification/U_Mensagem7.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <utility>

// How long opening a form waits: until it is exposed, or until it is the active window (a test
// that types into it).
enum class EsperaForm { Exposta, Ativa };

// Makes `Form` (the form, or a test's subclass of it that overrides the steps the test watches
// or stops; `args` go to its constructor) into `form`, shows it and waits for it.
template <class Form = TF_ClassificacaoFinal, class Dono, class... Args>
void abreForm(std::unique_ptr<Dono> &form, EsperaForm espera, Args &&...args)
{
    form = std::make_unique<Form>(std::forward<Args>(args)...);
    form->show();
    if (espera == EsperaForm::Ativa)
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    else
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

struct FixtureClassificacao {
    QTemporaryDir dir;
    std::unique_ptr<TestDatabase> tdb;
    std::unique_ptr<ui::ScriptedAnswerer> dialogos;

    // `impressoras`: extra lines of the [printers] section.
    explicit FixtureClassificacao(const QString &impressoras = QString())
    {
        QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
        QDir().mkpath(dir.filePath(QStringLiteral("work")));
        QFile mapa(dir.filePath(QStringLiteral("dravo-io.ini")));
        mapa.open(QIODevice::WriteOnly);
        // The extra lines replace the default of the same port.
        QString portas = impressoras + QLatin1Char('\n');
        for (const char *p : {"LPT1", "LPT2"})
            if (!impressoras.contains(QLatin1String(p) + QLatin1Char('=')))
                portas += QStringLiteral("%1=file:%2/%3.prn\n").arg(QLatin1String(p), dir.path(), QString::fromLatin1(p).toLower());
        mapa.write(QStringLiteral("[printers]\n%1[folders]\ntemp=%2/tmp\nworking=%2/work\n").arg(portas, dir.path()).toUtf8());
        mapa.close();
        qputenv("DRAVO_IO_MAP", mapa.fileName().toUtf8());
        qputenv("DRAVO_ROLE_PASSWORD", "SENHAPAPEL2026");
        qputenv("ClientName", "DEMO-CLASSIFICACAO");
        tdb = std::make_unique<TestDatabase>(true);
        tdb->exec(QStringLiteral("UPDATE DRAVO_PCP.PARAMETRO_BALANCA SET TIPO_LEITOR = 'L' WHERE ID_PARAMETRO_BALANCA = 2"));
        tdb->exec(QStringLiteral("UPDATE DRAVO.CONFIG_DRAVO SET ATIVA_LOG_AUDITORIA = 0"));
        // Every stamp of a layout's use, counted.
        QSqlQuery q(tdb->connection());
        q.exec(QStringLiteral("CREATE TABLE CARIMBOS (ID INTEGER)"));
        q.exec(QStringLiteral("CREATE TRIGGER CONTA_CARIMBO AFTER UPDATE OF DATA_ULTIMA_UTILIZACAO ON \"DRAVO_VEN.LAYOUT_EXP\" "
                              "BEGIN INSERT INTO CARIMBOS VALUES (NEW.ID_LAYOUT_EXP); END"));
        dialogos = std::make_unique<ui::ScriptedAnswerer>();
        classificacao::CarregaBiblioteca();
        classificacao::DBSyncXE(QStringLiteral("SERVER NAME=%1\nDEFAULT COMPANY=1\n").arg(tdb->path()).toUtf8());
    }
    ~FixtureClassificacao()
    {
        classificacao::LibExit();
        dialogos.reset();
        tdb.reset();
        qunsetenv("DRAVO_IO_MAP");
    }

    // The form opened as abreForm() does, the messages of its opening forgotten.
    template <class Form = TF_ClassificacaoFinal, class Dono, class... Args>
    void abreForm(std::unique_ptr<Dono> &form, EsperaForm espera, Args &&...args)
    {
        ::abreForm<Form>(form, espera, std::forward<Args>(args)...);
        dialogos->clear();
    }

    QByteArray porta(const QString &nome) const
    {
        QFile f(dir.filePath(nome));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<nada>");
    }
    // The rows of `sql` (Oracle text) on the library's connection, `colunas` values each.
    QList<QVariantList> linhas(const QString &sql, int colunas) const
    {
        return linhasConsulta(QString(NomeDBXConnection), sql, colunas);
    }
    int carimbos(int layout) const
    {
        QSqlQuery q(tdb->connection());
        q.exec(QStringLiteral("SELECT COUNT(*) FROM CARIMBOS WHERE ID = %1").arg(layout));
        return q.next() ? q.value(0).toInt() : -1;
    }
    QStringList mensagens() const
    {
        QStringList m;
        for (const ui::DialogRequest &r : dialogos->requests())
            m << r.text;
        return m;
    }
};

// While it lives, records for each message of the form's message box where its text was:
// "painel" (the dialog's panel) or "rótulo" (the large label of ExibeMensagem). The answerer
// in place still answers.
class FormaDasMensagens {
public:
    explicit FormaDasMensagens(QWidget *form) : m_anterior(ui::Dialogs::setAnswerer({}))
    {
        ui::Dialogs::setAnswerer([this, form](const ui::DialogRequest &r) {
            const QList<TF_Mensagem7 *> d = form->findChildren<TF_Mensagem7 *>();
            formas << (d.isEmpty() ? QStringLiteral("outra")
                                   : d.last()->Panel1->isHidden() ? QStringLiteral("rótulo") : QStringLiteral("painel"));
            return m_anterior ? m_anterior(r) : ui::Answer{};
        });
    }
    ~FormaDasMensagens() { ui::Dialogs::setAnswerer(m_anterior); }
    QStringList formas;

private:
    ui::Dialogs::Answerer m_anterior;
};
