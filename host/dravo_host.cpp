// Stand-in of the host ERP program: opens the plant database, writes the session-parameter
// rows, loads a station library with dlopen, calls its exports in the required order and
// unloads it.

#include "platform/oracle/Oracle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSocketNotifier>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <dlfcn.h>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

const char *const kConexao = "dravo-host";

int falha(const QString &texto, int codigo = 2)
{
    std::fprintf(stderr, "dravo-host: %s\n", qPrintable(texto));
    return codigo;
}

QSqlDatabase abreBanco(const QString &arquivo, bool criar)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QString::fromLatin1(kConexao));
    db.setDatabaseName(arquivo);
    // The busy wait is the stand-in's, set by setupConnection.
    if (!criar)
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READWRITE"));
    if (!db.open())
        throw oracle::OracleError(QStringLiteral("não foi possível abrir o banco de dados %1: %2")
                                      .arg(arquivo, db.lastError().text()).toStdString());
    oracle::setupConnection(db);
    return db;
}

void gravaSessao(const QSqlDatabase &db, const QList<QPair<QString, QString>> &linhas)
{
    int ordem = 0;
    for (const auto &l : linhas) {
        QVariantMap binds{{QStringLiteral("NAME"), l.first},
                          {QStringLiteral("N_VALUE"), ++ordem},
                          {QStringLiteral("C_VALUE"), l.second}};
        oracle::execute(db, QStringLiteral("insert into dravo.dravo_session (name, n_value, c_value) "
                                           "values (:name, :n_value, :c_value)"),
                        binds);
    }
}

// The demo's outside services at 127.0.0.1:porta (ECOTRACE), porta+1 (Redsoft) and porta+2
// (Talvoren), in the services' rows and in the ECOTRACE resources' own addresses.
void moveServicos(const QSqlDatabase &db, int porta)
{
    const QList<std::pair<int, int>> servicos{{8081, porta}, {8082, porta + 1}, {8083, porta + 2}};
    for (const auto &[de, para] : servicos) {
        QVariantMap b{{QStringLiteral("DE"), QStringLiteral("//127.0.0.1:%1").arg(de)},
                      {QStringLiteral("PARA"), QStringLiteral("//127.0.0.1:%1").arg(para)}};
        oracle::execute(db, QStringLiteral("UPDATE DRAVO_MAT.INTEGRACAO_API SET URL = REPLACE(URL, :de, :para)"), b);
        oracle::execute(db,
                        QStringLiteral("UPDATE DRAVO_MAT.INTEGRACAO_RECURSO "
                                       "SET STORED_PROCEDURE = REPLACE(STORED_PROCEDURE, :de, :para)"),
                        b);
    }
    if (oracle::inTransaction(db))
        oracle::commit(db);
}

// Qt's own texts (standard buttons, --help, a line edit's menu) in the operators' Portuguese.
void traducaoQt(QCoreApplication *app)
{
    auto *t = new QTranslator(app);
    if (t->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app->installTranslator(t);
    else
        delete t;
}

// The modal window that keeps `c` out of an operator's reach (the control is neither in it nor
// in a window it opened), null when none does: while a box is open only the box takes clicks
// and keys.
QWidget *caixaNaFrente(const QWidget *c)
{
    QWidget *m = QApplication::activeModalWidget();
    if (!m || !c)
        return nullptr;
    for (const QWidget *w = c->window(); w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (w == m)
            return nullptr;
    return m;
}

// A box named as the operator sees it: its caption, else its text.
QString legenda(const QWidget *caixa)
{
    QString t = caixa->windowTitle();
    if (t.isEmpty())
        if (auto *m = qobject_cast<const QMessageBox *>(caixa))
            t = m->text();
    if (t.isEmpty())
        t = caixa->objectName();
    return t;
}

// The answer to a command aimed behind an open box.
void recusa(const QString &comando, const QWidget *caixa)
{
    std::fprintf(stderr, "dravo-host: recusado: %s: a janela \"%s\" está aberta na frente; responda a ela antes\n",
                 qPrintable(comando), qPrintable(legenda(caixa)));
    std::fflush(stderr);
}

// The first visible, enabled control called `nome` of the window in front (a modal one first).
QWidget *controleVisivel(const QString &nome)
{
    QList<QWidget *> janelas;
    if (QWidget *m = QApplication::activeModalWidget())
        janelas << m;
    janelas << QApplication::topLevelWidgets();
    for (QWidget *w : janelas) {
        if (!w->isVisible())
            continue;
        for (QWidget *c : w->findChildren<QWidget *>(nome))
            if (c->isVisible() && c->isEnabled())
                return c;
    }
    return nullptr;
}

// Clicks the control `nome` as an operator would: a button is pressed, any other control (a
// weight field) takes the focus. End-to-end tests and the demo drive a station this way. As
// an operator waits for a window to open before clicking into it, a control that is not there
// yet (a busy machine is still opening its window) is looked for again every 100 ms for up to
// 60 s. `depois` runs once the control is found, before the click (which may open a modal
// window and only return when it closes), or once it is given up.
void aguarda(const std::function<QWidget *()> &acha, const std::function<void(QWidget *)> &faz, int tentativas = 600)
{
    QWidget *c = acha();
    if (!c && tentativas > 0) {
        QTimer::singleShot(100, qApp, [acha, faz, tentativas] { aguarda(acha, faz, tentativas - 1); });
        return;
    }
    faz(c);
}

// The windows on screen now (a click that opens one is told apart by it).
QList<QPointer<QWidget>> janelasVisiveis()
{
    QList<QPointer<QWidget>> l;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            l << w;
    return l;
}

// A window shown since `antes` was taken; `exposta`: only once it is on screen (painted).
QWidget *janelaNova(const QList<QPointer<QWidget>> &antes, bool exposta)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !antes.contains(w) &&
            (!exposta || (w->windowHandle() && w->windowHandle()->isExposed())))
            return w;
    return nullptr;
}

