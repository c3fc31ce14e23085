// The weighing form's scale routines: the dispatcher, the generic routine over TBalanca, the
// routine of the scale models of the table beside it (Líder, Toledo), the weight factor, the
// weight rounding, the display, the band filling and the scale log.

#include "U_PesagemAbateDetalhe.h"
#include "U_PesagemAbateDetalhe_p.h"

#include "PesoDecimal.h"
#include "U_PesagemAbate.h"

#include "framework/U_FuncoesBanco.h"
#include "framework/U_Log.h"
#include "platform/db/Query.h"
#include "platform/io/SerialPort.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ProcessMessages.h"
#include "platform/rtl/Numbers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QThread>

#include <cmath>

namespace {

const QColor Verde(Qt::green), Amarelo(Qt::yellow), Vermelho(Qt::red);

QString peso4(double v) { return rtl::FormatFloat(QStringLiteral("0000.0"), v); }

// What the weight labels show while there is no reading.
const QString SemPeso = QStringLiteral("----.-");

// Net weights are stored with four decimal places, rounded as the database rounds.
double quatroCasas(double v) { return pesagem::arredondaLonge(pesagem::PesoDecimal::deDouble(v), 4).paraDouble(); }

double diferenca(double a, double b) { return (pesagem::PesoDecimal::deDouble(a) - pesagem::PesoDecimal::deDouble(b)).paraDouble(); }

} // namespace

// ---------------------------------------------------------------------------------------
// Shared rules

double TF_PesagemAbateDetalhe::ArredondarPeso(int decimais, int intervalo, double valor) const
{
    // Computed here with the database's decimal ROUND and MOD: no query per frame.
    return pesagem::ArredondarPeso(decimais, intervalo, valor);
}

double TF_PesagemAbateDetalhe::AplicarFator(double w, double *aplicado) const
{
    pesagem::FatorPeso f;
    f.tipo = d->tipo_fator.isEmpty() ? QChar() : d->tipo_fator.at(0);
    f.fator = d->fator;
    f.k = d->k;
    f.macho = d->fator_macho;
    f.femea = d->fator_femea;
    return pesagem::AplicarFatorPeso(w, f, especieSexo() == QLatin1String("M"), aplicado);
}

void TF_PesagemAbateDetalhe::CorLiquido(const QColor &cor)
{
    QPalette p = Label22->palette();
    p.setColor(QPalette::WindowText, cor);
    Label22->setPalette(p);
    Label22->setProperty("cor", cor.name());
}

void TF_PesagemAbateDetalhe::AcendeLed(bool aceso)
{
    LedConfirma->setProperty("aceso", aceso);
    LedConfirma->setStyleSheet(aceso ? QStringLiteral("color: lime") : QStringLiteral("color: gray"));
}

void TF_PesagemAbateDetalhe::ExibeFator(double deducao)
{
    // The window never hides a deduction: kind and kilograms beside the gross weight; with
    // nothing deducted (an empty scale) there is nothing to show. The weights' separator.
    if (!LabelIndicadorFator->isVisible() || !(deducao > 0)) {
        LabelFatorDeducao->setVisible(false);
        return;
    }
    const QString kg = rtl::FormatFloat(QStringLiteral("0.0##"), deducao);
    QString texto;
    if (d->tipo_fator == QLatin1String("K")) {
        texto = QStringLiteral("Fator: −%1 kg").arg(kg);
    } else {
        const double perc = d->tipo_fator == QLatin1String("P") ? d->fator * d->k
                                                             : (especieSexo() == QLatin1String("M") ? d->fator_macho : d->fator_femea);
        texto = QStringLiteral("Fator: −%1 % (−%2 kg)").arg(rtl::FormatFloat(QStringLiteral("0.00"), perc), kg);
    }
    LabelFatorDeducao->setText(texto);
    LabelFatorDeducao->setVisible(true);
}

// `bruto`: what the scale delivered; `liquido`: after factor, rounding and tare.
void TF_PesagemAbateDetalhe::Exibe(double bruto, double liquido, double deducao)
{
    Label8->setText(peso4(bruto));
    Label19->setText(QStringLiteral("-") + rtl::FormatFloat(QStringLiteral("0.0"), d->valorTara));
    Label22->setText(peso4(liquido));
    ExibeFator(deducao);
}

