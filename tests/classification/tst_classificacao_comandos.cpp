// Driving the classification form without a mouse: the barcode commands (typed by a
// keyboard-wedge reader or received from the serial reader), the function keys, and the change
// of the slaughter date, after which the next label prints with the new date.

#include "FixtureClassificacao.h"
#include "classification/U_EtiquetasClassificacao.h"
#include "classification/U_ImprimeEtqClass7.h"
#include "platform/db/Query.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

// Counts the presses of one key that reach a control (the form did not swallow them).
class ContaTecla : public QObject {
public:
    // The counter is a filter on the control itself, so it sees only presses that are delivered to
    // that control; a key stopped earlier, or sent to another widget, leaves `vezes` as it was.
    ContaTecla(QWidget *w, int tecla) : m_tecla(tecla) { w->installEventFilter(this); }
    int vezes = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // The type is tested first because the cast to QKeyEvent is valid only for key events.
        // Modifiers are not compared, so F12 and Alt+F12 both count as F12.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == m_tecla)
            ++vezes;
        // Returning false lets the event go on to the control, so counting does not change what
        // the key does.
        return false;
    }

private:
    int m_tecla;
};

// The occurrence panel's barcode commands and keys noted in `ocorrencias` instead of run.
struct FormOcorrenciasAnotadas : TF_ClassificacaoFinal {
    explicit FormOcorrenciasAnotadas(QStringList &anotadas) : ocorrencias(anotadas) {}
    // A reference, not a copy: the commands land in the test class's own list, which estado()
    // reads back as "ocorr". That list has to outlive the form.
    QStringList &ocorrencias;
    bool ComandoOcorrencia(const QString &comando) override
    {
        ocorrencias << comando;
        return true;
    }
    bool TeclaOcorrencia(bool listaCodigos) override
    {
        // The flag is the only thing that tells the two keys apart here, so each is noted under a
        // different name and the order of the presses stays visible in the list.
        ocorrencias << (listaCodigos ? QStringLiteral("Alt+F12") : QStringLiteral("F12"));
        return true;
    }
};

// The occurrence panel failing on every command.
struct FormOcorrenciasFalham : TF_ClassificacaoFinal {
    // The exception leaves the override in the middle of the form's command handling, which is
    // what comandoComErroLiberaTeclado needs to check the state left behind.
    bool ComandoOcorrencia(const QString &) override { throw std::runtime_error("falha do painel"); }
};

// The supervisor's login for manual typing granted only the first time; `logins` counts them.
struct FormLoginUmaVez : TF_ClassificacaoFinal {
    explicit FormLoginUmaVez(int &contador) : logins(contador) {}
    int &logins;
    // The counter rises before the comparison: the first call makes it 1 and is granted, the
    // second makes it 2 and is refused. Refused logins are therefore counted too.
    bool AutorizaDigitacaoManual() override { return ++logins == 1; }
};

} // namespace

