// servicos-sim: the demo plant's outside services on 127.0.0.1 (ECOTRACE, Redsoft, the
// Talvoren API), each on its own port, answering every call as accepted (ECOTRACE's barcode
// request with a barcode). Every request is appended to a file (method, path, headers, body)
// so a user can see what a station sent.
//
//   servicos-sim [--ecotrace PORT] [--redsoft PORT] [--talvoren PORT] [--saida FILE]
//                [--ecotrace-atraso MS | --ecotrace-mudo]
//
// --ecotrace-atraso answers ECOTRACE's operations (not its tokens) MS milliseconds late;
// --ecotrace-mudo takes them and never answers (a slow or a mute service for the tests).
// Defaults: 8081, 8082, 8083 (the ports of the demo database) and standard output. Port 0 takes
// any free port. Prints "pronto" and the three ports once all three listen; a port that cannot
// be taken ends it with an error.

#include "ServicoFalso.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// How ECOTRACE answers its operations: at once, late (ms > 0) or never (ms < 0).
int atrasoEcoTrace = 0;

Resposta operacaoEcoTrace(const QByteArray &corpo)
{
    if (atrasoEcoTrace < 0)
        return Resposta::nenhuma();
    return atrasoEcoTrace > 0 ? Resposta::atrasada(corpo, atrasoEcoTrace) : Resposta::json(corpo);
}

void roteirosEcoTrace(ServicoFalso &s)
{
    s.roteiro("/Ecotrace/Autenticacao", {Resposta::json("{\"token\":\"demo\"}")});
    s.roteiro("/auth/get-token", {Resposta::json("{\"token\":\"demo\"}")});
    s.roteiro("/Ecotrace/", {operacaoEcoTrace("{\"success\":true,\"msg\":\"Registro recebido\"}")});
    // The automated grading of a carcass: the demo's quality 1.
    s.roteiro("/ia/", {operacaoEcoTrace("{\"code\":false,\"data\":{\"gradingId\":1,\"gradingName\":\"DEMO\"}}")});
    // The barcode of a carcass half asked for when a lot closes: made of the lot, the
    // sequence and the side asked for, with the slaughter date given back.
    s.responde = [](const RequisicaoRecebida &r) -> std::optional<Resposta> {
        if (r.caminho != "/Ecotrace/SolicitaCodigoBarras")
            return std::nullopt;
        const QUrlQuery q(QString::fromUtf8(r.query));
        auto valor = [&q](const char *nome) { return q.queryItemValue(QLatin1String(nome), QUrl::FullyDecoded); };
        QDate data = QDate::fromString(valor("in_dt_abate").left(10), QStringLiteral("dd/MM/yyyy"));
        if (!data.isValid())
            data = QDate::fromString(valor("in_dt_abate").left(10), Qt::ISODate);
        if (!data.isValid())
            data = QDate::currentDate();
        const QString lote = valor("in_nr_lote_abate"), sequencia = valor("in_nr_sequencial"), lado = valor("in_nr_lado");
        QJsonObject msg{{QStringLiteral("dt_abate"), data.toString(Qt::ISODate) + QStringLiteral("T00:00:00")},
                        {QStringLiteral("cod_barra"),
                         QStringLiteral("DEMO%1%2%3").arg(lote, sequencia.rightJustified(4, QLatin1Char('0')), lado)},
                        {QStringLiteral("nr_sequencial"), sequencia},
                        {QStringLiteral("nr_lote_abate"), lote},
                        {QStringLiteral("tipo_selo"), QStringLiteral("1")},
                        {QStringLiteral("pesoVivo"), QStringLiteral("0")},
                        {QStringLiteral("pesoCarcaca"), 0},
                        {QStringLiteral("pesoPagadoria"), QStringLiteral("0")},
                        {QStringLiteral("nr_lado"), lado}};
        return operacaoEcoTrace(QJsonDocument(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("msg"), msg}})
                                    .toJson(QJsonDocument::Compact));
    };
}

void roteirosRedsoft(ServicoFalso &s)
{
    s.roteiro("/redsoft/carcacas", {Resposta::json("{\"sequence\":1,\"laughter_datetime\":\"\"}", 201)});
    s.roteiro("/redsoft/carcacas/peso/", {Resposta::json("{\"status\":\"updated\"}")});
    s.roteiro("/redsoft/tipificacao/carcaca/",
              {Resposta::json("{\"status\":\"OK\",\"covering_code\":2,\"conformation_code\":3,"
                              "\"process_time_seconds\":\"0.4\"}")});
    s.roteiro("/redsoft/auth", {Resposta::json("{\"X-Token\":\"demo\"}")});
}

