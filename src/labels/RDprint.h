// The text-report component the slaughter-lot romaneio draws on: a document of pages of a fixed
// grid of lines and columns, texts placed at a line and a column with a style, saved as a
// text file or sent raw to a character printer.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

enum class TEstiloRD { negrito = 1, expandido = 2 };
using TEstilosRD = int; // TEstiloRD bits

enum class TEspacoLinhasRD { Seis, Oito };
enum class TPassoRD { S10cpp, S12cpp, S17cpp };

class TRDprint {
public:
    int TamanhoQteLinhas = 66;
    int TamanhoQteColunas = 80;
    bool UsaGerenciadorImpr = true;
    TEspacoLinhasRD TamanhoQteLPP = TEspacoLinhasRD::Seis;
    TPassoRD FonteTamanhoPadrao = TPassoRD::S10cpp;
    // The port Setup prints to (the Windows default printer).
    QString Porta = QStringLiteral("PRN");

    void Abrir();
    void Imp(int linha, int coluna, const QString &texto);
    void ImpF(int linha, int coluna, const QString &texto, TEstilosRD estilos);
    void Novapagina();
    // Prints the document raw on `Porta`, with the page settings as ESC/P sequences.
    void Setup();
    // Saves the document as plain text (Windows-1252, lines ended by CR LF, pages separated by
    // a form feed). An empty name asks the operator for one; false when the operator cancels.
    bool gerarTXT(const QString &nomeArquivo);
    void Fechar();

    // The document as text, one string per page (lines without trailing blanks).
    QStringList Paginas() const;

private:
    struct Texto {
        int linha, coluna;
        QString texto;
        TEstilosRD estilos;
    };
    QList<QList<Texto>> m_paginas;
    bool m_aberto = false;
    QString Pagina(const QList<Texto> &textos) const;
};