// `depois` runs once the click is done: the window it opened is on screen (a modal one keeps
// the click from returning until it closes), or the click returned without opening one.
void clica(const QString &nome, const std::function<void()> &depois = {})
{
    aguarda([nome] { return controleVisivel(nome); },
            [nome, depois](QWidget *c) {
                auto feito = std::make_shared<bool>(false);
                auto termina = [feito, depois] {
                    if (*feito)
                        return;
                    *feito = true;
                    if (depois)
                        depois();
                };
                if (!c) {
                    std::fprintf(stderr, "dravo-host: controle não encontrado: %s\n", qPrintable(nome));
                    termina();
                    return;
                }
                if (const QWidget *caixa = caixaNaFrente(c)) {
                    recusa(QStringLiteral("click ") + nome, caixa);
                    termina();
                    return;
                }
                auto *b = qobject_cast<QAbstractButton *>(c);
                if (!b) {
                    c->window()->activateWindow();
                    c->setFocus(Qt::MouseFocusReason);
                    termina();
                    return;
                }
                const QList<QPointer<QWidget>> antes = janelasVisiveis();
                auto voltou = std::make_shared<bool>(false);
                auto *vigia = new QTimer(qApp);
                QObject::connect(vigia, &QTimer::timeout, qApp, [vigia, antes, termina, voltou] {
                    // Back from the click, a window it opened without a modal loop is waited
                    // for until it is on screen (or gone).
                    if (janelaNova(antes, true) || (*voltou && !janelaNova(antes, false))) {
                        vigia->stop();
                        vigia->deleteLater();
                        termina();
                    }
                });
                vigia->start(50);
                b->click();
                *voltou = true;
            });
}

// The button an operator's answer names (yes, no, ok, cancel); null: not an answer.
std::optional<QMessageBox::StandardButton> resposta(const QString &texto)
{
    static const QMap<QString, QMessageBox::StandardButton> botoes{{QStringLiteral("yes"), QMessageBox::Yes},
                                                                   {QStringLiteral("no"), QMessageBox::No},
                                                                   {QStringLiteral("ok"), QMessageBox::Ok},
                                                                   {QStringLiteral("cancel"), QMessageBox::Cancel}};
    const auto it = botoes.find(texto.toLower());
    return it == botoes.end() ? std::nullopt : std::optional(*it);
}

// A button's words without accelerator and function-key prefix ("<F5> &OK" -> "ok").
QString palavrasDoBotao(const QAbstractButton *b)
{
    QString t = b->text();
    t.remove(QLatin1Char('&'));
    static const QRegularExpression tecla(QStringLiteral("^<[^>]*>\\s*"));
    t.remove(tecla);
    return t.trimmed().toLower();
}

