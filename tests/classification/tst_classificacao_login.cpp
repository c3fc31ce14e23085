// The confirmation login: a database user proves himself with his password, which reaches no
// log, message or file.

#include "FixtureClassificacao.h"
#include "classification/U_VerificaSenha.h"
#include "platform/oracle/Oracle.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// Mixed case is needed: the lower-case row must differ from the right password by case alone.
const QString kSenha = QStringLiteral("Tr0ca#Senha");
QStringList g_logs;
// qInstallMessageHandler takes a plain function pointer, which cannot carry the test object, so
// the captured lines go to a list at file scope.
void capturaLog(QtMsgType, const QMessageLogContext &, const QString &texto) { g_logs << texto; }
} // namespace

// Tries the login with users that usuario writes straight into SYS.USER$, first through the dialog
// itself and then through the Manual checkbox that asks for it. Qt's messages are captured from
// before the fixture is built until after it is destroyed. The credential and checkbox slots
// search them for the password, and credenciais also searches the dialogs' texts and the database
// files. Users are created before a login is tried, and the recorded dialogs are cleared so that
// counts start from zero.
class TstClassificacaoLogin : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureClassificacao> fx;
    QtMessageHandler anterior = nullptr;

    // Writes a user (type 1) or a role (type 0) with a verifier in place of the password. The
    // verifier's second argument comes from the number, so equal passwords get different ones: 50
    // gives 395950, padded to "0000395950".
    void usuario(int numero, const QString &nome, int tipo, const QString &senha)
    {
        fx->tdb->exec(QStringLiteral("INSERT INTO SYS.USER$ (USER#, NAME, TYPE#, SPARE4) VALUES (%1, '%2', %3, '%4')")
                          .arg(numero)
                          .arg(nome)
                          .arg(tipo)
                          .arg(oracle::passwordVerifier(senha, QByteArray::number(numero * 7919).rightJustified(10, '0'))));
    }