void roteirosTalvoren(ServicoFalso &s)
{
    s.roteiro("/api/", {Resposta::json("{\"result\":1,\"status\":\"Recebido\"}")});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    const QCommandLineOption eco(QStringLiteral("ecotrace"), QStringLiteral("porta do ECOTRACE"), QStringLiteral("PORTA"),
                                 QStringLiteral("8081"));
    const QCommandLineOption red(QStringLiteral("redsoft"), QStringLiteral("porta do Redsoft"), QStringLiteral("PORTA"),
                                 QStringLiteral("8082"));
    const QCommandLineOption tal(QStringLiteral("talvoren"), QStringLiteral("porta da API Talvoren"),
                                 QStringLiteral("PORTA"), QStringLiteral("8083"));
    const QCommandLineOption saida(QStringLiteral("saida"), QStringLiteral("arquivo das requisições recebidas"),
                                   QStringLiteral("ARQUIVO"));
    const QCommandLineOption base(QStringLiteral("porta"),
                                  QStringLiteral("os três serviços em PORTA (ECOTRACE), PORTA+1 (Redsoft) e PORTA+2 "
                                                 "(API Talvoren), como dravo-host --init --demo --servicos-porta PORTA"),
                                  QStringLiteral("PORTA"));
    const QCommandLineOption atraso(QStringLiteral("ecotrace-atraso"),
                                    QStringLiteral("o ECOTRACE responde às operações MS milissegundos depois"), QStringLiteral("MS"));
    const QCommandLineOption mudo(QStringLiteral("ecotrace-mudo"), QStringLiteral("o ECOTRACE recebe as operações e nunca responde"));
    p.addOptions({eco, red, tal, base, saida, atraso, mudo});
    p.process(app);
    atrasoEcoTrace = p.isSet(mudo) ? -1 : p.value(atraso).toInt();
    auto portaDe = [&](const QCommandLineOption &o, int deslocamento) {
        if (p.isSet(base) && !p.isSet(o)) {
            bool ok = false;
            const uint b = p.value(base).toUInt(&ok);
            return ok && b > 0 ? QString::number(b + uint(deslocamento)) : QStringLiteral("x");
        }
        return p.value(o);
    };

    QFile arquivo;
    if (p.isSet(saida)) {
        arquivo.setFileName(p.value(saida));
        if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Append)) {
            std::fprintf(stderr, "servicos-sim: não foi possível abrir %s\n", qPrintable(p.value(saida)));
            return 2;
        }
    } else if (!arquivo.open(stdout, QIODevice::WriteOnly)) {
        return 2;
    }

    struct Servico {
        const char *nome;
        const QCommandLineOption &opcao;
        void (*roteiros)(ServicoFalso &);
        int deslocamento; // from --porta
    };
    const Servico servicos[] = {{"ECOTRACE", eco, roteirosEcoTrace, 0},
                                {"REDSOFT", red, roteirosRedsoft, 1},
                                {"TALVORENAPI", tal, roteirosTalvoren, 2}};
    std::vector<std::unique_ptr<ServicoFalso>> ativos;
    for (const Servico &s : servicos) {
        bool ok = false;
        const QString texto = portaDe(s.opcao, s.deslocamento);
        const uint porta = texto.toUInt(&ok);
        auto servico = std::make_unique<ServicoFalso>(ok && porta <= 65535 ? quint16(porta) : quint16(0));
        if (!ok || porta > 65535 || !servico->escutando()) {
            std::fprintf(stderr, "servicos-sim: porta %s do %s indisponível\n", qPrintable(texto), s.nome);
            return 1;
        }
        s.roteiros(*servico);
        const QByteArray nome(s.nome);
        servico->aoReceber = [&arquivo, nome](const RequisicaoRecebida &r) {
            QByteArray t = "=== " + nome + ' ' + r.metodo + ' ' + r.caminho;
            if (!r.query.isEmpty())
                t += '?' + r.query;
            t += '\n';
            for (const auto &c : r.cabecalhos)
                t += c.first + ": " + c.second + '\n';
            t += '\n' + r.corpo + "\n\n";
            arquivo.write(t);
            arquivo.flush();
        };
        ativos.push_back(std::move(servico));
    }
    std::fprintf(stdout, "pronto %u %u %u\n", ativos[0]->porta(), ativos[1]->porta(), ativos[2]->porta());
    std::fflush(stdout);
    return app.exec();
}
