#pragma once
// A seeded plant shift: which station weighs each head, its band weights, which badges each
// classification station reads, and the faults between the heads, all drawn from one seed (the
// same seed gives the same shift); and the plant's invariants over what the shift left, each
// broken one with the rows that show it.

#include <QList>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace turno {

// The fault classes. Every class is drawn from the seed whether it is on or not, so a schedule
// keeps its other faults when a class is switched off.
//   derruba-pesagem        a weighing station killed (SIGKILL) with its scale empty, started again
//   derruba-classificacao  a classification station killed after a badge, started again
//   trava                  another connection holds the write lock 0.5-30 s between heads
//   ticket                 a weighing station's ticket port fails for one head
//   servicos               the outside services down for one to three heads
//   derruba-entre-bandas   a weighing station killed between the bands of a head
//   trava-na-gravacao      the write lock held 0.5-30 s while a band is being saved
//   fora-de-passo          both weighing stations weigh a head each at the same time
//   trava-com-cracha       the write lock held 0.5-30 s while a badge is read
inline const QStringList &classes()
{
    static const QStringList c{QStringLiteral("derruba-pesagem"),      QStringLiteral("derruba-classificacao"),
                               QStringLiteral("trava"),                QStringLiteral("ticket"),
                               QStringLiteral("servicos"),             QStringLiteral("derruba-entre-bandas"),
                               QStringLiteral("trava-na-gravacao"),    QStringLiteral("fora-de-passo"),
                               QStringLiteral("trava-com-cracha")};
    return c;
}

struct Cabeca {
    int estacao = 0; // the weighing station (0 or 1)
    double banda1 = 0, banda2 = 0;
};

struct Falha {
    QString classe;
    int cabeca = 0; // before this head (0-based)
    int estacao = 0; // the station it hits
    int ms = 0; // how long it lasts (the lock) or how many heads (services down)
};

// After a head, a badge read at station 0, 1 or both (`ambas`, the second `atraso` ms later).
struct Leitura {
    int depoisDaCabeca = 0;
    int estacao = 0;
    bool ambas = false;
    int atraso = 0;
};

struct Plano {
    quint32 semente = 0;
    QList<Cabeca> cabecas;
    QList<Falha> falhas;
    QList<Leitura> leituras;
};

// `cabecas` heads; a fault before about one head in two.
inline Plano sorteia(quint32 semente, int cabecas)
{
    Plano p;
    p.semente = semente;
    QRandomGenerator g(semente);
    for (int i = 0; i < cabecas; ++i) {
        Cabeca c;
        c.estacao = int(g.bounded(2));
        c.banda1 = 95.0 + g.bounded(400) / 10.0;
        c.banda2 = 95.0 + g.bounded(400) / 10.0;
        p.cabecas << c;
        const bool falha = g.bounded(2) == 0;
        Falha f;
        f.classe = classes()[int(g.bounded(classes().size()))];
        f.cabeca = i;
        f.estacao = int(g.bounded(2));
        f.ms = 500 + int(g.bounded(29501));
        // The first head runs clean: both stations are seen weighing before anything fails.
        if (falha && i > 0)
            p.falhas << f;
        if (g.bounded(2) == 0) {
            Leitura l;
            l.depoisDaCabeca = i;
            l.estacao = int(g.bounded(2));
            l.ambas = g.bounded(3) == 0;
            l.atraso = int(g.bounded(151));
            p.leituras << l;
        }
    }
    return p;
}

struct Violacao {
    QString invariante;
    QStringList linhas; // the rows that show it
};

// A query over the shift's database: its rows, each as text columns.
using Consulta = std::function<QList<QVariantList>(const QString &sql)>;

inline QString texto(const QVariantList &l)
{
    QStringList s;
    for (const QVariant &v : l)
        s << (v.isNull() ? QStringLiteral("NULL") : v.toString());
    return s.join(QStringLiteral(" | "));
}

// The carcasses the shift weighed: those of the demo day are numbered up to 8.
inline const QString &carcacasDoTurno()
{
    static const QString s = QStringLiteral("ID_CARCACA_PESAGEM > 8");
    return s;
}

