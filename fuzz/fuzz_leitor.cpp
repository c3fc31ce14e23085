// The classification station's badge reader on whatever a reader can send: the serial
// reader's bytes through the form's own packet framer (badges, and commands with an "A" or
// "B"), or the keys a keyboard-wedge reader types ("X" + a command, or a badge, then Enter).
// The form runs headless on the demo plant, whose day is moved to 02/03/2026 so the badges of
// the corpus ("0001" + "02032026") find their animals. One form serves every input: before
// each, what an input changes is set back, so an input's result does not depend on the ones
// before it. That is done as each input ends, not as the next begins: what an input leaves
// behind is freed within it, so libFuzzer does not take its memory for a leak and run it again.
// What the form holds (its widgets, lists, timers and reading state) is compared with what it
// held after its last full reset: equal, nothing is done; else the form forgets the reading
// (`DescartaLeitura`), the last badge and the species list go back to what they were, and it is
// compared again; still different, or the database written, the database is restored and the
// form runs its own opening routine, as when it is shown again. The result of an input, for the
// reset check: the messages the form gave and what its controls show.
//
// Input: the first byte picks the reader (even: serial, odd: keyboard), the rest is what it sends.

#include "BancoDemo.h"
#include "Conferencia.h"

#include "classification/U_ClassificacaoFinal.h"
#include "classification/U_ClassificacaoFinal_Comandos.h"
#include "classification/U_ClassificacaoFinal_p.h"
#include "lib/PatchClassificacao/U_PatchClassificacao.h"
#include "platform/db/Query.h"
#include "platform/io/SerialPort.h"
#include "platform/oracle/Oracle.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

const QDate DiaAbate(2026, 3, 2);
// Enough for any badge or command; longer inputs only repeat the same paths slower.
constexpr size_t MaximoTeclas = 96;

class SemPintura : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *e) override
    {
        return e->type() == QEvent::UpdateRequest || e->type() == QEvent::Paint;
    }
};

struct Estacao {
    int argc = 1;
    char nome[16] = "fuzz_leitor";
    char *argv[2] = {nome, nullptr};
    QApplication *app; // lives until the process ends: Qt's own globals go before it would
    QTemporaryDir pasta;
    std::unique_ptr<ui::ScriptedAnswerer> dialogos;
    QString conexao = QStringLiteral("fuzz-leitor");
    std::unique_ptr<fuzz::CopiaBanco> copia;
    QVariant versao;
    std::unique_ptr<TF_ClassificacaoFinal> form;
    // The form's boxes as it opened (F4 ticks automatic printing, F3 manual typing).
    std::vector<std::pair<QCheckBox *, bool>> caixas;
    // What the form held after its last full reset (`estadoForm`), and what of it a reading
    // changes without writing: the last badge and the species list's lot and gender.
    QString base;
    QString baseCracha;
    QVariantList baseEspecie;
    int baseEspecieLinha = 0;

    Estacao()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // The station's messages and warnings, thousands a minute here, only slow the run.
        qInstallMessageHandler([](QtMsgType tipo, const QMessageLogContext &, const QString &texto) {
            if (tipo == QtFatalMsg) {
                std::fprintf(stderr, "%s\n", qPrintable(texto));
                std::abort();
            }
        });
        app = new QApplication(argc, argv);
        // What the reader's input does, not how the windows paint it: with no screen to paint
        // for, no window paints.
        app->installEventFilter(new SemPintura(app));
        // Labels go to files of a private folder; no serial port is opened.
        QFile mapa(pasta.filePath(QStringLiteral("dravo-io.ini")));
        if (!mapa.open(QIODevice::WriteOnly))
            qFatal("mapa de portas não criado");
        mapa.write(QStringLiteral("[printers]\nLPT1=file:%1/lpt1.prn\nLPT2=file:%1/lpt2.prn\n"
                                  "[folders]\ntemp=%1\nworking=%1\n")
                       .arg(pasta.path())
                       .toUtf8());
        mapa.close();
        qputenv("DRAVO_IO_MAP", mapa.fileName().toUtf8());
        qputenv("DRAVO_ROLE_PASSWORD", "FUZZ2026");
        qputenv("ClientName", "DEMO-CLASSIFICACAO");

        const QString caminho = fuzz::bancoDemo(conexao);
        QVariantMap nada;
        const QSqlDatabase db = QSqlDatabase::database(conexao, false);
        for (const char *sql : {
                 "UPDATE DRAVO_PCP.PARAMETRO_BALANCA SET TIPO_LEITOR = 'L' WHERE ID_PARAMETRO_BALANCA = 2",
                 "UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_END_CLASS_FINAL = 0",
                 "UPDATE DRAVO_PEC.ORDEM_COMPRA_GADO SET DATA_ABATE = DATE '2026-03-02' WHERE DATA_ABATE = TRUNC(SYSDATE)",
                 "UPDATE DRAVO_PEC.REGISTRO_ABATE SET DATA_ABATE = DATE '2026-03-02' WHERE DATA_ABATE = TRUNC(SYSDATE)"})
            oracle::execute(db, QString::fromLatin1(sql), nada);
        copia = std::make_unique<fuzz::CopiaBanco>(conexao);
        versao = versaoBanco();