// The button of `botao` on a box the station shows modally: a question box, an input prompt,
// the stations' own message and error boxes, the port and login dialogs. A station's form
// (the window with "B_Sair") is not a box: an answer never presses its buttons.
QAbstractButton *botaoDaCaixa(QMessageBox::StandardButton botao)
{
    QWidget *m = QApplication::activeModalWidget();
    if (!m || !m->isVisible() || m->findChild<QWidget *>(QStringLiteral("B_Sair")))
        return nullptr;
    if (auto *caixa = qobject_cast<QMessageBox *>(m))
        return caixa->button(botao);
    static const QMap<QMessageBox::StandardButton, QStringList> palavras{
        {QMessageBox::Yes, {QStringLiteral("sim")}},
        {QMessageBox::No, {QStringLiteral("não"), QStringLiteral("nao")}},
        {QMessageBox::Ok, {QStringLiteral("ok")}},
        {QMessageBox::Cancel, {QStringLiteral("cancelar"), QStringLiteral("cancela")}}};
    for (QAbstractButton *b : m->findChildren<QAbstractButton *>()) {
        if (!b->isVisible() || !b->isEnabled())
            continue;
        if (auto *caixa = qobject_cast<QDialogButtonBox *>(b->parentWidget());
            caixa && int(caixa->standardButton(b)) == int(botao))
            return b;
        if (palavras.value(botao).contains(palavrasDoBotao(b)))
            return b;
    }
    return nullptr;
}

// Presses `botao` on the box on screen, waited for as a click waits for its control;
// `depois` runs once the box is gone (or none came).
void responde(QMessageBox::StandardButton botao, const QString &texto, const std::function<void()> &depois)
{
    aguarda([botao]() -> QWidget * { return botaoDaCaixa(botao); },
            [texto, depois](QWidget *c) {
                auto *b = qobject_cast<QAbstractButton *>(c);
                if (!b) {
                    std::fprintf(stderr, "dravo-host: nenhuma pergunta com o botão %s na tela\n", qPrintable(texto));
                    if (depois)
                        depois();
                    return;
                }
                // The next command waits until the station has its answer: the box is gone (a
                // box the library keeps is hidden) once the code that asked goes on.
                QPointer<QWidget> caixa = b->window();
                auto *vigia = new QTimer(qApp);
                QObject::connect(vigia, &QTimer::timeout, qApp, [vigia, caixa, depois] {
                    if (caixa && caixa->isVisible())
                        return;
                    vigia->stop();
                    vigia->deleteLater();
                    if (depois)
                        depois();
                });
                vigia->start(50);
                b->click();
            });
}

// Lists, prints the labels of, and saves the picture of the window in front (a question box
// first). Returns false when the picture could not be saved.
bool capturaJanelas(const QString &arquivo, bool listar, bool rotulos)
{
    QWidget *alvo = QApplication::activeModalWidget();
    const auto janelas = QApplication::topLevelWidgets();
    for (QWidget *w : janelas) {
        if (!w->isVisible())
            continue;
        if (!alvo)
            alvo = w;
        if (listar)
            std::printf("janela: %s\n", qPrintable(w->windowTitle()));
    }
    if (rotulos && alvo) {
        for (const QLabel *l : alvo->findChildren<QLabel *>())
            if (l->isVisible() && !l->objectName().isEmpty() && !l->text().isEmpty())
                std::printf("rótulo: %s=%s\n", qPrintable(l->objectName()), qPrintable(l->text()));
    }
    std::fflush(stdout);
    if (!arquivo.isEmpty() && !alvo) {
        std::fprintf(stderr, "dravo-host: não foi possível gravar %s: nenhuma janela na tela\n", qPrintable(arquivo));
        return false;
    }
    if (!arquivo.isEmpty()) {
        const QPixmap p = alvo->grab();
        if (!p.save(arquivo)) {
            std::fprintf(stderr, "dravo-host: não foi possível gravar %s\n", qPrintable(arquivo));
            return false;
        }
    }
    return true;
}

void fechaJanelas()
{
    while (QWidget *m = QApplication::activeModalWidget()) {
        m->close();
        if (QApplication::activeModalWidget() == m)
            break;
    }
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->close();
}

bool algumaJanelaVisivel()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return true;
    return false;
}