// The database's invariants: each a query whose rows break it (none when it holds).
inline QList<Violacao> invariantesBanco(const Consulta &consulta)
{
    struct Regra {
        const char *nome;
        QString sql;
    };
    const QString dia = carcacasDoTurno();
    const QList<Regra> regras{
        // An animal weighed twice leaves its first carcass without an animal in its lot.
        {"animal em mais de uma carcaça (lote: carcaças, animais ligados)",
         QStringLiteral("SELECT C.ID_LOTE_ABATE, COUNT(*), (SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE R "
                        "JOIN DRAVO_PEC.CARCACA_PESAGEM X ON X.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM "
                        "WHERE X.ID_LOTE_ABATE = C.ID_LOTE_ABATE AND X.%1) "
                        "FROM DRAVO_PEC.CARCACA_PESAGEM C WHERE C.%1 GROUP BY C.ID_LOTE_ABATE "
                        "HAVING COUNT(*) > (SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE R "
                        "JOIN DRAVO_PEC.CARCACA_PESAGEM X ON X.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM "
                        "WHERE X.ID_LOTE_ABATE = C.ID_LOTE_ABATE AND X.%1)")
             .arg(dia)},
        {"carcaça sem animal ou de mais de um (carcaça, lote, animais)",
         QStringLiteral("SELECT C.ID_CARCACA_PESAGEM, C.ID_LOTE_ABATE, (SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE R "
                        "WHERE R.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM) N FROM DRAVO_PEC.CARCACA_PESAGEM C WHERE C.%1 "
                        "AND (SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE R WHERE R.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM) <> 1")
             .arg(dia)},
        {"carcaça com escolhas que não são as do seu animal (carcaça, animal, espécie, tipificação, qualidade; "
         "as do animal)",
         QStringLiteral("SELECT C.ID_CARCACA_PESAGEM, R.ID_REGISTRO_ABATE, C.ID_ESPECIE_GADO, C.ID_TIPIFICACAO_GADO, "
                        "C.ID_QUALIDADE_CARCACA, R.ID_ESPECIE, R.ID_TIPIFICACAO, R.ID_QUALIDADE "
                        "FROM DRAVO_PEC.CARCACA_PESAGEM C JOIN DRAVO_PEC.REGISTRO_ABATE R ON R.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM "
                        "WHERE C.%1 AND (NVL(C.ID_ESPECIE_GADO, -1) <> NVL(R.ID_ESPECIE, -1) "
                        "OR NVL(C.ID_TIPIFICACAO_GADO, -1) <> NVL(R.ID_TIPIFICACAO, -1) "
                        "OR NVL(C.ID_QUALIDADE_CARCACA, -1) <> NVL(R.ID_QUALIDADE, -1))")
             .arg(dia)},
        {"lote com mais carcaças que cabeças (lote, carcaças, cabeças)",
         QStringLiteral("SELECT C.ID_LOTE_ABATE, COUNT(*), (SELECT SUM(Q.QUANTIDADE) FROM DRAVO_PEC.LOTE_ABATE_CURRAL Q "
                        "WHERE Q.ID_LOTE_ABATE = C.ID_LOTE_ABATE) FROM DRAVO_PEC.CARCACA_PESAGEM C GROUP BY C.ID_LOTE_ABATE "
                        "HAVING COUNT(*) > (SELECT NVL(SUM(Q.QUANTIDADE), 0) FROM DRAVO_PEC.LOTE_ABATE_CURRAL Q "
                        "WHERE Q.ID_LOTE_ABATE = C.ID_LOTE_ABATE)")},
        // At the end of the shift no station weighs: a half alone was left behind.
        {"carcaça incompleta (carcaça, lote, peso1, peso2, estação)",
         QStringLiteral("SELECT ID_CARCACA_PESAGEM, ID_LOTE_ABATE, PESO1, PESO2, NOME_TERMINAL FROM DRAVO_PEC.CARCACA_PESAGEM "
                        "WHERE %1 AND (NVL(PESO1, 0) <= 0 OR NVL(PESO2, 0) <= 0)")
             .arg(dia)},
        {"carcaça sem a linha do ticket marcada impressa (carcaça, carcaça1, impresso, estação)",
         QStringLiteral("SELECT ID_CARCACA_PESAGEM, CARCACA1, IMPRESSO, NOME_TERMINAL FROM DRAVO_PEC.CARCACA_PESAGEM "
                        "WHERE %1 AND NVL(IMPRESSO, 0) <> 1")
             .arg(dia)},
    };
    QList<Violacao> v;
    for (const Regra &r : regras) {
        const QList<QVariantList> linhas = consulta(r.sql);
        if (linhas.isEmpty())
            continue;
        Violacao x{QString::fromUtf8(r.nome), {}};
        for (const QVariantList &l : linhas)
            x.linhas << texto(l);
        v << x;
    }
    return v;
}