void TF_PesagemAbateDetalhe::LimpaBuffersPorta()
{
    // A scale that sends only on change holds no stale frame: the next one is a new weight.
    if (!ComPort->isOpen() || d->entrada.soNaMudanca())
        return;
    d->entrada.reterPendentesSerial();
    ComPort->clearBuffers();
}

void TF_PesagemAbateDetalhe::AbaixoDoMinimo()
{
    CorLiquido(Vermelho);
    AcendeLed(false);
    d->entrada.abrirNovaPesagem();
    if (d->atualizar_parametros_pesagem == 1)
        AtualizaParametrosPesagem(false);
    d->atualizar_parametros_pesagem = 0;
    LimpaBuffersPorta();
}

void TF_PesagemAbateDetalhe::Espera(int ms)
{
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

void TF_PesagemAbateDetalhe::MostraBanda(double bruto, double v)
{
    Label8->setText(peso4(bruto));
    Label19->setText(QStringLiteral("-") + rtl::FormatFloat(QStringLiteral("0.0"), d->valorTara));
    Label22->setText(peso4(v));
    ui::processMessages();
}

// Writes `v` into the band edit that has the focus. `bruto` is what the scale delivered.
void TF_PesagemAbateDetalhe::PreencherBanda(double v, double bruto, double fatorRegistrado, bool automatico)
{
    if (FocoEm(DBEdit2) && (!automatico || !d->leu_peso1)) {
        d->Q_Principal->fieldByName(QStringLiteral("Peso")).setAsFloat(v);
        d->Q_Principal->fieldByName(QStringLiteral("PESAGEM_UNICA")).setAsString(especiePesagem());
        MostraBanda(bruto, v);
        // The scale was lost while the screen was refreshed: this reading no longer counts.
        if (d->entrada.perdida())
            return;
        d->nSequencia1 = fatorRegistrado;
        d->marcarPesoLido(1);
        if (automatico)
            Foca(DBEdit4);
        return;
    }
    if (!(d->leu_peso1 && FocoEm(DBEdit4)))
        return;
    if (!automatico && d->Q_Principal->fieldByName(QStringLiteral("Peso")).asFloat() == 0)
        Foca(DBEdit2);
    if (especiePesagem() != QLatin1String("U")) {
        d->Q_Principal->fieldByName(QStringLiteral("Peso2")).setAsFloat(v);
        MostraBanda(bruto, v);
        if (d->entrada.perdida())
            return;
        d->nSequencia2 = fatorRegistrado;
        d->marcarPesoLido(2);
        if (automatico)
            Foca(DBEdit2);
    } else {
        d->Q_Principal->fieldByName(QStringLiteral("Peso2")).setAsFloat(0);
        Label8->setText(peso4(0));
        Label19->setText(QStringLiteral("0.0"));
        Label22->setText(peso4(0));
        ui::processMessages();
        if (d->entrada.perdida())
            return;
        d->marcarPesoLido(2);
        Foca(DBEdit2);
    }
}

// Nothing read before the scale was lost counts: the display shows no weight, a band not
// stored yet goes back to what is stored, and the reading history starts again.
void TF_PesagemAbateDetalhe::DescartaLeituras()
{
    Label8->setText(SemPeso);
    Label22->setText(SemPeso);
    LabelFatorDeducao->setVisible(false);
    CorLiquido(Vermelho);
    AcendeLed(false);
    d->entrada.descartaLeituras();
    VoltaBandasGuardadas();
}

// A band not stored goes back to what is stored, and has no reading left.
void TF_PesagemAbateDetalhe::VoltaBandasGuardadas()
{
    if (!Editando())
        return;
    auto volta = [this](const char *campo, bool &leu) {
        db::Field &f = d->Q_Principal->fieldByName(QLatin1String(campo));
        const double guardado = db::Field::variantToFloat(f.oldValue());
        if (f.asFloat() != guardado) {
            f.setAsFloat(guardado);
            leu = false;
        }
        // A band never stored has no reading left.
        if (guardado == 0)
            leu = false;
    };
    volta("Peso", d->leu_peso1);
    volta("Peso2", d->leu_peso2);
}

// A band weight is saved only from a live scale.
bool TF_PesagemAbateDetalhe::RecusaPesoSemBalanca(double w)
{
    if (!d->entrada.perdida() || w == 0)
        return false;
    ui::Dialogs::messageDlg(QStringLiteral("A balança está sem comunicação: o peso não foi gravado.\r"
                                           "Aguarde a balança voltar e enviar um peso novo."),
                            ui::DialogType::Warning, ui::Button::OK);
    return true;
}

// ---------------------------------------------------------------------------------------
// Dispatcher

void TF_PesagemAbateDetalhe::ProcessarStringBalanca(const QByteArray &frame)
{
    if (!d->ativarBalanca || d->entrada.leituraPausada())
        return;
    if (d->entrada.perdida())
        d->entrada.recuperar();
    const auto tratamento = d->entrada.tratarQuadro();
    d->entrada.registrarUltimo(frame);
    // The scale emptied between the last frame read and this one (in frames that were not
    // read): this one may start a new weighing.
    if (BalancaVaziaEm(d->entrada.tomarRetidos()))
        d->entrada.abrirNovaPesagem();
    AcumularStringBalanca(frame);
    setarDecimaisGlobal();
    if (d->parametroPeriferico.TipoRotinaBalanca == QLatin1String("G")) {
        RotinaBalancaGenerica(frame);
    } else if (const TModeloBalanca *modelo = ModeloBalanca(ParametroBalanca(QStringLiteral("BALANCA")).toString())) {
        RotinaBalancaModelo(*modelo, frame);
    }
    ui::processMessages();
    // Lost while this frame was being handled (the screen refresh lets events in): what the
    // frame put on screen or in a band is undone.
    if (d->entrada.perdida())
        DescartaLeituras();
}

// ---------------------------------------------------------------------------------------
// Generic routine

void TF_PesagemAbateDetalhe::RotinaBalancaGenerica(const QByteArray &frame)
{
    try {
        Espera(d->parametroPeriferico.TempoEspera);
        d->entrada.objBalanca.processarString(frame);
        if (!d->entrada.objBalanca.StringProcessada)
            return;
        const int decimais = d->parametroPeriferico.NumeroDecimais;
        const int intervalo = d->parametroPeriferico.IntervaloPeso;
        const double entregue = d->entrada.objBalanca.Peso();
        const bool estavel = d->entrada.objBalanca.PesoEstavel();
        double w = entregue;
        double s = entregue;
        double deducao = 0;
        auto fatorEArredonda = [&](double x, bool registra) {
            double aplicado = 0;
            const double f = AplicarFator(x, &aplicado);
            if (registra)
                d->fator_gravar = aplicado;
            deducao = diferenca(x, f);
            return ArredondarPeso(decimais, intervalo, f);
        };
        const bool automatico = CheckBox2->isChecked();
        if (w > 0)
            w = fatorEArredonda(w, false);
        const double liquidoExibido = diferenca(w, d->valorTara);
        if (automatico)
            Exibe(entregue, diferenca(s, d->valorTara) < 0 ? w : liquidoExibido, deducao);
        else
            Exibe(entregue, liquidoExibido < 0 ? 0 : liquidoExibido, deducao);
        ui::processMessages();
        if (w >= d->PesoMinimo) {
            const bool verde = automatico && estavel;
            CorLiquido(verde ? Verde : Amarelo);
            AcendeLed(verde);
            d->atualizar_parametros_pesagem = 1;
        } else {
            AbaixoDoMinimo();
        }
        ui::processMessages();

        double v = 0, bruto = 0;
        if ((estavel || !automatico) && s > 0) {
            s = fatorEArredonda(s, true);
            bruto = s;
            const double liquido = diferenca(s, d->valorTara);
            if ((!automatico || d->entrada.novaPesagem()) && liquido > 0)
                v = quatroCasas(liquido);
        }
        Q_UNUSED(bruto);
        if (automatico) {
            if (v > d->PesoMinimo && d->entrada.novaPesagem()) {
                d->entrada.fecharNovaPesagem(); // used up even when nothing below is written
                if (Editando())
                    PreencherBanda(v, entregue, d->fator_gravar, true);
            }
        } else if (Editando()) {
            PreencherBanda(v, entregue, d->fator_gravar, false);
        }
    } catch (const std::exception &e) {
        ui::Dialogs::messageDlg(QStringLiteral("Erro na Rotina de Pesagem Genérica. Erro:") + QString::fromUtf8(e.what()),
                                ui::DialogType::Error, ui::Button::OK);
    }
}

// ---------------------------------------------------------------------------------------
// Líder and Toledo

TParametrosQuadro TF_PesagemAbateDetalhe::ParametrosQuadroModelo() const
{
    TParametrosQuadro parametros;
    parametros.inicio = char(int(LerParametroBalancaF(QStringLiteral("INICIO_STRING"))));
    parametros.fim = char(int(LerParametroBalancaF(QStringLiteral("FIM_STRING"))));
    parametros.caracterEstavel = ParametroBalanca(QStringLiteral("CARACTER_ESTAB")).toString().toLatin1();
    parametros.decimais = int(LerParametroBalancaF(QStringLiteral("NUMERO_DECIMAIS")));
    return parametros;
}

bool TF_PesagemAbateDetalhe::BalancaVaziaEm(const QList<QByteArray> &quadros) const
{
    if (quadros.isEmpty())
        return false;
    if (d->parametroPeriferico.TipoRotinaBalanca == QLatin1String("G")) {
        // Read apart: the reading in course keeps its stability count.
        TBalanca leitor = d->entrada.objBalanca;
        for (const QByteArray &q : quadros) {
            leitor.processarString(q);
            if (!leitor.StringProcessada)
                continue;
            double w = leitor.Peso();
            if (w > 0)
                w = ArredondarPeso(d->parametroPeriferico.NumeroDecimais, d->parametroPeriferico.IntervaloPeso, AplicarFator(w));
            if (w < d->PesoMinimo)
                return true;
        }
        return false;
    }
    const TModeloBalanca *modelo = ModeloBalanca(ParametroBalanca(QStringLiteral("BALANCA")).toString());
    if (!modelo)
        return false;
    const TParametrosQuadro parametros = ParametrosQuadroModelo();
    for (const QByteArray &q : quadros) {
        const TLeituraQuadro lido = modelo->ler(q, parametros);
        if (lido.achou && lido.temPeso && lido.peso < d->PesoMinimo)
            return true;
    }
    return false;
}

void TF_PesagemAbateDetalhe::RotinaBalancaModelo(const TModeloBalanca &modelo, const QByteArray &frame)
{
    const bool automatico = CheckBox2->isChecked();
    const int decimais = int(LerParametroBalancaF(QStringLiteral("NUMERO_DECIMAIS")));
    const int intervalo = int(LerParametroBalancaF(QStringLiteral("INTERVALO_PESO")));
    const TParametrosQuadro parametros = ParametrosQuadroModelo();
    auto fatorEArredonda = [&](double x, double &deducao) {
        const double f = AplicarFator(x);
        deducao = diferenca(x, f);
        return ArredondarPeso(decimais, intervalo, f);
    };

    Espera(int(LerParametroBalancaF(QStringLiteral("SLEEP"))));
    const TLeituraQuadro lido = modelo.ler(frame, parametros);
    // The weight read, 0 when the frame's text does not convert.
    const double entregue = lido.temPeso ? lido.peso : 0;

    if (modelo.manualDireto && !automatico) {
        // The weight as in automatic mode (scaled, and only when it converts).
        double w = entregue, deducao = 0;
        if (lido.achou && lido.temPeso && Editando()) {
            if (w > 0)
                w = fatorEArredonda(w, deducao);
            const double liquido = quatroCasas(diferenca(w, d->valorTara));
            if (FocoEm(DBEdit2)) {
                d->Q_Principal->fieldByName(QStringLiteral("Peso")).setAsFloat(liquido);
                d->Q_Principal->fieldByName(QStringLiteral("PESAGEM_UNICA")).setAsString(especiePesagem());
                Exibe(entregue, liquido, deducao);
                d->nSequencia1 = d->fator;
                d->marcarPesoLido(1);
            } else if (FocoEm(DBEdit4)) {
                if (especiePesagem() != QLatin1String("U")) {
                    d->Q_Principal->fieldByName(QStringLiteral("Peso2")).setAsFloat(liquido);
                    Exibe(entregue, liquido, deducao);
                    d->nSequencia2 = d->fator;
                } else {
                    d->Q_Principal->fieldByName(QStringLiteral("Peso2")).setAsFloat(0);
                    Label8->setText(peso4(0));
                    Label19->setText(QStringLiteral("0.0"));
                    Label22->setText(peso4(0));
                }
                d->marcarPesoLido(2);
            }
        }
        return;
    }
    if (!lido.achou)
        return;

    // The weight shown; below the minimum the next carcass starts a new weighing.
    double deducao = 0;
    if (lido.temPeso) {
        double w = entregue;
        if (automatico)
            d->entrada.repeticaoPeso.registra(w, modelo.janela);
        if (w > 0)
            w = fatorEArredonda(w, deducao);
        const double liquido = diferenca(w, d->valorTara);
        Exibe(entregue, automatico ? liquido : (liquido < 0 ? 0 : liquido), deducao);
        ui::processMessages();
        if (w >= d->PesoMinimo) {
            const bool verde = automatico && lido.estavel;
            CorLiquido(verde ? Verde : Amarelo);
            AcendeLed(verde);
        } else {
            CorLiquido(Vermelho);
            AcendeLed(false);
        }
        ui::processMessages();
        if (entregue < d->PesoMinimo) {
            d->entrada.abrirNovaPesagem();
            d->entrada.repeticaoPeso.reinicia();
            LimpaBuffersPorta();
        }
    }

    if (!automatico) {
        // Manual: the focused band follows the scale.
        double v = 0;
        if (entregue > 0) {
            const double f = fatorEArredonda(entregue, deducao);
            const double liquido = diferenca(f, d->valorTara);
            v = liquido > 0 ? quatroCasas(liquido) : 0;
        }
        if (Editando())
            PreencherBanda(v, entregue, d->fator, false);
        return;
    }

    // Is the frame's weight taken? A net shown green by an earlier stable frame also counts
    // where the company does not wait for the stability character.
    const bool aguarda = LerParametroAguarda() != 0;
    const bool usado = d->entrada.repeticaoPeso.usado(lido.estavel, aguarda, modelo.janela) ||
                       (!aguarda && Label22->property("cor").toString() == Verde.name());
    if (!usado)
        return;
    double v = 0;
    if (entregue > 0) {
        const double bruto = fatorEArredonda(entregue, deducao);
        const double liquido = diferenca(bruto, d->valorTara);
        if (d->entrada.novaPesagem() && liquido > 0)
            v = quatroCasas(liquido);
    }
    if (v > d->PesoMinimo && d->entrada.novaPesagem()) {
        d->entrada.fecharNovaPesagem();
        if (Editando())
            PreencherBanda(v, entregue, d->fator, true);
    }
}

int TF_PesagemAbateDetalhe::LerParametroAguarda() const
{
    if (!d->Q_Parametro->active() || d->Q_Parametro->isEmpty())
        return 0;
    return int(d->Q_Parametro->fieldByName(QStringLiteral("AGUARDA_ESTABILIZACAO")).asInteger());
}

// ---------------------------------------------------------------------------------------
// Scale log

void TF_PesagemAbateDetalhe::AcumularStringBalanca(const QByteArray &frame) { d->entrada.registrarQuadro(frame); }

void TF_PesagemAbateDetalhe::GravarLogBalanca(const QStringList &linhas, double idCarcacaPesagem, int banda)
{
    if (linhas.isEmpty())
        return;
    auto executa = [&](double id, const QString &log) {
        d->Q_LogBalanca->paramByName(QStringLiteral("p_log")).setAsString(log);
        d->Q_LogBalanca->paramByName(QStringLiteral("p_id_carcaca_pesagem_log_balanca")).setAsFloat(id);
        d->Q_LogBalanca->paramByName(QStringLiteral("p_id_carcaca_pesagem")).setAsFloat(idCarcacaPesagem);
        d->Q_LogBalanca->paramByName(QStringLiteral("p_banda")).setAsInteger(banda);
        d->Q_LogBalanca->execSQL();
    };
    try {
        const double id = ProximoSequencial(QStringLiteral("dravo_pec.sq_carcaca_pesagem_log_balanca"));
        QString bloco;
        int n = 0;
        for (const QString &l : linhas) {
            bloco += l + QStringLiteral("\r\n");
            if (++n == 50) {
                executa(id, bloco);
                bloco.clear();
                n = 0;
            }
        }
        if (n > 0)
            executa(id, bloco);
    } catch (const std::exception &e) {
        // The failure itself becomes the band's log row.
        const double id = ProximoSequencial(QStringLiteral("dravo_pec.sq_carcaca_pesagem_log_balanca"));
        executa(id, QString::fromUtf8(e.what()));
    }
}