// Each test opens a form on a fresh fixture, sends it keys or reader packets, and compares the
// resulting state and messages with the expected ones. Most of the cases are data rows whose
// expectation is a short text read by confere().
class TstClassificacaoComandos : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureClassificacao> fx;
    // Declared after `fx`, so the form would also be destroyed first if only the destructor ran;
    // cleanup() keeps the same order explicitly.
    std::unique_ptr<TF_ClassificacaoFinal> form;
    // Both lists belong to the test object, which is shared by all rows, so init() has to empty
    // them or one row's clicks would show up in the next.
    QStringList cliques, ocorrencias;

    // `Form`: the form, or one of the subclasses above.
    template <class Form = TF_ClassificacaoFinal, class... Args>
    void abreForm(const QString &sql, Args &&...args)
    {
        // Several statements can be given in one text, separated by a semicolon and a space; an
        // empty text runs none. They run before the form opens, so it starts with these settings.
        // A statement holding that separator inside a literal would be cut in two.
        for (const QString &s : sql.split(QStringLiteral("; "), Qt::SkipEmptyParts))
            fx->tdb->exec(s);
        // Forwarding keeps an lvalue argument an lvalue, so the subclasses that hold a reference
        // bind to the test's own list or counter.
        fx->abreForm<Form>(form, EsperaForm::Ativa, std::forward<Args>(args)...);
        // Clicks are noted through the signal, so a disabled button leaves no entry: it does not
        // emit clicked(). The object names recorded here are the ones the rows list after
        // "cliques=".
        for (QToolButton *b : {form->B_Porta, form->B_UltimaEtiqueta, form->B_EtiquetaBranco, form->B_SegundaVia, form->B_Grava})
            connect(b, &QToolButton::clicked, this, [this, b] { cliques << b->objectName(); });
        form->EditCracha->setFocus();
    }
    // The empty name is handled apart because findChild with a null name matches any widget, and
    // would return an arbitrary child.
    QWidget *widget(const QString &nome) { return nome.isEmpty() ? nullptr : form->findChild<QWidget *>(nome); }
    void foca(const QString &nome)
    {
        // A hidden widget cannot take the focus at once, so it is shown first; this lets a row
        // start on a selection list that the form keeps closed. The comparison below confirms that
        // the focus really moved.
        if (QWidget *w = widget(nome)) {
            w->show();
            w->setFocus();
        }
        QCOMPARE(QApplication::focusWidget()->objectName(), nome);
    }
    void digita(const QString &texto)
    {
        // The whole text goes to the widget focused at the start. The focus is looked up again for
        // Enter, in case the typed characters moved it.
        QTest::keyClicks(QApplication::focusWidget(), texto);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // The form as the operator sees it; a case compares only the entries it names.
    QMap<QString, QString> estado()
    {
        // Only visible lists are named, in the fixed order of this loop and joined by commas, so
        // an empty text means that every one of these lists is closed.
        QStringList lookups;
        for (QComboBox *c : {form->DBLookupEspecie, form->DBLookupTipificacao, form->DBLookupTipificacaoCarcaca,
                             form->DBLookupQualidade, form->DBLookupIdade, form->DBLookupEndereco})
            if (c->isVisible())
                lookups << c->objectName();
        return {{QStringLiteral("imp"), QString::number(form->CheckBoxEtiqueta->isChecked())},
                {QStringLiteral("man"), QString::number(form->chkManual->isChecked())},
                {QStringLiteral("foco"), QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString()},
                {QStringLiteral("lookups"), lookups.join(QLatin1Char(','))},
                {QStringLiteral("destino"), form->DBEditTipificacao->text()},
                {QStringLiteral("cliques"), cliques.join(QLatin1Char(','))},
                {QStringLiteral("ocorr"), ocorrencias.join(QLatin1Char(','))},
                {QStringLiteral("buffer"), AcessoTesteClassificacao::estado(*form).vCodigoBarraUSB}};
    }
    // Reads texts such as "imp=0; buffer=": the first pair requires the box unticked, the second
    // an empty buffer. A failed check returns from this helper only; the calling test goes on,
    // already marked as failed.
    void confere(const QString &esperado)
    {
        const QMap<QString, QString> e = estado();
        for (const QString &par : esperado.split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
            // The value is everything after the first "=", so it may itself contain that sign or
            // be empty.
            const QString chave = par.section(QLatin1Char('='), 0, 0), valor = par.section(QLatin1Char('='), 1);
            // An unknown key fails here; without this check a mistyped name with an empty value
            // would pass, since the map returns an empty text for it.
            QVERIFY2(e.contains(chave), qPrintable(chave));
            // The key is put on both sides so that the failure message shows which entry differs.
            QCOMPARE(chave + QLatin1Char('=') + e.value(chave), chave + QLatin1Char('=') + valor);
        }
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so a setting
    // changed by one row's SQL is meant to stay within that row. The F11 and XF11 rows depend on
    // the parameter set to 0 here.
    void init()
    {
        fx = std::make_unique<FixtureClassificacao>();
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_END_CLASS_FINAL = 0"));
        cliques.clear();
        ocorrencias.clear();
    }
    void cleanup()
    {
        // The form goes first because it was opened through the fixture and works on its database.
        form.reset();
        fx.reset();
    }

    // The same command typed by the keyboard-wedge reader (ended by Enter) and received from
    // the serial reader (which keeps only digits, "A" and "B" to tell badges from commands).
    void comandos_data()
    {
        // The columns are filled by position: each row must stream its values in this same order
        // and with these types.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("focoAntes");
        QTest::addColumn<bool>("serial");
        QTest::addColumn<bool>("ocorrenciaDublada");
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QString>("mensagem");
        const QString senhaNao = QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET SOLICITA_SENHA_CLASS_FINAL = 0");
        const QString idade = QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET INFORMAR_IDADE_CLASSIF_FINAL = 1");
        const QString crachaFoco = QStringLiteral("EditCracha");
        QTest::newRow("teclado XF4: impressão automática desligada")
            << QString() << crachaFoco << false << false << "XF4" << "imp=0; buffer=" << QString();
        // Filtering "XF4" leaves "4", which is taken for a badge, so printing stays on and the
        // date is refused. "XALTU" in a later row leaves only "A" and still runs as a command.
        QTest::newRow("serial XF4: lido como crachá 4")
            << QString() << crachaFoco << true << false << "XF4" << "imp=1" << "Data inválida";
        QTest::newRow("teclado xf4 minúsculo") << QString() << crachaFoco << false << false << "xf4" << "imp=0" << QString();
        QTest::newRow("teclado XALTU: última etiqueta")
            << QString() << crachaFoco << false << false << "XALTU" << "cliques=B_UltimaEtiqueta" << QString();
        QTest::newRow("serial XALTU: última etiqueta")
            << QString() << crachaFoco << true << false << "XALTU" << "cliques=B_UltimaEtiqueta" << QString();
        // The second copy asks for a badge, and the text of that prompt is recorded among the
        // messages.
        QTest::newRow("serial XALTV: segunda via") << QString() << crachaFoco << true << false << "XALTV"
                                                    << "cliques=B_SegundaVia" << "Crachá Identificador";
        QTest::newRow("XALTC sem leitor serial: botão desabilitado")
            << QString() << crachaFoco << true << false << "XALTC" << "cliques=" << QString();
        QTest::newRow("XALTC com leitor serial: configuração da porta")
            << QStringLiteral("UPDATE DRAVO_PCP.PARAMETRO_BALANCA SET TIPO_LEITOR = 'S' WHERE ID_PARAMETRO_BALANCA = 2")
            << crachaFoco << true << false << "XALTC" << "cliques=" << "Porta:";
        // What follows the key's name is the id to choose: "XF62" is XF6 with id 2, EXPORTACAO.
        // The next row sends XF6 alone and expects the initial MERCADO INTERNO to remain.
        QTest::newRow("XF6 e o id: destino escolhido numa leitura")
            << QString() << crachaFoco << false << false << "XF62"
            << "lookups=DBLookupTipificacao; foco=DBLookupTipificacao; destino=EXPORTACAO" << QString();
        QTest::newRow("XF6 sem id: lista aberta, escolha mantida")
            << QString() << crachaFoco << false << false << "XF6"
            << "lookups=DBLookupTipificacao; foco=DBLookupTipificacao; destino=MERCADO INTERNO" << QString();
        // With no key name, the number after the X is applied to the list that has the focus, so
        // the same id 2 gives EXPORTACAO without XF6.
        QTest::newRow("código direto na lista focada")
            << QString() << "DBLookupTipificacao" << false << false << "X2" << "destino=EXPORTACAO" << QString();
        QTest::newRow("código direto num edit somente leitura: nada")
            << QString() << "DBEditTipificacao" << false << false << "X2" << "foco=DBEditTipificacao; destino=MERCADO INTERNO"
            << QString();
        // The password is switched off so that ticking Manual raises no login; the row expects no
        // message.
        QTest::newRow("XF2: manual e leitura manual")
            << senhaNao << crachaFoco << false << false << "XF2" << "man=1; foco=EditCracha" << QString();
        QTest::newRow("XF3: foco no crachá") << QString() << "DBEditTipificacao" << false << false << "XF3" << "foco=EditCracha"
                                             << QString();
        // The command carries id 1, yet with the panel hidden it must neither open the list nor
        // move the focus.
        QTest::newRow("XF10 com o painel de idade escondido: nada")
            << QString() << crachaFoco << false << false << "XF101" << "lookups=; foco=EditCracha" << QString();
        QTest::newRow("XF10 com o painel de idade: faixa escolhida")
            << idade << crachaFoco << false << false << "XF102" << "lookups=DBLookupIdade; foco=DBLookupIdade" << QString();
        QTest::newRow("XF11 sem endereçamento: nada")
            << QString() << crachaFoco << false << false << "XF11" << "lookups=; foco=EditCracha" << QString();
        // The panel itself takes the command; with the panel hidden it does nothing.
        QTest::newRow("ocorrência com o painel oculto: nada")
            << QString() << crachaFoco << false << false << "XF12-EX" << "ocorr=" << QString();
        // The panel must receive the text whole, with its leading X and the plus sign.
        QTest::newRow("ocorrência entregue ao painel")
            << QString() << crachaFoco << false << true << "XALT+F12" << "ocorr=XALT+F12" << QString();
    }
    void comandos()
    {
        QFETCH(QString, sql);
        QFETCH(QString, focoAntes);
        QFETCH(bool, serial);
        QFETCH(bool, ocorrenciaDublada);
        QFETCH(QString, comando);
        QFETCH(QString, esperado);
        QFETCH(QString, mensagem);
        if (ocorrenciaDublada)
            abreForm<FormOcorrenciasAnotadas>(sql, ocorrencias);
        else
            abreForm(sql);
        foca(focoAntes);
        // The serial path hands over the whole text in one call and needs no Enter; the typed path
        // sends it key by key through the focused widget.
        if (serial)
            form->DataPacketLeitorPacket(comando);
        else
            digita(comando);
        confere(esperado);
        // The complete list is compared, so an unexpected dialog fails the row just as a missing
        // one does.
        QCOMPARE(fx->mensagens(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
        // Checked for both readers: characters left in the buffer would be joined to the next
        // reading.
        QVERIFY(AcessoTesteClassificacao::estado(*form).vCodigoBarraUSB.isEmpty());
        if (!serial)
            QVERIFY(form->EditCracha->text().isEmpty()); // a typed command never reaches the badge
    }

    // The printing box runs the Manual box's handler: the reading mode (which empties the badge
    // edit) is applied only while the Manual box is enabled.
    void modoLeituraComManualHabilitado_data()
    {
        QTest::addColumn<bool>("habilitado");
        QTest::addColumn<QString>("cracha");
        QTest::newRow("Manual habilitado: modo de leitura aplicado") << true << QString();
        QTest::newRow("Manual desabilitado: nada muda") << false << "0001";
    }
    void modoLeituraComManualHabilitado()
    {
        QFETCH(bool, habilitado);
        QFETCH(QString, cracha);
        abreForm(QString());
        // The edit is filled before F4 because an emptied edit is the visible sign that the
        // reading mode was applied.
        form->EditCracha->setText(QStringLiteral("0001"));
        form->chkManual->setEnabled(habilitado);
        // F4 must untick printing in both rows; only the fate of the badge text depends on whether
        // Manual is enabled.
        QTest::keyClick(form->EditCracha, Qt::Key_F4);
        confere(QStringLiteral("imp=0"));
        QCOMPARE(form->EditCracha->text(), cracha);
    }

    // A command that fails leaves the keyboard free: the next digits reach the badge edit.
    void comandoComErroLiberaTeclado()
    {
        abreForm<FormOcorrenciasFalham>(QString());
        // Any warning text is accepted, but one has to arrive: Qt Test fails the function when an
        // expected message is not seen. The error must therefore be reported, not silently lost.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
        digita(QStringLiteral("XF12-EX"));
        QVERIFY(AcessoTesteClassificacao::estado(*form).vCodigoBarraUSB.isEmpty());
        // No Enter is sent, so the digits stay in the edit and can be compared.
        QTest::keyClicks(form->EditCracha, QStringLiteral("0001"));
        QCOMPARE(form->EditCracha->text(), QStringLiteral("0001"));
    }

    void teclas_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("focoAntes");
        QTest::addColumn<bool>("impressaoAutomatica");
        // Key codes and modifiers occupy separate bits, so one int can hold both; teclas() splits
        // them again with the modifier mask.
        QTest::addColumn<QList<int>>("teclas"); // key | modifiers
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<int>("passaram");      // presses of the last key that reached the control
        const int alt = int(Qt::AltModifier);
        const QString idade = QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET INFORMAR_IDADE_CLASSIF_FINAL = 1");
        const QString genero = QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET INFORMA_GENERO_PRIMEIRO_PONTO = 1, "
                                              "CONFIRMAR_GENERO_CLAS_FINAL = 1");
        const QString c = QStringLiteral("EditCracha");
        QTest::newRow("F2 manual") << QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET SOLICITA_SENHA_CLASS_FINAL = 0") << c
                                   << true << QList<int>{Qt::Key_F2} << "man=1; foco=EditCracha" << 0;
        QTest::newRow("F3 foco no crachá") << QString() << "DBEditQualidade" << true << QList<int>{Qt::Key_F3}
                                           << "foco=EditCracha" << 0;
        QTest::newRow("F4 impressão automática") << QString() << c << true << QList<int>{Qt::Key_F4} << "imp=0" << 0;
        QTest::newRow("F6 mostra o destino")
            << QString() << c << true << QList<int>{Qt::Key_F6} << "lookups=DBLookupTipificacao; foco=DBLookupTipificacao" << 0;
        // Opening the second list must close the first, since "lookups" has to name just one.
        QTest::newRow("F6 F7: só a última lista")
            << QString() << c << true << QList<int>{Qt::Key_F6, Qt::Key_F7}
            << "lookups=DBLookupTipificacaoCarcaca; foco=DBLookupTipificacaoCarcaca" << 0;
        // The second F6 puts the list away and leaves the focus on its edit only while automatic
        // printing is off; the next row sends the same keys with it on and the list stays.
        QTest::newRow("F6 duas vezes sem impressão automática: guardada")
            << QString() << c << false << QList<int>{Qt::Key_F6, Qt::Key_F6} << "lookups=; foco=DBEditTipificacao" << 0;
        QTest::newRow("F6 duas vezes com impressão automática: continua")
            << QString() << c << true << QList<int>{Qt::Key_F6, Qt::Key_F6}
            << "lookups=DBLookupTipificacao; foco=DBLookupTipificacao" << 0;
        QTest::newRow("F8 com a qualidade do serviço: nada")
            << QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_CLASS_AUTO_CARCACA = 2") << c << true
            << QList<int>{Qt::Key_F8} << "lookups=; foco=EditCracha" << 1;
        // Unlike F6, a second F8 leaves the list open even with automatic printing off.
        QTest::newRow("F8 com a qualidade automática não se guarda")
            << QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_CLASS_AUTO_CARCACA = 1") << c << false
            << QList<int>{Qt::Key_F8, Qt::Key_F8} << "lookups=DBLookupQualidade" << 0;
        // Nothing opens, yet 0 presses reach the control: F5 is swallowed even when unavailable,
        // while F10 and F11 without their panels are passed on and count 1.
        QTest::newRow("F5 sem a escolha do gênero: nada")
            << QString() << c << true << QList<int>{Qt::Key_F5} << "lookups=; foco=EditCracha" << 0;
        QTest::newRow("F5 com a escolha do gênero")
            << genero << c << true << QList<int>{Qt::Key_F5} << "lookups=DBLookupEspecie; foco=DBLookupEspecie" << 0;
        QTest::newRow("F10 sem o painel de idade: passa adiante")
            << QString() << c << true << QList<int>{Qt::Key_F10} << "lookups=; foco=EditCracha" << 1;
        QTest::newRow("F10 com o painel de idade: engolida")
            << idade << c << true << QList<int>{Qt::Key_F10} << "lookups=DBLookupIdade; foco=DBLookupIdade" << 0;
        QTest::newRow("F11 sem endereçamento: passa adiante")
            << QString() << c << true << QList<int>{Qt::Key_F11} << "lookups=; foco=EditCracha" << 1;
        // The counter ignores modifiers, so the 0 covers both presses: neither F12 nor Alt+F12 may
        // reach the control.
        QTest::newRow("F12 e Alt+F12 ao painel de ocorrências")
            << QString() << c << true << QList<int>{Qt::Key_F12, Qt::Key_F12 | alt} << "ocorr=F12,Alt+F12" << 0;
    }
    void teclas()
    {
        QFETCH(QString, sql);
        QFETCH(QString, focoAntes);
        QFETCH(bool, impressaoAutomatica);
        QFETCH(QList<int>, teclas);
        QFETCH(QString, esperado);
        QFETCH(int, passaram);
        abreForm<FormOcorrenciasAnotadas>(sql, ocorrencias);
        // The box is set before the focus, so that `focoAntes` holds when the first key is sent.
        form->CheckBoxEtiqueta->setChecked(impressaoAutomatica);
        foca(focoAntes);
        // Only the bare key is kept, as the counter compares it with QKeyEvent::key(), which
        // carries no modifiers: F12 with Alt becomes F12.
        const int ultima = teclas.last() & ~int(Qt::KeyboardModifierMask);
        // The counter watches the control focused before the first key. When F6 moves the focus to
        // a list, later presses go there and are not counted.
        ContaTecla contador(QApplication::focusWidget(), ultima);
        for (int t : teclas)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(t & ~int(Qt::KeyboardModifierMask)),
                            Qt::KeyboardModifiers(t & int(Qt::KeyboardModifierMask)));
        confere(esperado);
        QCOMPARE(contador.vezes, passaram);
        QCOMPARE(fx->mensagens(), QStringList());
    }

    // With the keyboard reader a badge is read, not pasted: Ctrl+V is refused and what was
    // copied is dropped, unless Manual is ticked.
    void colarNoCracha_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("cracha");
        QTest::addColumn<QString>("areaDeTransferencia");
        QTest::newRow("leitura") << false << QString() << QString();
        QTest::newRow("manual") << true << "000117" << "000117";
    }
    void colarNoCracha()
    {
        QFETCH(bool, manual);
        QFETCH(QString, cracha);
        QFETCH(QString, areaDeTransferencia);
        abreForm(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET SOLICITA_SENHA_CLASS_FINAL = 0"));
        // F2 ticks Manual as an operator would; the login was switched off above, so no password
        // is asked for.
        if (manual)
            QTest::keyClick(form->EditCracha, Qt::Key_F2);
        QCOMPARE(form->chkManual->isChecked(), manual);
        // The clipboard is shared by the whole application and the reading row empties it, so each
        // row writes its own content first.
        QGuiApplication::clipboard()->setText(QStringLiteral("000117"));
        QTest::keyClick(form->EditCracha, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form->EditCracha->text(), cracha);
        QCOMPARE(QGuiApplication::clipboard()->text(), areaDeTransferencia);
    }

    // The printing box with gender confirmation reminds of F9; with Manual ticked under a
    // required login it asks for the login again (refused here: Manual is unticked).
    void impressaoComConfirmacaoDeGenero()
    {
        int logins = 0;
        abreForm<FormLoginUmaVez>(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET CONFIRMAR_GENERO_CLAS_FINAL = 1"), logins);
        // The first login is spent here, so that the one triggered by F4 is the second and is
        // refused.
        QTest::keyClick(form->EditCracha, Qt::Key_F2);
        QVERIFY(form->chkManual->isChecked());
        QTest::keyClick(form->EditCracha, Qt::Key_F4);
        QVERIFY(!form->CheckBoxEtiqueta->isChecked());
        QCOMPARE(fx->mensagens(), QStringList{QStringLiteral("Atenção Confimar Gênero na classificação está ativo é necessário "
                                                             "bipar e etiqueta, confirmar o gênero e acionar o F9")});
        // One login for F2 and one for F4; a third would mean that the box's handler ran more than
        // once.
        QCOMPARE(logins, 2);
        QVERIFY(!form->chkManual->isChecked());
    }

    // Ctrl+Shift+D: a date, something that is not a date (the server's), or nothing.
    void alteraDataAbate_data()
    {
        // An empty answer stands for a prompt left without a date, which must change nothing.
        QTest::addColumn<QString>("resposta");
        QTest::addColumn<int>("dias"); // the slaughter date after, from today
        const QString ontem = QDate::currentDate().addDays(-1).toString(QStringLiteral("dd/MM/yyyy"));
        QTest::newRow("data") << ontem << -1;
        // The text has the right shape, but February has no 31st day, so it does not form a date.
        // The expected 0 takes the server's day to be the same as this machine's.
        QTest::newRow("não é data: a do servidor") << "31/02/2024" << 0;
        QTest::newRow("vazio: mantida") << QString() << -3;
    }
    void alteraDataAbate()
    {
        QFETCH(QString, resposta);
        QFETCH(int, dias);
        abreForm(QString());
        form->CheckBoxEtiqueta->setChecked(false); // identified, not saved
        // The packet is the four-digit badge followed by the date without separators: badge 0001
        // on 5 March 2024 is "000105032024".
        form->DataPacketLeitorPacket(QStringLiteral("0001") + QDate::currentDate().toString(QStringLiteral("ddMMyyyy")));
        QVERIFY(form->cds_Registro->active());
        // Three days ago differs from both yesterday and today, so the three outcomes, date typed,
        // server's date and date kept, cannot be confused.
        form->cxDateEditDataAbate->setDate(QDate::currentDate().addDays(-3));
        fx->dialogos->clear();
        // The answer is queued before the key, because the prompt opens and is answered while the
        // key press is being handled.
        fx->dialogos->answerInput(resposta);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(fx->dialogos->last().caption, QStringLiteral("Alteração Data Abate"));
        QCOMPARE(fx->dialogos->last().text, QStringLiteral("Data Abate:"));
        QCOMPARE(form->DataAbate(), QDate::currentDate().addDays(dias));
        // A changed date closes the identified carcass, which belonged to the former day; with an
        // empty answer the record stays open.
        QCOMPARE(form->cds_Registro->active(), resposta.isEmpty());
        // The label printer is built here from the form, after the change, and must take over the
        // new date.
        if (!resposta.isEmpty())
            QCOMPARE(classificacao::ImpressoraEtiquetas(*form).DataAbate, form->DataAbate());
    }

    // Classifying yesterday's carcass after the date change prints its label with that date
    // and marks it printed; the last label is no longer another day's badge.
    void etiquetaDepoisDaTrocaDeData()
    {
        const QDate ontem = QDate::currentDate().addDays(-1);
        // The layout's query returns the badge and the formatted day, and the marks <<CRACHA>> and
        // <<DIA>> in the label text are replaced by those columns. It is inserted before the form
        // opens, as the parameter set next refers to it by id 80.
        fx->tdb->exec(QStringLiteral(
            "INSERT INTO DRAVO_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL, LAYOUT_ETIQUETA) VALUES (80, "
            "'DIA', 1, 1, 'SELECT 1 ORIGEM, R.CRACHA, TO_CHAR(R.DATA_ABATE, ''DD/MM/YYYY'') DIA FROM DRAVO_PEC.REGISTRO_ABATE R "
            "WHERE R.CRACHA = :CRACHA AND R.DATA_ABATE = :DATA_ABATE AND R.CODIGO_EMPRESA = :EMPRESA', "
            "'^XA^FD<<CRACHA>> <<DIA>>^FS^XZ')"));
        // Three statements: choose layout 80, move record 1001 to yesterday so that it can be
        // classified after the change, and mark 1003 as classified now so that the form opens with
        // a last label.
        abreForm(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET LAYOUT_ETIQUETA_CLASSIFICACAO = 80, "
                                "LOCAL_IMP_ETQ_RASTREABILIDADE = 0; "
                                "UPDATE DRAVO_PEC.REGISTRO_ABATE SET DATA_ABATE = TRUNC(SYSDATE) - 1 WHERE ID_REGISTRO_ABATE = 1001; "
                                "UPDATE DRAVO_PEC.REGISTRO_ABATE SET DATA_CLASSIFICACAO = SYSDATE, USUARIO_CLASSIFICACAO = 'X', "
                                "CLASSIFICADO = 1 WHERE ID_REGISTRO_ABATE = 1003"));
        // Confirms the starting point: without a last badge here, finding it empty after the date
        // change would prove nothing.
        QCOMPARE(AcessoTesteClassificacao::estado(*form).vCracha, QStringLiteral("0003"));
        fx->dialogos->answerInput(ontem.toString(QStringLiteral("dd/MM/yyyy")));
        QTest::keyClick(form->EditCracha, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(AcessoTesteClassificacao::estado(*form).vCracha.isEmpty());
        // The date prompt is dropped from the record, so the empty list expected below concerns
        // the reading alone.
        fx->dialogos->clear();
        form->DataPacketLeitorPacket(QStringLiteral("0001") + ontem.toString(QStringLiteral("ddMMyyyy")));
        QCOMPARE(fx->mensagens(), QStringList());
        // The port's bytes are compared whole: for 4 March 2024 they are "^XA^FD0001
        // 04/03/2024^FS^XZ" and a line break. A second label or a different date would fail.
        QCOMPARE(fx->porta(QStringLiteral("lpt1.prn")),
                 QByteArray("^XA^FD0001 ") + ontem.toString(QStringLiteral("dd/MM/yyyy")).toLatin1() + "^FS^XZ\r\n");
        // NVL turns a mark that was not set into 0, so the comparison with 1 fails clearly when
        // the record was not marked as printed.
        QCOMPARE(fx->tdb->scalar(QStringLiteral("SELECT NVL(IMPRIMIU,0) FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1001"))
                     .toInt(),
                 1);
    }
};

// Generates a main() that creates the QApplication the widgets need and runs the private slots.
// The .moc is included after it because the Q_OBJECT class is defined in a source file, not in a
// header.
QTEST_MAIN(TstClassificacaoComandos)
#include "tst_classificacao_comandos.moc"