private Q_SLOTS:
    void init()
    {
        g_logs.clear();
        // Installed before the fixture is created, so that messages from its set-up are captured
        // too.
        anterior = qInstallMessageHandler(capturaLog);
        fx = std::make_unique<FixtureClassificacao>();
        usuario(50, QStringLiteral("SUPERVISOR"), 1, kSenha);
        usuario(51, QStringLiteral("PAPEL_SUP"), 0, kSenha); // a role never logs on
        // Drops the dialogs recorded during set-up; the slots count from zero.
        fx->dialogos->clear();
    }
    void cleanup()
    {
        // The fixture goes first, while the capture is still active; then the earlier handler is
        // put back.
        fx.reset();
        qInstallMessageHandler(anterior);
    }

    void credenciais_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<bool>("conecta");
        QTest::newRow("certa, nome em minúsculas") << "supervisor" << kSenha << true;
        // Differs from the right password in its last letter only.
        QTest::newRow("senha errada") << "SUPERVISOR" << "Tr0ca#Senhx" << false;
        QTest::newRow("senha em minúsculas") << "SUPERVISOR" << kSenha.toLower() << false;
        QTest::newRow("usuário desconhecido") << "FULANO" << kSenha << false;
        // The role's verifier matches this password, so its type alone has to cause the refusal.
        QTest::newRow("papel, não usuário") << "PAPEL_SUP" << kSenha << false;
        QTest::newRow("usuário sem senha definida") << "OPERADOR" << kSenha << false;
        QTest::newRow("senha vazia") << "SUPERVISOR" << "" << false;
    }
    void credenciais()
    {
        QFETCH(QString, usuario);
        QFETCH(QString, senha);
        QFETCH(bool, conecta);
        TF_VerificaSenha d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.Usuario->setText(usuario);
        d.Senha->setText(senha);
        d.B_Ok->click();
        QCOMPARE(d.Conectou, conecta);
        // The field holds the name in upper case after a refusal as well as after a success, which
        // is how "supervisor" finds SUPERVISOR.
        QCOMPARE(d.Usuario->text(), usuario.toUpper());
        if (conecta) {
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QCOMPARE(fx->dialogos->count(), 0);
        } else {
            QVERIFY(d.isVisible());
            // Each refused row expects the same single text, so the message does not tell an
            // unknown user from a wrong password.
            QCOMPARE(fx->mensagens(), QStringList{QStringLiteral("Senha e usuário não combinam !")});
            QCOMPARE(fx->dialogos->last().type, ui::DialogType::Error);
        }
        // The password is in no log, no message and no byte of the database.
        if (!senha.isEmpty()) {
            // Reached only with a password that is not empty: contains() is true for an empty text
            // and would fail on the first line.
            for (const QString &l : std::as_const(g_logs))
                QVERIFY2(!l.contains(senha), qPrintable(l));
            for (const QString &m : fx->mensagens())
                QVERIFY(!m.contains(senha));
            // With write-ahead logging, SQLite may still hold recent pages in the "-wal" file, so
            // both are read. A file that cannot be opened is skipped, as when there is no such
            // log.
            for (const QString &sufixo : {QString(), QStringLiteral("-wal")}) {
                QFile f(fx->tdb->path() + sufixo);
                if (f.open(QIODevice::ReadOnly))
                    QVERIFY(!f.readAll().contains(senha.toUtf8()));
            }
        }
    }

    void teclas()
    {
        TF_VerificaSenha d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Enter in the user with no password moves on instead of trying to log on.
        d.Usuario->setText(QStringLiteral("supervisor"));
        d.Senha->clear();
        d.Usuario->setFocus();
        // The key goes to the dialog and not to a field, so its handler has to work from the focus
        // and the empty password.
        QTest::keyClick(&d, Qt::Key_Return);
        QVERIFY(d.Senha->hasFocus());
        QCOMPARE(fx->dialogos->count(), 0);
        QVERIFY(d.isVisible());
        // Enter with both filled logs on.
        d.Senha->setText(kSenha);
        // The focus is now in the password, where the previous Return left it.
        QTest::keyClick(&d, Qt::Key_Return);
        QVERIFY(d.Conectou);
        QVERIFY(!d.isVisible());
    }

    void esc_cancela()
    {
        TF_VerificaSenha d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.Usuario->setText(QStringLiteral("SUPERVISOR"));
        // Both fields hold valid credentials, so only Escape accounts for the missing login.
        d.Senha->setText(kSenha);
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(!d.Conectou);
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(fx->dialogos->count(), 0);
    }

    // Ticking Manual with the login required: it stays ticked only for a user who logs on and
    // whose employee may type badges.
    void manualSupervisionado_data()
    {
        QTest::addColumn<QString>("resposta");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("mensagem");
        // The scripted answer is the name, a line break and the password in one string.
        const QString senha = QStringLiteral("\n") + kSenha;
        QTest::newRow("com permissão") << "supervisor" + senha << true << QString();
        // This user's password is right, so the refusal can only come from the permission of 0 on
        // the employee row.
        QTest::newRow("sem permissão") << "OPERADOR2" + senha << false
                                       << "\rUsuário sem permissão para digitação manual de Crachá! \rVerifique as "
                                          "permissões no cadastro de funcionário!";
        QTest::newRow("senha errada") << "SUPERVISOR\nerrada" << false << "Senha e usuário não combinam !";
    }
    void manualSupervisionado()
    {
        QFETCH(QString, resposta);
        QFETCH(bool, manual);
        QFETCH(QString, mensagem);
        usuario(52, QStringLiteral("OPERADOR2"), 1, kSenha);
        // USERNAME ties the employee to the database user. The two employees differ in their
        // permission, 1 here and 0 for OPERADOR2.
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_RH.FUNCIONARIO (ID_FUNCIONARIO, NOME, USERNAME, PERMITE_DIGIT_MANUAL_CRACHA) "
                                     "VALUES (9001, 'SUPERVISOR', 'SUPERVISOR', 1)"));
        fx->tdb->exec(QStringLiteral("INSERT INTO DRAVO_RH.FUNCIONARIO (ID_FUNCIONARIO, NOME, USERNAME, PERMITE_DIGIT_MANUAL_CRACHA) "
                                     "VALUES (9002, 'OPERADOR2', 'OPERADOR2', 0)"));
        // Turns the login on before the form is created, so the form finds it set whenever it
        // reads it.
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET SOLICITA_SENHA_CLASS_FINAL = 1"));
        TF_ClassificacaoFinal form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Forgets what opening the form recorded, so that message 0 below is the login question.
        fx->dialogos->clear();
        fx->dialogos->answerInput(resposta);
        // A click, unlike setChecked, also emits clicked, as a user's action would.
        form.chkManual->click();
        QCOMPARE(form.chkManual->isChecked(), manual);
        const QStringList m = fx->mensagens();
        QCOMPARE(m.value(0), QStringLiteral("Digite o nome do usuário e a senha"));
        // value(1) gives an empty string when there is no second message, which is what the
        // permitted row expects.
        QCOMPARE(m.value(1), mensagem);
        for (const QString &l : std::as_const(g_logs))
            QVERIFY2(!l.contains(kSenha), qPrintable(l));
    }
};

QTEST_MAIN(TstClassificacaoLogin)
#include "tst_classificacao_login.moc"
