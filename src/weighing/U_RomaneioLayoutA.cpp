/*
 * Prints the slaughter report of a lot in two passes. PintarRomaneioLayoutA first places carcass
 * rows, lot totals and per-species tables as millimetre boxes in a Relatorio, which opens a new
 * page when its y cursor runs out of room. Then it starts a QPainter and draws header, footer,
 * logo and stored boxes page by page; by that time the page count for the footer is known.
 * ConfiguraImpressoraGrafica prepares the QPrinter and has to run before painting, since the
 * layout relies on the A4 size and margins it sets. Both report printer failures as
 * std::runtime_error.
 */
#include "U_RomaneioLayoutA.h"

#include "platform/db/DataSet.h"
#include "platform/io/WindowsNames.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/TextosQt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// Page geometry in millimetres (A4, 6.35 mm margins).
const double kLargura = 210.0 - 2 * 6.35;
// The printable area comes to 197.3 by 284.3 mm. Both figures must agree with the page size and
// margins set in ConfiguraImpressoraGrafica, or boxes near the right and bottom edges fall outside
// it.
const double kAltura = 297.0 - 2 * 6.35;
const double kCabecalho = 42.0; // header band: title, lot, column titles
const double kRodape = 10.0;
const double kLinha = 4.6;
const double kColuna = kLargura / 2;

enum class Fonte { Normal, Negrito, Titulo, Subtitulo };

// One box waiting to be painted. Items are built by position in braces, so the order of the fields
// matters to Texto, Regua and the header code.
struct Item {
    QRectF r; // mm, relative to the printable area
    QString texto;
    int alinha = Qt::AlignLeft | Qt::AlignVCenter;
    Fonte fonte = Fonte::Normal;
    bool linha = false; // a rule along the top of r
};

QString Peso(double v) { return rtl::FormatFloat(QStringLiteral("##,###,##0.00"), v); }
QString Valor(double v) { return rtl::FormatFloat(QStringLiteral("#,0.00;-#,0.00"), v); }
// Head counts are padded to five digits: 37 prints as 00037.
QString Qtde(double v) { return rtl::FormatFloat(QStringLiteral("00000"), v); }

// The columns of a carcass row (mm from the column's left edge), wide enough for the bold
// titles and for weights up to 99,999.99; the titles stand over the same boxes.
struct CampoDetalhe {
    double x, w;
    int alinha;
};
// The last box ends at 93 + 5 = 98 mm, just inside the 98.65 mm of kColuna. Widening one box means
// moving those after it and keeping that sum, or the left half runs into the right one.
const CampoDetalhe kEspecie{0, 21, Qt::AlignLeft}, kBanda1{22, 12, Qt::AlignRight}, kPeso1{34, 14, Qt::AlignRight},
    kBanda2{49, 12, Qt::AlignRight}, kPeso2{61, 14, Qt::AlignRight}, kIgual{75, 3, Qt::AlignCenter},
    kTotal{78, 14, Qt::AlignRight}, kSigla{93, 5, Qt::AlignLeft};

class Relatorio {
public:
    // Both vectors start with one entry for the first page, and NovaPagina extends them together,
    // so the same index stands for the same page in each.
    std::vector<std::vector<Item>> paginas{{}};
    std::vector<bool> comCarcacas{false}; // the page holds carcass rows (and so their titles)
    double y = kCabecalho; // body cursor on the current page

    double Limite() const { return kAltura - kRodape; }
    void NovaPagina()
    {
        paginas.emplace_back();
        comCarcacas.push_back(false);
        y = kCabecalho;
    }
    // Breaks the page when h does not fit above the footer, but does not move y. Call it before
    // placing a block, with the height of whatever must stay together; a later smaller request
    // inside that block then finds its room.
    void Precisa(double h)
    {
        if (y + h > Limite())
            NovaPagina();
    }
    // Places a box at the cursor and leaves y alone, so several calls fill one line; the caller
    // adds the line height afterwards.
    void Texto(double x, double w, const QString &t, int alinha = Qt::AlignLeft, Fonte f = Fonte::Normal, double h = kLinha)
    {
        paginas.back().push_back({QRectF(x, y, w, h), t, alinha | Qt::AlignVCenter, f, false});
    }
    void Campo(double coluna, const CampoDetalhe &c, const QString &t, Fonte f = Fonte::Normal)
    {
        Texto(coluna + c.x, c.w, t, c.alinha, f);
    }
    void Regua(double x, double w) { paginas.back().push_back({QRectF(x, y, w, 0.5), QString(), 0, Fonte::Normal, true}); }
};

