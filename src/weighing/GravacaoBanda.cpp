/*
 * Tracks the band save under way and queues the work that must wait for its commit. The queue
 * lives in the caller's GravacaoBanda, held here by pointer, so that object must outlive both the
 * open transaction and concluir().
 */
#include "GravacaoBanda.h"

#include "platform/ui/Guard.h"

bool TGravacaoBanda::iniciar()
{
    if (m_emGravacao)
        return false;
    m_emGravacao = true;
    m_ultimaGravacaoOk = false;
    return true;
}

void TGravacaoBanda::abrirTransacao(GravacaoBanda &g)
{
    g.aposGravar.clear();
    g.avisoCamara.clear();
    g.gridsPendentes = false;
    m_gravacao = &g;
}

void TGravacaoBanda::concluir(GravacaoBanda &g)
{
    m_ultimaGravacaoOk = true;
    m_concluindo = &g;
    // The transaction must be closed before this loop: adiar() would otherwise push into the
    // vector being walked.
    for (const auto &f : g.aposGravar)
        ui::guard(f);
    m_concluindo = nullptr;
}

bool TGravacaoBanda::adiar(std::function<void()> f)
{
    if (!m_gravacao)
        return false;
    m_gravacao->aposGravar.push_back(std::move(f));
    return true;
}

bool TGravacaoBanda::adiarAvisoCamara(const QString &aviso)
{
    if (!m_gravacao)
        return false;
    m_gravacao->avisoCamara = aviso;
    return true;
}

bool TGravacaoBanda::adiarGrids()
{
    GravacaoBanda *g = m_gravacao ? m_gravacao : m_concluindo;
    if (!g)
        return false;
    g->gridsPendentes = true;
    return true;
}

void TGravacaoBanda::restaurar(const std::function<void()> &f)
{
    m_restaurando = true;
    struct Fim {
        bool &r;
        ~Fim() { r = false; }
    } fim{m_restaurando};
    f();
}