// --auto-close: counts from the moment the first window is shown, then captures and closes
// the windows. A window closed before its modal loop began would leave that loop waiting, so
// while the station's call has not returned, a loop left with nothing on screen is ended.
// --click: the clicks count from the same moment, in order: a click waits for the one before
// it (whose control may still be opening). `ms` < 0: nothing is closed.
class FechamentoAutomatico : public QObject {
public:
    FechamentoAutomatico(int ms, const QString &screenshot, bool listar, bool rotulos,
                         const QList<QPair<QString, int>> &cliques)
        : m_ms(ms), m_screenshot(screenshot), m_listar(listar), m_rotulos(rotulos), m_cliques(cliques)
    {
        qApp->installEventFilter(this);
        m_vigia.setInterval(100);
        connect(&m_vigia, &QTimer::timeout, this, [this] {
            if (algumaJanelaVisivel()) {
                m_vaziosSeguidos = 0;
                fechaJanelas();
            } else if (++m_vaziosSeguidos >= 3)
                QCoreApplication::exit(0);
        });
    }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (!m_armado && e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget *>(o)->isWindow()) {
            m_armado = true;
            m_inicio.start();
            proximoClique();
            if (m_ms >= 0) {
                QTimer::singleShot(m_ms, this, [this] {
                    capturaJanelas(m_screenshot, m_listar, m_rotulos);
                    fechaJanelas();
                    m_vigia.start();
                });
            }
        }
        return false;
    }

private:
    void proximoClique()
    {
        if (m_cliques.isEmpty())
            return;
        const auto [nome, ms] = m_cliques.takeFirst();
        const qint64 falta = std::max<qint64>(0, ms - m_inicio.elapsed());
        QTimer::singleShot(int(falta), this, [this, nome = nome] { clica(nome, [this] { proximoClique(); }); });
    }

    int m_ms;
    QString m_screenshot;
    bool m_listar;
    bool m_rotulos;
    QElapsedTimer m_inicio;
    QList<QPair<QString, int>> m_cliques;
    bool m_armado = false;
    int m_vaziosSeguidos = 0;
    QTimer m_vigia;
};

// --control: an operator at the keyboard, one command a line on standard input, for runs
// that act on what the station has done rather than on a clock (end-to-end tests). Commands
// run in order; a click waits for its control as --click does.
//   click NAME      as --click
//   key NAME KEY    the key (QKeySequence text: Down, F6 ...) pressed on the control NAME
//                   (waited for as a click waits for its control)
//   answer BUTTON   yes, no, ok or cancel on the question box on screen (waited for as a
//                   click waits for its control)
//   screenshot FILE saves the window in front (a question box first) as a PNG, then prints
//                   "imagem: FILE"; before the first window it waits for one (as a click)
// While a modal box is open, a click or key aimed at a control behind it is refused with the
// box's caption, as the box keeps an operator's mouse and keyboard from the window behind.
//   close           closes the window in front; the first close captures it first, as
//                   --screenshot, --print-windows and --print-labels ask
//   focus           prints "foco: NAME" of the control that has the focus
//   labels          prints the labels of the window in front, as --print-labels, then "fim"
class Controle : public QObject {
public:
    Controle(const QString &screenshot, bool listar, bool rotulos)
        : m_leitor(STDIN_FILENO, QSocketNotifier::Read), m_screenshot(screenshot), m_listar(listar), m_rotulos(rotulos)
    {
        connect(&m_leitor, &QSocketNotifier::activated, this, [this] {
            char buf[512];
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) {
                m_leitor.setEnabled(false);
                return;
            }
            m_pendente.append(buf, qsizetype(n));
            qsizetype fim;
            while ((fim = m_pendente.indexOf('\n')) >= 0) {
                m_fila << QString::fromUtf8(m_pendente.left(fim)).trimmed();
                m_pendente.remove(0, fim + 1);
            }
            proximo();
        });
    }

