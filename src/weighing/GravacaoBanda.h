#pragma once
// The weighing form's band saves, one at a time: the save under way and the work it leaves for
// after its commit (the focus, the grids, the chamber's warning, what waits on devices and the
// network), whether the last one was committed, and the carcass a failed save puts back.

#include <QString>

#include <functional>
#include <vector>

// One band save's work that waits for its commit.
struct GravacaoBanda {
    int banda = 1;
    std::vector<std::function<void()>> aposGravar;
    QString avisoCamara;
    bool gridsPendentes = false; // the grids are refreshed after aposGravar
};

class TGravacaoBanda {
public:
    // A save starts: false while one runs (a focus change inside a save must not start another).
    // encerrar() ends it, however it went.
    bool iniciar();
    void encerrar() { m_emGravacao = false; }

    // The transaction of `g` opens (its after-commit work gathered afresh) and closes.
    void abrirTransacao(GravacaoBanda &g);
    void fecharTransacao() { m_gravacao = nullptr; }
    bool transacaoAberta() const { return m_gravacao != nullptr; }

    // Committed: `g`'s work after the commit runs, each failure shown.
    void concluir(GravacaoBanda &g);
    bool ultimaGravacaoOk() const { return m_ultimaGravacaoOk; }

    // Work for after the commit of the open transaction; false (nothing kept) when none is open.
    bool adiar(std::function<void()> f);
    bool adiarAvisoCamara(const QString &aviso);
    // Inside a save or its after-commit work the grids are refreshed once, at its end; false
    // outside one.
    bool adiarGrids();

    // A failed save puts its carcass back: the row `f` appends keeps the id the carcass had.
    void restaurar(const std::function<void()> &f);
    bool restaurando() const { return m_restaurando; }

private:
    GravacaoBanda *m_gravacao = nullptr;   // the save whose transaction is open
    GravacaoBanda *m_concluindo = nullptr; // committed; its aposGravar runs
    bool m_emGravacao = false;
    bool m_ultimaGravacaoOk = false;
    bool m_restaurando = false;
};