        dialogos = std::make_unique<ui::ScriptedAnswerer>();
        classificacao::CarregaBiblioteca();
        classificacao::DBSyncXE(QStringLiteral("SERVER NAME=%1\nDEFAULT COMPANY=1\n").arg(caminho).toUtf8());
        form = std::make_unique<TF_ClassificacaoFinal>();
        form->show();
        ativa();
        for (QCheckBox *c : form->findChildren<QCheckBox *>())
            caixas.emplace_back(c, c->isChecked());
        reinicia();
    }

    QVariant versaoBanco() const { return oracle::dataVersion(QSqlDatabase::database(conexao, false)); }

    QVariantList parametrosEspecie() const
    {
        QVariantList r;
        for (const char *p : {"ID_LOTE_ABATE", "CONFIRMAR_GENERO_CLAS_FINAL", "SEXO"})
            r << form->cds_Especie->paramByName(QLatin1String(p)).value();
        return r;
    }

    // The form in front with the keyboard's focus, as the operator works it: a reader's badge
    // goes to the badge edit only when it has the focus.
    void ativa()
    {
        form->activateWindow();
        QDeadlineTimer prazo(5000);
        while (!form->isActiveWindow() && !prazo.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!form->isActiveWindow()) {
            std::fprintf(stderr, "a janela de classificação não ficou ativa\n");
            std::abort();
        }
    }

    // The form as after its last full reset: as it was, or once the reading is forgotten;
    // otherwise the database as built when an input wrote to it and the form as when it opens on
    // the day.
    void reinicia()
    {
        dialogos->clear();
        const QVariant agora = versaoBanco();
        if (agora == versao && !base.isEmpty()) {
            bool igual = estadoForm() == base;
            if (!igual) {
                classificacao::DescartaLeitura(*form);
                // Nothing was written: the last badge is the day's, as the full reset read it.
                AcessoTesteClassificacao::ultimoCracha(*form, baseCracha, AcessoTesteClassificacao::estado(*form).vBanda);
                // A badge's record filters the species by its lot and gender.
                if (form->cds_Especie->active() && parametrosEspecie() != baseEspecie) {
                    form->AbreEspecie(baseEspecie[0], baseEspecie[1].toInt(), baseEspecie[2].toString());
                    form->cds_Especie->setRecNo(baseEspecieLinha);
                }
                form->EditCracha->setFocus();
                igual = estadoForm() == base;
            }
            if (igual) {
                // The timers the opening routine starts count from each reset, as they did.
                for (QTimer *t : {form->TimerClassificados, form->TimerFocoAutomatico})
                    if (t->isActive())
                        t->start();
                QApplication::processEvents();
                return;
            }
        }
        if (agora != versao) {
            copia->restaura();
            versao = versaoBanco();
        }
        classificacao::DescartaLeitura(*form);
        for (const auto &[caixa, marcada] : caixas)
            caixa->setChecked(marcada);
        form->FormShow();
        form->cxDateEditDataAbate->setDate(DiaAbate);
        classificacao::RecarregaDataAbate(*form);
        if (!form->isActiveWindow())
            ativa();
        form->EditCracha->setFocus();
        QApplication::processEvents();
        base = estadoForm();
        baseCracha = AcessoTesteClassificacao::estado(*form).vCracha;
        baseEspecie = parametrosEspecie();
        baseEspecieLinha = form->cds_Especie->recNo();
    }

    // Everything of the form an input can change and a later input can see: each widget's
    // visibility, enabling and content, the focus, the window's size, the open windows, the
    // form's timers, each data set's state, position, rows, SQL and parameters, and the reading
    // state of the form (band, badge, keyboard command, address, occurrence mode).
    QString estadoForm() const
    {
        // Each value with its end mark, so that no text can pass for another field.
        QString r;
        r.reserve(base.size() + 4096);
        auto campo = [&r](const QString &t) {
            r += t;
            r += QChar(0x1f);
        };
        auto numero = [&campo](qint64 n) { campo(QString::number(n)); };
        auto valor = [&campo](const QVariant &v) {
            campo(QLatin1String(v.isValid() ? v.typeName() : "-"));
            campo(v.toString());
        };
        auto nome = [&campo](const QObject *o) {
            campo(QLatin1String(o->metaObject()->className()));
            campo(o->objectName());
        };
        numero(form->width());
        numero(form->height());
        numero(form->isActiveWindow());
        if (QWidget *foco = QApplication::focusWidget())
            nome(foco);
        else
            campo(QStringLiteral("-"));
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                nome(w);
        for (QWidget *w : form->findChildren<QWidget *>()) {
            r += QLatin1Char('\n');
            nome(w);
            numero(w->isHidden());
            numero(w->isEnabled());
            if (auto *e = qobject_cast<QLineEdit *>(w)) {
                campo(e->text());
                numero(e->isReadOnly());
                campo(e->styleSheet());
                numero(e->font().pointSize());
                numero(e->height());
            } else if (auto *l = qobject_cast<QLabel *>(w)) {
                campo(l->text());
                campo(l->toolTip());
            } else if (auto *c = qobject_cast<QComboBox *>(w)) {
                numero(c->currentIndex());
                numero(c->count());
                campo(c->currentText());
            } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
                numero(b->isChecked());
                campo(b->text());
            } else if (auto *de = qobject_cast<QDateEdit *>(w)) {
                campo(de->date().toString(Qt::ISODate));
            } else if (auto *v = qobject_cast<QAbstractItemView *>(w)) {
                numero(v->currentIndex().row());
                numero(v->currentIndex().column());
            }
        }
        for (QTimer *t : form->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly)) {
            r += QLatin1Char('\n');
            campo(t->objectName());
            numero(t->isActive());
            numero(t->interval());
        }
        for (db::DataSet *ds : form->findChildren<db::DataSet *>()) {
            r += QLatin1Char('\n');
            nome(ds);
            campo(QLatin1String(db::stateName(ds->state())));
            numero(ds->recNo());
            numero(ds->recordCount());
            numero(ds->modified());
            if (auto *q = qobject_cast<db::Query *>(ds)) {
                campo(q->sqlText());
                for (const db::Param &p : q->params()) {
                    campo(p.name());
                    numero(p.bound());
                    valor(p.value());
                }
            }
            for (int i = 0; i < ds->recordCount(); ++i)
                for (int c = 0; c < ds->fieldCount(); ++c)
                    valor(ds->rowValue(i, c));
            if (ds->active() && !ds->isEmpty())
                for (int c = 0; c < ds->fieldCount(); ++c)
                    valor(ds->field(c).value());
        }
        r += QLatin1Char('\n');
        const ClassificacaoFinalEstado &e = AcessoTesteClassificacao::estado(*form);
        for (const QString *t : {&e.vBanda, &e.vCracha, &e.vSequencia, &e.vCodigoBarraUSB, &e.banda})
            campo(*t);
        for (bool b : {e.vAtualizarScroll, e.ModoExclusaoOcorrenciaAtivo, e.leitorSerial, e.painelCamaraParado,
                       e.FVerificaTerminalDIF})
            numero(b);
        numero(e.solicita_senha_class_final);
        valor(e.vEndereco);
        valor(e.vTipoSequenciaAbate);
        return r;
    }

    // The messages and what the form's controls show.
    QByteArray resultado() const
    {
        QString r;
        for (const ui::DialogRequest &p : dialogos->requests())
            r += QStringLiteral("mensagem: %1\n").arg(p.text);
        for (QWidget *w : form->findChildren<QWidget *>()) {
            if (!w->isVisibleTo(form.get()))
                continue;
            QString texto;
            if (auto *e = qobject_cast<QLineEdit *>(w))
                texto = e->text();
            else if (auto *l = qobject_cast<QLabel *>(w))
                texto = l->text();
            else if (auto *c = qobject_cast<QComboBox *>(w))
                texto = c->currentText();
            else if (auto *b = qobject_cast<QCheckBox *>(w))
                texto = b->isChecked() ? QStringLiteral("[x]") : QStringLiteral("[ ]");
            else
                continue;
            r += QStringLiteral("%1: %2\n").arg(w->objectName(), texto);
        }
        return r.toUtf8();
    }
};