private:
    static QWidget *frente()
    {
        if (QWidget *m = QApplication::activeModalWidget())
            return m;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                return w;
        return nullptr;
    }

    void proximo()
    {
        while (!m_ocupado && !m_fila.isEmpty())
            executa(m_fila.takeFirst());
    }

    void executa(const QString &linha)
    {
        const QStringList p = linha.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (p.size() == 2 && p[0] == QLatin1String("click")) {
            m_ocupado = true;
            // The next command may run inside this click's modal loop, so the queue goes on
            // from a fresh event.
            clica(p[1], [this] {
                m_ocupado = false;
                QTimer::singleShot(0, this, [this] { proximo(); });
            });
        } else if (p.size() == 2 && p[0] == QLatin1String("answer") && resposta(p[1])) {
            m_ocupado = true;
            responde(*resposta(p[1]), p[1], [this] {
                m_ocupado = false;
                QTimer::singleShot(0, this, [this] { proximo(); });
            });
        } else if (p.size() == 2 && p[0] == QLatin1String("screenshot")) {
            // Before the first window the picture waits for it, as a click waits for its control.
            m_ocupado = true;
            aguarda([] { return frente(); },
                    [this, arquivo = p[1]](QWidget *) {
                        if (capturaJanelas(arquivo, false, false))
                            std::printf("imagem: %s\n", qPrintable(arquivo));
                        std::fflush(stdout);
                        m_ocupado = false;
                        QTimer::singleShot(0, this, [this] { proximo(); });
                    });
        } else if (p.size() == 3 && p[0] == QLatin1String("key")) {
            const QKeySequence k = QKeySequence::fromString(p[2]);
            if (k.isEmpty()) {
                std::fprintf(stderr, "dravo-host: tecla desconhecida: %s\n", qPrintable(linha));
                return;
            }
            // The control is waited for as a click waits for its own (the window may still be
            // opening); one behind an open box is refused.
            m_ocupado = true;
            aguarda(
                [nome = p[1]]() -> QWidget * {
                    QWidget *janela = frente();
                    QWidget *alvo = janela ? janela->findChild<QWidget *>(nome) : nullptr;
                    return alvo ? alvo : controleVisivel(nome);
                },
                [this, linha, k](QWidget *alvo) {
                    // The key may open a box (a modal loop inside sendEvent): the commands after
                    // it answer that box.
                    m_ocupado = false;
                    QTimer::singleShot(0, this, [this] { proximo(); });
                    if (!alvo) {
                        std::fprintf(stderr, "dravo-host: tecla ou controle não encontrado: %s\n", qPrintable(linha));
                        return;
                    }
                    if (const QWidget *caixa = caixaNaFrente(alvo)) {
                        recusa(linha, caixa);
                        return;
                    }
                    alvo->setFocus(Qt::OtherFocusReason);
                    QKeyEvent press(QEvent::KeyPress, k[0].key(), k[0].keyboardModifiers());
                    QKeyEvent release(QEvent::KeyRelease, k[0].key(), k[0].keyboardModifiers());
                    QApplication::sendEvent(alvo, &press);
                    QApplication::sendEvent(alvo, &release);
                });
        } else if (linha == QLatin1String("focus")) {
            const QWidget *f = QApplication::focusWidget();
            std::printf("foco: %s\n", f ? qPrintable(f->objectName()) : "");
            std::fflush(stdout);
        } else if (linha == QLatin1String("labels")) {
            capturaJanelas(QString(), false, true);
            std::printf("fim\n");
            std::fflush(stdout);
        } else if (linha == QLatin1String("close")) {
            if (QWidget *w = frente()) {
                if (!m_capturado && (!m_screenshot.isEmpty() || m_listar || m_rotulos))
                    capturaJanelas(m_screenshot, m_listar, m_rotulos);
                m_capturado = true;
                // Closing may ask a question (a modal loop inside close): the commands
                // after this one answer it.
                QTimer::singleShot(0, this, [this] { proximo(); });
                w->close();
            }
        } else if (!linha.isEmpty()) {
            std::fprintf(stderr, "dravo-host: comando desconhecido: %s\n", qPrintable(linha));
        }
    }

    QSocketNotifier m_leitor;
    QByteArray m_pendente;
    QStringList m_fila;
    bool m_ocupado = false;
    bool m_capturado = false;
    QString m_screenshot;
    bool m_listar;
    bool m_rotulos;
};

} // namespace

