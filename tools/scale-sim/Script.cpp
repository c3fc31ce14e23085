/*
 * Turns the text of a scale-sim script into the list of steps the simulator plays. lerScript cuts
 * the text into commands, tokens splits each one into words, and numero and desescapar convert the
 * arguments. Escapes travel through tokens undecoded and are resolved later by desescapar, so the
 * two must agree on what a backslash means. Parsing stops at the first error, which lerScript
 * rethrows with the number of the command.
 */
#include "Script.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Splits on blanks outside quotes. temToken tells an empty quoted word from no word at all, so
// `garbage ""` gives two tokens. Quotes may open inside a word: ab"c d"e is the single token abc
// de.
QStringList tokens(const QString &linha)
{
    QStringList out;
    QString atual;
    bool aspas = false, temToken = false;
    for (qsizetype i = 0; i < linha.size(); ++i) {
        const QChar c = linha[i];
        if (aspas) {
            // Inside quotes a backslash and the character after it are kept as a pair, so \" does
            // not end the text.
            if (c == u'\\' && i + 1 < linha.size()) {
                atual += c;
                atual += linha[++i];
            } else if (c == u'"') {
                aspas = false;
            } else {
                atual += c;
            }
        } else if (c == u'"') {
            aspas = temToken = true;
        } else if (c.isSpace()) {
            if (temToken)
                out << atual;
            atual.clear();
            temToken = false;
        } else {
            atual += c;
            temToken = true;
        }
    }
    if (aspas)
        throw ErroScript("aspas sem fechamento");
    if (temToken)
        out << atual;
    return out;
}

// Reads the point as decimal separator whatever the locale: "12.5" is accepted and "12,5" is
// rejected.
double numero(const QString &s)
{
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok)
        throw ErroScript((QStringLiteral("número inválido: ") + s).toStdString());
    return v;
}

} // namespace

QByteArray desescapar(const QString &texto)
{
    QByteArray out;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c != u'\\' || i + 1 >= texto.size()) {
            out += char(c.unicode() & 0xFF);
            continue;
        }
        const QChar e = texto[++i];
        if (e == u'r')
            out += '\r';
        else if (e == u'n')
            out += '\n';
        else if (e == u't')
            out += '\t';
        else if (e == u'x' && i + 2 < texto.size()) {
            bool ok = false;
            const int v = texto.mid(i + 1, 2).toInt(&ok, 16);
            if (!ok)
                throw ErroScript((QStringLiteral("escape inválido: \\x") + texto.mid(i + 1, 2)).toStdString());
            out += char(v);
            i += 2;
        } else
            out += char(e.unicode() & 0xFF);
    }
    return out;
}

QList<Passo> lerScript(const QString &texto)
{
    QList<Passo> passos;
    // The cut ignores quotes, as does the one for # below; a quoted text can carry these
    // characters as \x3B and \x23. Empty pieces stay in the list and are counted, so in a script
    // with one command per line the number in an error is the line number.
    QStringList linhas = texto.split(QRegularExpression(QStringLiteral("[;\\n]")));
    int n = 0;
    for (QString linha : linhas) {
        ++n;
        const qsizetype comentario = linha.indexOf(u'#');
        if (comentario >= 0)
            linha.truncate(comentario);
        QStringList t;
        try {
            t = tokens(linha);
            if (t.isEmpty())
                continue;
            Passo p;
            const QString cmd = t.takeFirst().toLower();
            QStringList args;
            for (const QString &a : t) {
                // Modifiers may stand anywhere after the command and are taken out before the
                // arguments are counted. "weight 120.5 x3 unstable" leaves one argument, with
                // vezes 3 and instavel set. A count that is not positive, such as x0, stays among
                // the arguments.
                if (a.size() > 1 && a[0] == u'x' && a.mid(1).toInt() > 0)
                    p.vezes = a.mid(1).toInt();
                else if (a == QLatin1String("unstable"))
                    p.instavel = true;
                else
                    args << a;
            }
            auto exige = [&](int quantos) {
                if (args.size() != quantos)
                    throw ErroScript((QStringLiteral("argumentos errados para ") + cmd).toStdString());
            };
            if (cmd == QLatin1String("every") || cmd == QLatin1String("pause")) {
                exige(1);
                p.tipo = cmd == QLatin1String("every") ? Passo::Every : Passo::Pause;
                p.ms = int(numero(args[0]));
            } else if (cmd == QLatin1String("weight")) {
                exige(1);
                p.tipo = Passo::Weight;
                p.kg = numero(args[0]);
            } else if (cmd == QLatin1String("swing")) {
                exige(2);
                p.tipo = Passo::Swing;
                p.kg = numero(args[0]);
                p.delta = numero(args[1]);
                p.instavel = true;
            } else if (cmd == QLatin1String("garbage")) {
                // The text is optional here; with two or more arguments the call to exige(1)
                // throws.
                if (args.size() > 1)
                    exige(1);
                p.tipo = Passo::Garbage;
                p.texto = args.isEmpty() ? QByteArray("-ERR-") : desescapar(args[0]);
            } else if (cmd == QLatin1String("raw") || cmd == QLatin1String("code")) {
                exige(1);
                p.tipo = cmd == QLatin1String("raw") ? Passo::Raw : Passo::Code;
                p.texto = desescapar(args[0]);
                if (p.tipo == Passo::Code)
                    p.texto += '\r';
            } else if (cmd == QLatin1String("until") || cmd == QLatin1String("mark")) {
                exige(1);
                p.tipo = cmd == QLatin1String("until") ? Passo::Until : Passo::Mark;
                p.texto = desescapar(args[0]);
            } else if (cmd == QLatin1String("loop")) {
                exige(0);
                p.tipo = Passo::Loop;
            } else {
                throw ErroScript((QStringLiteral("comando desconhecido: ") + cmd).toStdString());
            }
            passos << p;
        } catch (const ErroScript &e) {
            // Errors from tokens, numero and desescapar arrive here too, since they are called
            // inside the try.
            throw ErroScript(QStringLiteral("script, comando %1: %2").arg(n).arg(QString::fromUtf8(e.what())).toStdString());
        }
    }
    return passos;
}