// The key a keyboard-wedge reader sends for one character.
void tecla(uint8_t c)
{
    QWidget *alvo = QApplication::focusWidget();
    if (!alvo)
        return;
    int k;
    QString texto = QString(QChar(char16_t(c)));
    if (c == '\r' || c == '\n') {
        k = Qt::Key_Return;
        texto = QStringLiteral("\r");
    } else if (c >= 'a' && c <= 'z') {
        k = Qt::Key_A + (c - 'a');
    } else {
        k = c; // Qt's key codes of Latin-1 characters are their upper-case code points
    }
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, texto);
    QApplication::sendEvent(alvo, &press);
    if (QWidget *depois = QApplication::focusWidget()) {
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, texto);
        QApplication::sendEvent(depois, &release);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Estacao estacao;
    if (size == 0)
        return 0;
    const bool teclado = data[0] & 1;
    const QByteArray lido(reinterpret_cast<const char *>(data + 1), qsizetype(std::min(size - 1, MaximoTeclas)));

    fuzz::executaConferindo([&] {
        TF_ClassificacaoFinal &form = *estacao.form;
        if (teclado) {
            for (char c : lido)
                tecla(uint8_t(c));
            tecla('\r');
        } else {
            // The stop character the station sets when it opens the reader's port.
            if (form.DataPacketLeitor->stopString.isEmpty())
                form.DataPacketLeitor->stopString = QStringLiteral("\r");
            form.DataPacketLeitor->feed(lido + '\r');
        }
        // What the input left queued (a message shown after the work that raised it) is its own.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
        }
        // The result only serves the twice-run check.
        const QByteArray r = fuzz::confereReinicio() ? estacao.resultado() : QByteArray();
        estacao.reinicia();
        return r;
    });
    return 0;
}