// The ticket papers ("LAYOUT_A": number and weight of each half, two carcasses a row at most)
// against the stored carcasses: each carcass's line whole and exactly once over all papers. A
// half alone at the end of a row is what a station stopped between the bands had printed: it
// holds only with its stored weight and with the carcass's whole line later under the notice of
// a line taken up again (which may repeat it).
// `papeis`: each paper's name and text; `carcacas`: CARCACA1 -> (PESO1, PESO2).
inline QList<Violacao> invariantesPapeis(const QList<QPair<QString, QString>> &papeis, const QMap<int, QPair<double, double>> &carcacas)
{
    static const QRegularExpression inteira(QStringLiteral("(\\d{4}) (\\d{3}\\.\\d) (\\d{4}) (\\d{3}\\.\\d) = +(\\d+\\.\\d) .{4}   "));
    static const QRegularExpression retomada(QStringLiteral("^LINHA RETOMADA DA ESTACAO [A-Z0-9-]+ \\(PODE SER REPETIDA\\):$"));
    static const QRegularExpression meiaNoFim(QStringLiteral("(\\d{4}) (\\d{3}\\.\\d)$"));
    QMap<int, QStringList> vezes;
    Violacao partidas{QStringLiteral("linha do ticket partida, de outra carcaça ou com peso diferente do gravado (papel: linha)"), {}};
    QList<QPair<QString, QString>> linhasDe;
    QSet<int> retomadas; // the carcasses whose whole line comes first under the notice
    for (const auto &[nome, conteudo] : papeis) {
        QString t = conteudo;
        // The lot's totals come after its rows.
        if (const qsizetype i = t.indexOf(QStringLiteral("TOTALIZACAO DE LOTE")); i >= 0)
            t.truncate(t.lastIndexOf(QStringLiteral("\r\n-"), i));
        const QStringList linhas = t.split(QStringLiteral("\r\n"));
        for (qsizetype i = 0; i < linhas.size(); ++i) {
            linhasDe << qMakePair(nome, linhas[i]);
            if (i + 1 < linhas.size() && retomada.match(linhas[i]).hasMatch())
                if (const auto m = inteira.match(linhas[i + 1]); m.hasMatch() && m.capturedStart() == 0)
                    retomadas << m.captured(1).toInt();
        }
    }
    for (const auto &[nome, linhaLida] : linhasDe) {
        QString linha = linhaLida;
        auto it = inteira.globalMatch(linha);
        while (it.hasNext()) {
            const auto m = it.next();
            const int n = m.captured(1).toInt();
            const auto peso = carcacas.value(n, {-1, -1});
            if (m.captured(3).toInt() != n + 1 || qRound(m.captured(2).toDouble() * 10) != qRound(peso.first * 10) ||
                qRound(m.captured(4).toDouble() * 10) != qRound(peso.second * 10))
                partidas.linhas << nome + QStringLiteral(": ") + m.captured(0);
            vezes[n] << nome;
        }
        linha.remove(inteira);
        if (const auto m = meiaNoFim.match(linha); m.hasMatch() && retomadas.contains(m.captured(1).toInt()) &&
                                                      qRound(m.captured(2).toDouble() * 10) ==
                                                          qRound(carcacas.value(m.captured(1).toInt(), {-1, -1}).first * 10))
            linha.chop(m.capturedLength());
        // Headings and separators carry no carcass number and weight.
        static const QRegularExpression meia(QStringLiteral("\\d{4} \\d{3}\\.\\d"));
        if (linha.contains(meia))
            partidas.linhas << nome + QStringLiteral(": ") + linha;
    }
    QList<Violacao> v;
    if (!partidas.linhas.isEmpty())
        v << partidas;
    Violacao vezesErradas{QStringLiteral("carcaça no papel outra vez que uma (carcaça1: papéis)"), {}};
    for (auto it = carcacas.cbegin(); it != carcacas.cend(); ++it)
        if (vezes.value(it.key()).size() != 1)
            vezesErradas.linhas << QStringLiteral("%1: %2").arg(it.key()).arg(vezes.value(it.key()).join(QStringLiteral(", ")));
    for (auto it = vezes.cbegin(); it != vezes.cend(); ++it)
        if (!carcacas.contains(it.key()))
            vezesErradas.linhas << QStringLiteral("%1 (não gravada): %2").arg(it.key()).arg(it->join(QStringLiteral(", ")));
    if (!vezesErradas.linhas.isEmpty())
        v << vezesErradas;
    return v;
}

// Each badge read saved once over all classification stations (`gravacoes`: badge -> how many
// stations logged its save) and classified in the database (`classificados`).
inline QList<Violacao> invariantesCrachas(const QStringList &lidos, const QMap<QString, int> &gravacoes, const QSet<QString> &classificados)
{
    Violacao x{QStringLiteral("crachá lido não gravado uma vez (crachá: gravações nos registros das estações, classificado)"), {}};
    for (const QString &c : lidos)
        if (gravacoes.value(c) != 1 || !classificados.contains(c))
            x.linhas << QStringLiteral("%1: %2, %3").arg(c).arg(gravacoes.value(c)).arg(classificados.contains(c) ? QStringLiteral("sim") : QStringLiteral("não"));
    return x.linhas.isEmpty() ? QList<Violacao>{} : QList<Violacao>{x};
}

} // namespace turno