// Why the printer did not start, named as the labels name theirs (the target and the system's
// reason): QPrinter keeps its reason to itself, so a PDF file is opened again the way it would
// be, without emptying it; what this makes is removed.
QString causaSemInicio(const QPrinter &impressora)
{
    if (impressora.outputFormat() != QPrinter::PdfFormat)
        return QStringLiteral("impressora \"%1\" não aceitou o trabalho").arg(impressora.printerName());
    const QString arquivo = impressora.outputFileName();
    // Noted before the open below, because opening for append creates an absent file and the
    // answer would then be yes in both cases.
    const bool existia = QFileInfo::exists(arquivo);
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return QStringLiteral("%1: %2").arg(arquivo, rtl::textoErroQt(f.errorString()));
    f.close();
    if (!existia)
        f.remove();
    return QStringLiteral("%1: o arquivo não pôde ser aberto para gravação").arg(arquivo);
}

} // namespace

// Returns the number of pages and throws when the print job cannot start or finish. The rows of
// `principal` are read once, from first to eof, and its cursor is left at the end.
int PintarRomaneioLayoutA(QPrinter &impressora, db::DataSet &principal, const TDadosRomaneioLayoutA &d)
{
    Relatorio rel;
    // Detail: two columns, down the first column, then the second.
    const int porColuna = int((rel.Limite() - kCabecalho) / kLinha);
    // porColuna is 232.3 / 4.6 cut to a whole number, 50 rows, so a page takes 100 carcasses.
    int linha = 0, coluna = 0;
    double somaPeso1 = 0, somaPeso2 = 0, somaTotal = 0;
    int quantidade = 0;
    for (principal.first(); !principal.eof(); principal.next()) {
        // The wrap is tested before a row is placed, not after. With exactly 100 carcasses no
        // third column is opened, and so no empty page follows.
        if (linha == porColuna) {
            linha = 0;
            if (++coluna == 2) {
                coluna = 0;
                rel.NovaPagina();
            }
        }
        const TCarcacaTicket c = TCarcacaTicket::De(principal);
        const QString sigla = TTicketPesagem::Sigla(c.idTipificacao);
        const double x = coluna * kColuna;
        // The height is computed from the row number instead of being added up, which puts row n
        // of both columns on the same line.
        rel.y = kCabecalho + linha * kLinha;
        // Set on the page the row went to; the painting pass prints the column titles just on
        // pages marked here.
        rel.comCarcacas.back() = true;
        rel.Campo(x, kEspecie, c.especie);
        rel.Campo(x, kBanda1, rtl::FormatFloat(QStringLiteral("0000"), c.numero1));
        rel.Campo(x, kPeso1, Peso(c.peso1));
        // A carcass with Unica() leaves the second number and weight blank instead of printing
        // zeros.
        rel.Campo(x, kBanda2, c.Unica() ? QString() : rtl::FormatFloat(QStringLiteral("0000"), c.numero2));
        rel.Campo(x, kPeso2, c.Unica() ? QString() : Peso(c.peso2));
        rel.Campo(x, kIgual, QStringLiteral("="));
        rel.Campo(x, kTotal, Peso(c.total));
        rel.Campo(x, kSigla, sigla.isEmpty() ? QStringLiteral("  ") : sigla.left(2));
        somaPeso1 += c.peso1;
        somaPeso2 += c.peso2;
        somaTotal += c.total;
        ++quantidade;
        ++linha;
    }
    // Continues below the longer column. With 30 rows that is 42 + 30 * 4.6 + 2 = 182 mm; once the
    // second column is in use, the first is full and its 50 rows decide, giving 274 mm. Without
    // rows it is 44 mm.
    rel.y = kCabecalho + (coluna == 0 ? linha : porColuna) * kLinha + 2;

    // Summary band.
    rel.Precisa(3 * kLinha);
    // The 13.8 mm just reserved cover the whole band: 1 mm after the rule, 6 for the heading, 4.6
    // for the figures and a 2 mm gap, 13.6 in all.
    rel.Regua(0, kLargura);
    rel.y += 1;
    rel.Texto(0, 60, QStringLiteral("Totalização de Lote"), Qt::AlignLeft, Fonte::Subtitulo, 6);
    rel.y += 6;
    rel.Texto(0, 18, QStringLiteral("Banda 1"), Qt::AlignLeft, Fonte::Negrito);
    rel.Texto(18, 25, Peso(somaPeso1), Qt::AlignRight);
    rel.Texto(48, 18, QStringLiteral(" Banda 2"), Qt::AlignLeft, Fonte::Negrito);
    rel.Texto(66, 25, Peso(somaPeso2), Qt::AlignRight);
    rel.Texto(96, 18, QStringLiteral("P.Total"), Qt::AlignLeft, Fonte::Negrito);
    rel.Texto(114, 25, Peso(somaTotal), Qt::AlignRight);
    rel.Texto(144, 22, QStringLiteral("Quantidade"), Qt::AlignLeft, Fonte::Negrito);
    rel.Texto(166, 20, QString::number(quantidade), Qt::AlignRight);
    rel.y += kLinha + 2;

    // One line of totals, used under each species and again in the lot summary. It checks the room
    // for itself and moves the cursor on.
    auto totais = [&](const TTotaisLote &t) {
        rel.Precisa(kLinha);
        rel.Texto(4, 40, QStringLiteral("Quantidade de Animais"));
        rel.Texto(44, 16, Qtde(t.cabecas), Qt::AlignRight);
        rel.Texto(66, 12, QStringLiteral("Total"));
        rel.Texto(78, 28, Valor(t.total), Qt::AlignRight);
        rel.Texto(107, 8, QStringLiteral("Kg"));
        rel.Texto(120, 12, QStringLiteral("Média"));
        rel.Texto(132, 24, Valor(t.media), Qt::AlignRight);
        rel.Texto(157, 8, QStringLiteral("Kg"));
        rel.y += kLinha;
    };
    // By species: its totals, then its weight classes, typifications and qualities.
    const QList<TLinhaTotal> especies =
        TotalPor(TTabelaTotal::Especie, d.cab.idLote, 0, d.primeira_cabeca, d.ultima_cabeca);
    for (const TLinhaTotal &esp : especies) {
        // Holds the species name and its totals line together: 1 + 4.6 + 4.6 = 10.2 mm of the 13.8
        // asked for.
        rel.Precisa(3 * kLinha);
        rel.y += 1;
        rel.Texto(0, 100, esp.descricao, Qt::AlignLeft, Fonte::Negrito);
        rel.y += kLinha;
        totais(TTotaisLote::Ler(d.cab.idLote, esp.id, d.primeira_cabeca, d.ultima_cabeca));
        // Describes one of the three tables of a species; `media` decides whether the average
        // column gets a title and values.
        struct Tabela {
            TTabelaTotal qual;
            QString titulo;
            bool media;
        };
        for (const Tabela &t : {Tabela{TTabelaTotal::Classificacao, QStringLiteral("Classificação"), true},
                                Tabela{TTabelaTotal::Tipificacao, QStringLiteral("Tipificação"), false},
                                Tabela{TTabelaTotal::Qualidade, QStringLiteral("Qualidade"), false}}) {
            const QList<TLinhaTotal> linhas = TotalPor(t.qual, d.cab.idLote, esp.id, d.primeira_cabeca, d.ultima_cabeca);
            // Two lines are asked for so that the table titles do not stand alone at the foot of a
            // page. A table without rows still prints its titles.
            rel.Precisa(2 * kLinha);
            rel.Texto(4, 60, t.titulo, Qt::AlignLeft, Fonte::Negrito);
            rel.Texto(66, 22, QStringLiteral("Quantidade"), Qt::AlignRight, Fonte::Negrito);
            rel.Texto(90, 28, QStringLiteral("Peso"), Qt::AlignRight, Fonte::Negrito);
            if (t.media)
                rel.Texto(120, 28, QStringLiteral("Média"), Qt::AlignRight, Fonte::Negrito);
            rel.y += kLinha;
            for (const TLinhaTotal &l : linhas) {
                rel.Precisa(kLinha);
                rel.Texto(4, 60, l.descricao);
                // The quantity is not held as an integer, so it is rounded to a whole number
                // before printing.
                rel.Texto(66, 22, QString::number(qRound64(l.quantidade)), Qt::AlignRight);
                rel.Texto(90, 28, Valor(l.peso), Qt::AlignRight);
                if (t.media)
                    rel.Texto(120, 28, Valor(l.media), Qt::AlignRight);
                rel.y += kLinha;
            }
        }
    }
    // The lot summary.
    rel.Precisa(3 * kLinha);
    // Gap, heading and totals line take 2 + 6 + 4.6 = 12.6 mm, within the space reserved above.
    rel.y += 2;
    rel.Texto(0, 60, QStringLiteral("RESUMO"), Qt::AlignLeft, Fonte::Subtitulo, 6);
    rel.y += 6;
    totais(TTotaisLote::Ler(d.cab.idLote, 0, d.primeira_cabeca, d.ultima_cabeca));

    // Paint: header and footer on every page, then the page's items.
    QPainter p;
    // A successful begin also opens the first page. The cause is looked up after the failure,
    // because that check may itself open the PDF file.
    if (!p.begin(&impressora))
        throw std::runtime_error(
            QStringLiteral("Não foi possível iniciar a impressão do romaneio: %1.").arg(causaSemInicio(impressora)).toStdString());
    // Device units per millimetre: at 1200 dots per inch about 47.2. Boxes are scaled by it one at
    // a time, while font sizes stay in points.
    const double mm = impressora.resolution() / 25.4;
    auto fonte = [&](Fonte f) {
        QFont ft(QStringLiteral("DejaVu Sans"));
        ft.setPointSizeF(f == Fonte::Titulo ? 14 : f == Fonte::Subtitulo ? 10 : 7);
        ft.setBold(f != Fonte::Normal);
        return ft;
    };
    // A text wider than its box (a long name or city) is printed smaller, never cut nor
    // running into its neighbour.
    auto desenha = [&](const Item &it) {
        const QRectF r(it.r.x() * mm, it.r.y() * mm, it.r.width() * mm, it.r.height() * mm);
        if (it.linha) {
            p.drawLine(r.topLeft(), r.topRight());
            return;
        }
        QFont ft = fonte(it.fonte);
        // Measured with the printer's own metrics, since screen metrics would give another width.
        // A 7 point text 20% wider than its box becomes 7 / 1.2 * 0.97, about 5.7 points; the 0.97
        // leaves a little slack for widths that do not scale exactly with the size.
        const qreal largura = QFontMetricsF(ft, &impressora).horizontalAdvance(it.texto);
        if (largura > r.width())
            ft.setPointSizeF(ft.pointSizeF() * r.width() / largura * 0.97);
        p.setFont(ft);
        p.drawText(r, it.alinha | Qt::TextSingleLine | Qt::TextDontClip, it.texto);
    };
    const int total = int(rel.paginas.size());
    for (int n = 0; n < total; ++n) {
        // begin has already opened page one, so a page is requested just before the second and
        // later ones.
        if (n > 0)
            impressora.newPage();
        p.save();
        std::vector<Item> fixos;
        // Counterpart of Relatorio::Texto for the header and footer: y is given outright, as these
        // boxes stand at the same place on each page.
        auto add = [&](double x, double y, double w, double h, const QString &t, Fonte f = Fonte::Normal,
                       int a = Qt::AlignLeft) { fixos.push_back({QRectF(x, y, w, h), t, a | Qt::AlignVCenter, f, false}); };
        add(0, 0, 120, 8, QStringLiteral("Romaneio de Abate"), Fonte::Titulo);
        const auto &c = d.cab;
        const double l0 = 10;
        add(0, l0, 22, kLinha, QStringLiteral("Pecuarista:"), Fonte::Negrito);
        add(22, l0, 90, kLinha, c.pecuarista);
        add(115, l0, 14, kLinha, QStringLiteral("Lote:"), Fonte::Negrito);
        add(129, l0, 30, kLinha, c.numeroLote);
        add(0, l0 + kLinha, 22, kLinha, QStringLiteral("Propriedade:"), Fonte::Negrito);
        add(22, l0 + kLinha, 46, kLinha, c.propriedade);
        add(69, l0 + kLinha, 44, kLinha, c.cidade);
        add(115, l0 + kLinha, 14, kLinha, QStringLiteral("UF:"), Fonte::Negrito);
        add(129, l0 + kLinha, 20, kLinha, c.uf);
        add(0, l0 + 2 * kLinha, 22, kLinha, QStringLiteral("Quantidade:"), Fonte::Negrito);
        add(22, l0 + 2 * kLinha, 30, kLinha, c.cabecas);
        add(55, l0 + 2 * kLinha, 12, kLinha, QStringLiteral("Data:"), Fonte::Negrito);
        // A start date of 0 is taken as not set and printed blank; formatted, it would come out as
        // 30/12/1899.
        add(67, l0 + 2 * kLinha, 30, kLinha,
            c.dataInicio == 0 ? QString() : rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy"), c.dataInicio));
        add(115, l0 + 2 * kLinha, 14, kLinha, QStringLiteral("Hora:"), Fonte::Negrito);
        // Minutes are written nn in these format strings; mm stands for the month.
        add(129, l0 + 2 * kLinha, 20, kLinha, c.dataInicio == 0 ? QString() : rtl::FormatDateTime(QStringLiteral("hh:nn"), c.dataInicio));
        add(0, l0 + 3 * kLinha, 22, kLinha, QStringLiteral("Genero:"), Fonte::Negrito);
        add(22, l0 + 3 * kLinha, 60, kLinha, c.especie);
        add(82, l0 + 3 * kLinha, 16, kLinha, QStringLiteral("Destino:"), Fonte::Negrito);
        add(98, l0 + 3 * kLinha, 60, kLinha, c.destino);
        add(0, l0 + 4 * kLinha, 22, kLinha, QStringLiteral("Observacóes:"), Fonte::Negrito);
        add(22, l0 + 4 * kLinha, 150, kLinha, c.observacoes);
        // The titles sit at 36.4 mm, between the last header line, which ends at 33 mm, and the
        // first row at 42 mm. Pages with nothing but totals go without them.
        for (int col = 0; rel.comCarcacas[size_t(n)] && col < 2; ++col) {
            const double x = col * kColuna, yt = kCabecalho - kLinha - 1;
            auto titulo = [&](const CampoDetalhe &c, const QString &t) {
                add(x + c.x, yt, c.w, kLinha, t, Fonte::Negrito, c.alinha);
            };
            titulo(kEspecie, QStringLiteral("Espécie"));
            titulo(kBanda1, QStringLiteral("Banda 1"));
            titulo(kPeso1, QStringLiteral("Peso"));
            titulo(kBanda2, QStringLiteral("Banda 2"));
            titulo(kPeso2, QStringLiteral("Peso"));
            titulo(kTotal, QStringLiteral("Total"));
        }
        // The footer starts 2 mm below the limit of the body, at 276.3 mm, so its rule stays clear
        // of the last line.
        const double yr = kAltura - kRodape + 2;
        fixos.push_back({QRectF(0, yr, kLargura, 0.5), QString(), 0, Fonte::Normal, true});
        add(0, yr + 1, 60, kLinha, QStringLiteral("Talvoren - Sistemas Corporativos"));
        add(62, yr + 1, 35, kLinha, d.usuario);
        add(98, yr + 1, 14, kLinha, QStringLiteral("Emissão:"));
        add(112, yr + 1, 20, kLinha, rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy"), d.emissao));
        add(133, yr + 1, 12, kLinha, rtl::FormatDateTime(QStringLiteral("hh:nn"), d.emissao));
        add(150, yr + 1, kLargura - 150, kLinha, QStringLiteral("Página %1 de %2").arg(n + 1).arg(total), Fonte::Normal,
            Qt::AlignRight);
        for (const Item &it : fixos)
            desenha(it);
        if (!d.logo.isNull()) {
            // The logo is scaled to fit 47.3 by 9 mm with its proportions kept, then set against
            // the right margin: a logo twice as wide as high prints at 18 by 9 mm.
            const QRectF alvo(150 * mm, 0, (kLargura - 150) * mm, 9 * mm);
            const QSizeF s = QSizeF(d.logo.size()).scaled(alvo.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(alvo.right() - s.width(), alvo.top(), s.width(), s.height()), d.logo);
        }
        for (const Item &it : rel.paginas[size_t(n)])
            desenha(it);
        p.restore();
    }
    // Some output errors show up only when the job is closed, so the result of end is checked
    // before the page count is returned.
    if (!p.end())
        throw std::runtime_error("A impressão do romaneio não foi concluída.");
    return total;
}

void ConfiguraImpressoraGrafica(QPrinter &impressora)
{
    const io::PrinterTarget alvo = io::printerTarget(QStringLiteral("PRN"));
    impressora.setPageSize(QPageSize(QPageSize::A4));
    impressora.setPageMargins(QMarginsF(6.35, 6.35, 6.35, 6.35), QPageLayout::Millimeter);
    // Puts the painter's origin at the corner of the margins instead of the paper edge, which is
    // where the layout counts its millimetres from.
    impressora.setFullPage(false);
    impressora.setDocName(QStringLiteral("Romaneio de Abate"));
    switch (alvo.kind) {
    case io::PrinterTarget::File:
        // The folder is created first, as writing the PDF does not create it.
        QDir().mkpath(QFileInfo(alvo.target).absolutePath());
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(alvo.target);
        break;
    case io::PrinterTarget::Cups:
        impressora.setOutputFormat(QPrinter::NativeFormat);
        // An empty target leaves the printer that the QPrinter already has.
        if (!alvo.target.isEmpty())
            impressora.setPrinterName(alvo.target);
        if (!impressora.isValid())
            throw std::runtime_error(
                QStringLiteral("Impressora \"%1\" não encontrada para o romaneio.").arg(alvo.target).toStdString());
        break;
    case io::PrinterTarget::Device:
        throw std::runtime_error(QStringLiteral("A porta %1 não imprime relatórios gráficos: indique uma impressora ou um arquivo PDF.")
                                     .arg(alvo.target)
                                     .toStdString());
    }
}