int main(int argc, char **argv)
{
    // Arguments are read before any display is needed: help, usage errors and --init work
    // on a machine without one. The graphical application replaces this one afterwards.
    std::unique_ptr<QCoreApplication> app = std::make_unique<QCoreApplication>(argc, argv);

    traducaoQt(app.get());
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Programa hospedeiro das estações de abate"));
    p.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Mostra esta ajuda.")});
    p.addOption({QStringLiteral("init"), QStringLiteral("Cria o banco de dados ARQUIVO a partir dos esquemas."), QStringLiteral("ARQUIVO")});
    p.addOption({QStringLiteral("demo"), QStringLiteral("Com --init: carrega o dia de demonstração.")});
    p.addOption({QStringLiteral("servicos-porta"),
                 QStringLiteral("Com --init --demo: os serviços externos da demonstração em 127.0.0.1:PORTA (ECOTRACE), "
                                "PORTA+1 (Redsoft) e PORTA+2 (API Talvoren), em vez de 8081-8083 "
                                "(servicos-sim --porta PORTA)."),
                 QStringLiteral("PORTA")});
    p.addOption({QStringLiteral("db"), QStringLiteral("Banco de dados da planta."), QStringLiteral("ARQUIVO")});
    p.addOption({QStringLiteral("station"), QStringLiteral("Estação: pesagem (padrão) ou classificacao."), QStringLiteral("ESTACAO"), QStringLiteral("pesagem")});
    p.addOption({QStringLiteral("library"), QStringLiteral("Biblioteca da estação (padrão: libPatchPesagem.so ou libPatchClassificacao.so ao lado do programa)."), QStringLiteral("CAMINHO")});
    p.addOption({QStringLiteral("non-modal"), QStringLiteral("Mostra a estação sem esperar (padrão: modal).")});
    p.addOption({QStringLiteral("user"), QStringLiteral("Usuário do banco (padrão: OPERADOR)."), QStringLiteral("NOME"), QStringLiteral("OPERADOR")});
    p.addOption({QStringLiteral("language"), QStringLiteral("Idioma: 1 português, 2 espanhol, 3 inglês."), QStringLiteral("N"), QStringLiteral("1")});
    p.addOption({QStringLiteral("company"), QStringLiteral("Empresa padrão."), QStringLiteral("N"), QStringLiteral("1")});
    p.addOption({QStringLiteral("session-row"), QStringLiteral("Linha extra de dravo.dravo_session, NOME=VALOR (nome gravado como dado)."), QStringLiteral("NOME=VALOR")});
    p.addOption({QStringLiteral("auto-close"), QStringLiteral("Fecha as janelas da estação após MS milissegundos."), QStringLiteral("MS")});
    p.addOption({QStringLiteral("screenshot"), QStringLiteral("Grava a janela da estação em PNG antes de fechá-la."), QStringLiteral("ARQUIVO")});
    p.addOption({QStringLiteral("print-windows"), QStringLiteral("Lista os títulos das janelas visíveis antes de fechá-las.")});
    p.addOption({QStringLiteral("print-labels"), QStringLiteral("Lista os textos dos rótulos da janela da frente antes de fechá-la.")});
    p.addOption({QStringLiteral("control"), QStringLiteral("Lê comandos na entrada padrão, um por linha, em ordem: "
                                                                   "click NOME (espera o controle até 60 s), "
                                                                   "key NOME TECLA (espera o controle como click), "
                                                                   "answer yes|no|ok|cancel (responde à pergunta na tela), "
                                                                   "screenshot ARQUIVO.png (a janela da frente; espera a primeira janela), "
                                                                   "focus (imprime o controle com o foco), "
                                                                   "labels (imprime os rótulos da janela da frente), "
                                                                   "close (fecha a janela da frente).")});
    p.addOption({QStringLiteral("click"), QStringLiteral("Clica o controle NOME da janela da frente após MS milissegundos (repetível)."), QStringLiteral("NOME@MS")});
    if (!p.parse(app->arguments()))
        return falha(p.errorText() + QStringLiteral("\n") + p.helpText());
    if (p.isSet(QStringLiteral("help"))) {
        std::printf("%s", qPrintable(p.helpText()));
        return 0;
    }
    if (!p.positionalArguments().isEmpty())
        return falha(QStringLiteral("argumento desconhecido: %1").arg(p.positionalArguments().first()));
    bool ok = false;
    const int autoClose = p.isSet(QStringLiteral("auto-close")) ? p.value(QStringLiteral("auto-close")).toInt(&ok) : -1;
    if (p.isSet(QStringLiteral("auto-close")) && (!ok || autoClose < 0))
        return falha(QStringLiteral("--auto-close espera um número de milissegundos"));

    const int servicosPorta = p.value(QStringLiteral("servicos-porta")).toInt(&ok);
    if (p.isSet(QStringLiteral("servicos-porta")) &&
        (!ok || servicosPorta <= 0 || servicosPorta > 65533 || !p.isSet(QStringLiteral("demo"))))
        return falha(QStringLiteral("--servicos-porta espera um número de porta (1 a 65533), com --init e --demo"));

    // Every argument is checked before any file is looked at: a mistake in one leaves the
    // database and its folder as they were.
    const QString estacao = p.value(QStringLiteral("station"));
    const bool classificacao = estacao == QLatin1String("classificacao");
    if (!classificacao && estacao != QLatin1String("pesagem"))
        return falha(QStringLiteral("--station espera pesagem ou classificacao"));
    QList<QPair<QString, QString>> linhasExtras;
    for (const QString &extra : p.values(QStringLiteral("session-row"))) {
        const int eq = extra.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return falha(QStringLiteral("--session-row espera NOME=VALOR"));
        linhasExtras.push_back({extra.left(eq), extra.mid(eq + 1)});
    }
    QList<QPair<QString, int>> cliques;
    for (const QString &clique : p.values(QStringLiteral("click"))) {
        const QString nome = clique.section(QLatin1Char('@'), 0, 0);
        bool msOk = false;
        const int ms = clique.contains(QLatin1Char('@')) ? clique.section(QLatin1Char('@'), 1).toInt(&msOk) : 500;
        if (nome.isEmpty() || (clique.contains(QLatin1Char('@')) && (!msOk || ms < 0)))
            return falha(QStringLiteral("--click espera NOME@MS"));
        cliques.push_back({nome, ms});
    }

    try {
        if (p.isSet(QStringLiteral("init"))) {
            const QString arquivo = p.value(QStringLiteral("init"));
            if (const QString recusa = oracle::checkNewDatabase(arquivo); !recusa.isEmpty())
                return falha(recusa);
            {
                QSqlDatabase db = abreBanco(arquivo, true);
                oracle::createSchema(db);
                if (p.isSet(QStringLiteral("demo")))
                    oracle::loadDemoSeed(db);
                if (p.isSet(QStringLiteral("servicos-porta")))
                    moveServicos(db, servicosPorta);
                db.close();
            }
            QSqlDatabase::removeDatabase(QString::fromLatin1(kConexao));
            std::printf("banco de dados criado: %s\n", qPrintable(arquivo));
            return 0;
        }

        if (!p.isSet(QStringLiteral("db")))
            return falha(QStringLiteral("informe o banco de dados com --db ARQUIVO (ou crie um com --init ARQUIVO)"));
        const QString arquivo = p.value(QStringLiteral("db"));
        QString biblioteca = p.value(QStringLiteral("library"));
        if (biblioteca.isEmpty())
            biblioteca = QCoreApplication::applicationDirPath() +
                         (classificacao ? QStringLiteral("/libPatchClassificacao.so") : QStringLiteral("/libPatchPesagem.so"));
        if (!QFileInfo(biblioteca).isFile())
            return falha(QStringLiteral("biblioteca não encontrada: %1").arg(biblioteca));
        // Before anything opens it for writing: a file the station cannot use stays as it is,
        // and nothing is left beside it.
        if (const QString recusa = oracle::checkPlantDatabase(arquivo); !recusa.isEmpty())
            return falha(recusa);
        app.reset();
        app = std::make_unique<QApplication>(argc, argv);
        traducaoQt(app.get());

        int codigo = 0;
        {
            QSqlDatabase db = abreBanco(arquivo, false);
            oracle::setSessionUser(db, p.value(QStringLiteral("user")).toUpper());
            QList<QPair<QString, QString>> linhas{
                {QStringLiteral("*BDE*SERVER NAME"), QFileInfo(arquivo).absoluteFilePath()},
                {QStringLiteral("*BDE*USER NAME"), p.value(QStringLiteral("user")).toUpper()},
                {QStringLiteral("*BDE*LANGUAGE"), p.value(QStringLiteral("language"))},
                {QStringLiteral("*BDE*DEFAULT COMPANY"), p.value(QStringLiteral("company"))}};
            linhas += linhasExtras;
            // The classification station opens a connection of its own from a parameter text
            // instead of reading the session rows.
            if (!classificacao)
                gravaSessao(db, linhas);
            {
                QVariantMap binds{{QStringLiteral("E"), p.value(QStringLiteral("company")).toDouble()}};
                oracle::execute(db, QStringLiteral("BEGIN DRAVO.PKG_DRAVO.SET_EMPRESA(:e); END;"), binds);
            }

            void *h = dlopen(QFile::encodeName(biblioteca).constData(), RTLD_NOW | RTLD_LOCAL);
            if (!h)
                return falha(QStringLiteral("não foi possível carregar %1: %2").arg(biblioteca, QString::fromLocal8Bit(dlerror())));
            using FDBSync = void (*)(void *, const char *, void *);
            using FDBSyncXE = void (*)(void *, void *, const char *);
            using FSetEmpresa = void (*)(double);
            using FExibe = void (*)(void *, bool);
            using FLibExit = void (*)();
            FDBSync dbSync = nullptr;
            FDBSyncXE dbSyncXE = nullptr;
            FSetEmpresa setEmpresa = nullptr;
            FExibe exibe = nullptr;
            if (classificacao) {
                dbSyncXE = reinterpret_cast<FDBSyncXE>(dlsym(h, "DBSyncXE"));
                setEmpresa = reinterpret_cast<FSetEmpresa>(dlsym(h, "SetEmpresa"));
                exibe = reinterpret_cast<FExibe>(dlsym(h, "Ex_F_ClassificacaoFinal"));
            } else {
                dbSync = reinterpret_cast<FDBSync>(dlsym(h, "DBSync"));
                exibe = reinterpret_cast<FExibe>(dlsym(h, "Ex_F_PesagemAbate"));
            }
            auto libExit = reinterpret_cast<FLibExit>(dlsym(h, "LibExit"));
            if (!(classificacao ? dbSyncXE && setEmpresa : dbSync != nullptr) || !exibe || !libExit) {
                dlclose(h);
                return falha(classificacao
                                 ? QStringLiteral("%1 não exporta DBSyncXE, SetEmpresa, Ex_F_ClassificacaoFinal e LibExit").arg(biblioteca)
                                 : QStringLiteral("%1 não exporta DBSync, Ex_F_PesagemAbate e LibExit").arg(biblioteca));
            }

            const QString screenshot = p.value(QStringLiteral("screenshot"));
            const bool listar = p.isSet(QStringLiteral("print-windows"));
            const bool rotulos = p.isSet(QStringLiteral("print-labels"));
            std::unique_ptr<FechamentoAutomatico> fechamento;
            if (autoClose >= 0 || !cliques.isEmpty())
                fechamento = std::make_unique<FechamentoAutomatico>(autoClose, screenshot, listar, rotulos, cliques);
            std::unique_ptr<Controle> controle;
            if (p.isSet(QStringLiteral("control")))
                controle = std::make_unique<Controle>(autoClose < 0 ? screenshot : QString(), autoClose < 0 && listar,
                                                      autoClose < 0 && rotulos);
            const bool modal = !p.isSet(QStringLiteral("non-modal"));
            try {
                if (classificacao) {
                    // The connection parameters as name=value lines; this stand-in's database
                    // has no password.
                    const QByteArray texto = QStringLiteral("SERVER NAME=%1\nUSER NAME=%2\nPASSWORD=\nDEFAULT COMPANY=%3\n")
                                                 .arg(QFileInfo(arquivo).absoluteFilePath(),
                                                      p.value(QStringLiteral("user")).toUpper(),
                                                      p.value(QStringLiteral("company")))
                                                 .toUtf8();
                    dbSyncXE(nullptr, nullptr, texto.constData());
                    setEmpresa(p.value(QStringLiteral("company")).toDouble());
                } else {
                    dbSync(nullptr, kConexao, nullptr);
                }
                exibe(nullptr, modal);
                if (!modal) {
                    // The station's window belongs to the library's hidden main window, so
                    // "last window closed" never fires: run until nothing is visible.
                    if (algumaJanelaVisivel()) {
                        QTimer vigia;
                        QObject::connect(&vigia, &QTimer::timeout, app.get(), [&] {
                            if (!algumaJanelaVisivel())
                                QCoreApplication::quit();
                        });
                        vigia.start(100);
                        app->exec();
                    }
                }
            } catch (const std::exception &e) {
                codigo = falha(QString::fromUtf8(e.what()), 1);
            }
            fechamento.reset();
            controle.reset();
            try {
                libExit();
            } catch (const std::exception &e) {
                codigo = falha(QString::fromUtf8(e.what()), 1);
            }
            if (oracle::inTransaction(db))
                oracle::commit(db);
            dlclose(h);
            db.close();
        }
        QSqlDatabase::removeDatabase(QString::fromLatin1(kConexao));
        return codigo;
    } catch (const std::exception &e) {
        return falha(QString::fromUtf8(e.what()), 1);
    }
}
