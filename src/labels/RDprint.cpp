/*
 * Collects texts placed by line and column on pages, then turns them into a plain text file or a
 * raw printer stream. Abrir starts the document, Imp, ImpF and Novapagina fill it, and Fechar
 * discards it, so saving or printing has to come before Fechar. Pagina lays a page out as a
 * character grid without styles, while Setup walks the same stored texts and adds the printer's
 * control sequences.
 */
#include "RDprint.h"

#include "platform/io/Printers.h"
#include "platform/io/WindowsNames.h"
#include "platform/rtl/Cp1252.h"
#include "platform/rtl/TextosQt.h"
#include "platform/ui/Dialogs.h"

#include <QFile>
#include <algorithm>
#include <stdexcept>

void TRDprint::Abrir()
{
    // Starts with one empty page, so ImpF has a last page to append to before any Novapagina.
    m_paginas = {{}};
    m_aberto = true;
}

void TRDprint::Imp(int linha, int coluna, const QString &texto) { ImpF(linha, coluna, texto, 0); }

void TRDprint::ImpF(int linha, int coluna, const QString &texto, TEstilosRD estilos)
{
    if (!m_aberto)
        throw std::runtime_error("O relatório de texto não está aberto.");
    // Lines and columns count from 1. Pagina indexes its list with linha - 1, so a line outside
    // the page must not get stored.
    if (linha < 1 || linha > TamanhoQteLinhas || coluna < 1)
        throw std::runtime_error(QStringLiteral("Posição fora da página do relatório: linha %1, coluna %2.")
                                     .arg(linha)
                                     .arg(coluna)
                                     .toStdString());
    m_paginas.last().append({linha, coluna, texto, estilos});
}

void TRDprint::Novapagina()
{
    if (!m_aberto)
        throw std::runtime_error("O relatório de texto não está aberto.");
    m_paginas.append(QList<Texto>());
}

QString TRDprint::Pagina(const QList<Texto> &textos) const
{
    QStringList linhas(TamanhoQteLinhas);
    for (const Texto &t : textos) {
        QString &l = linhas[t.linha - 1];
        const int inicio = t.coluna - 1;
        // Pads the line so that replace has characters to overwrite: "ABC" at column 5 of an empty
        // line pads it to 7 and fills positions 4 to 6. Where texts overlap, the later one wins.
        if (l.size() < inicio + t.texto.size())
            l = l.leftJustified(inicio + t.texto.size(), QLatin1Char(' '));
        l.replace(inicio, t.texto.size(), t.texto);
    }
    for (QString &l : linhas) {
        int n = l.size();
        while (n > 0 && l.at(n - 1) == QLatin1Char(' '))
            --n;
        l.truncate(n);
    }
    // Empty lines at the foot are dropped, so the pages of the text file differ in length and a
    // blank page is an empty string.
    while (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas.join(QStringLiteral("\r\n"));
}

QStringList TRDprint::Paginas() const
{
    QStringList p;
    for (const QList<Texto> &textos : m_paginas)
        p << Pagina(textos);
    return p;
}

bool TRDprint::gerarTXT(const QString &nomeArquivo)
{
    QString nome = nomeArquivo;
    if (nome.trimmed().isEmpty()) {
        nome = io::workingFolder() + QStringLiteral("romaneio.txt");
        if (!ui::Dialogs::inputQuery(QStringLiteral("Romaneio de Abate"), QStringLiteral("Salvar o romaneio no arquivo:"), nome) ||
            nome.trimmed().isEmpty())
            return false;
    }
    QFile f(io::localPath(nome.trimmed()));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar o romaneio em \"%1\": %2").arg(nome, rtl::textoErroQt(f.errorString())).toStdString());
    const QByteArray bytes = rtl::toCp1252(Paginas().join(QStringLiteral("\r\n\x0c")) + QStringLiteral("\r\n"));
    // The flush belongs to the check, because a buffered write can report success before the disk
    // refuses the data.
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar o romaneio em \"%1\": %2").arg(nome, rtl::textoErroQt(f.errorString())).toStdString());
    return true;
}

void TRDprint::Setup()
{
    const QString esc = QStringLiteral("\x1b");
    // Reset, line spacing, pitch, page length in lines.
    QString x = esc + QStringLiteral("@") + esc + (TamanhoQteLPP == TEspacoLinhasRD::Seis ? QStringLiteral("2") : QStringLiteral("0"));
    x += FonteTamanhoPadrao == TPassoRD::S12cpp ? esc + QStringLiteral("M")
         : FonteTamanhoPadrao == TPassoRD::S17cpp ? QStringLiteral("\x0f")
                                                   : esc + QStringLiteral("P");
    // The page length travels as one character whose code is the number of lines, 66 being 'B'.
    x += esc + QStringLiteral("C") + QChar(TamanhoQteLinhas);
    for (int p = 0; p < m_paginas.size(); ++p) {
        QList<Texto> textos = m_paginas.at(p);
        // The stream is built forwards only, so the texts go in reading order whatever the order
        // of the calls; texts at the same position keep their call order.
        std::stable_sort(textos.begin(), textos.end(), [](const Texto &a, const Texto &b) {
            return a.linha != b.linha ? a.linha < b.linha : a.coluna < b.coluna;
        });
        int linha = 1, coluna = 1;
        for (const Texto &t : textos) {
            for (; linha < t.linha; ++linha, coluna = 1)
                x += QStringLiteral("\r\n");
            // Blanks cover the gap from the print position. A text that starts left of it gets
            // none and follows directly.
            if (t.coluna > coluna) {
                x += QString(t.coluna - coluna, QLatin1Char(' '));
                coluna = t.coluna;
            }
            const bool negrito = t.estilos & int(TEstiloRD::negrito), expandido = t.estilos & int(TEstiloRD::expandido);
            // Styles are switched on and off around each text, so the blanks between texts print
            // in normal width.
            x += (negrito ? esc + QStringLiteral("E") : QString()) + (expandido ? esc + QStringLiteral("W1") : QString()) + t.texto +
                 (expandido ? esc + QStringLiteral("W0") : QString()) + (negrito ? esc + QStringLiteral("F") : QString());
            // A double-width character takes two columns: "ABC" expanded at column 2 leaves the
            // position at 8, so a text at column 25 gets 17 blanks.
            coluna += t.texto.size() * (expandido ? 2 : 1);
        }
        x += QStringLiteral("\x0c");
    }
    io::sendToPort(Porta, rtl::toCp1252(x));
}

void TRDprint::Fechar()
{
    m_paginas.clear();
    m_aberto = false;
}
