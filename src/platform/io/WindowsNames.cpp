/*
 * Translates the Windows names a station uses (ports, printers, folders, files) into local
 * devices, print targets and paths. The lookups consult the mapping ini that mappingFile() names,
 * and fall back to built-in rules when it has no entry. Paths go through localPath, which rests on
 * workingFolder; findFileNoCase then finds a file whose name differs in letter case.
 * mappingProblems reads the same ini line by line to report entries the lookups would ignore, and
 * its answers are the one state kept between calls, under a mutex.
 */
#include "WindowsNames.h"

#include "IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace io {

namespace {

// Built anew for each lookup, so a change of DRAVO_IO_MAP applies from the next call on.
IniFile mapping() { return IniFile(mappingFile()); }

QString withSlash(QString folder)
{
    // cleanPath drops a trailing slash except for the root, so the result ends with exactly one
    // and callers can append a name directly.
    folder = QDir::cleanPath(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString normalized(QString windowsPath)
{
    windowsPath.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // The size test keeps a lone backslash. "C:/Work/" becomes "C:\Work", the form in which
    // localPath compares prefixes.
    while (windowsPath.endsWith(QLatin1Char('\\')) && windowsPath.size() > 1)
        windowsPath.chop(1);
    return windowsPath;
}

} // namespace

QString mappingFile()
{
    const QString env = qEnvironmentVariable("DRAVO_IO_MAP");
    if (!env.isEmpty())
        return env;
    // applicationDirPath needs an application object; before there is one, the current folder
    // stands in.
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return dir + QStringLiteral("/dravo-io.ini");
}

namespace {

int scaleSetting(const QString &key, int fallback, int floor)
{
    bool ok = false;
    const int v = mapping().value(QStringLiteral("scale"), key).trimmed().toInt(&ok);
    // The floor applies to a number read from the file, while a missing or non-numeric value gives
    // the fallback: for silence_ms, "100" gives 500 and "abc" gives 5000.
    return ok ? qMax(v, floor) : fallback;
}

} // namespace

int scaleSilenceMs() { return scaleSetting(QStringLiteral("silence_ms"), 5000, 500); }

// The silence allowed grows with the polling interval: at 1000 ms and the default of 5 unanswered
// polls it is 5000 ms. An interval of zero or less counts as 1 ms.
int scaleSilenceMsPolled(int intervalMs) { return qMax(intervalMs, 1) * scaleSetting(QStringLiteral("unanswered"), 5, 2); }

// Exactly 1 turns it on; 2 or a word reads as off.
bool scaleSendsOnChange() { return scaleSetting(QStringLiteral("on_change"), 0, 0) == 1; }

namespace {

Q_LOGGING_CATEGORY(lcMapa, "dravo.io.mapa")

// Why the mapping ignores `linha`, a line of section `secao` (null before any header); empty
// when the line says something the mapping uses, or nothing (blank, a comment).
QString naoEntendida(const QString &secao, const QString &linha)
{
    const QString t = linha.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return QString();
    // Headers are judged before the test for a missing section, or the first header of the file
    // would be reported as lying outside one.
    if (QString nome; IniFile::isSectionHeader(t, &nome)) {
        static const QStringList secoes{QStringLiteral("serial"), QStringLiteral("printers"), QStringLiteral("folders"),
                                        QStringLiteral("shared"), QStringLiteral("scale")};
        return secoes.contains(nome, Qt::CaseInsensitive)
                   ? QString()
                   : QStringLiteral("seção desconhecida: as seções são [serial], [printers], [folders], [shared] e "
                                    "[scale]");
    }
    const QString chave = IniFile::keyOf(t);
    if (chave.isEmpty())
        return QStringLiteral("falta \"NOME=VALOR\"");
    if (secao.isNull())
        return QStringLiteral("fora de uma seção");
    auto e = [&chave](const char *nome) { return chave.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0; };
    // Keys are checked in [scale] and [folders] alone; in [serial], [printers] and [shared] they
    // are port names, which can be anything.
    if (secao.compare(QLatin1String("scale"), Qt::CaseInsensitive) == 0 && !e("silence_ms") && !e("unanswered") && !e("on_change"))
        return QStringLiteral("chave desconhecida em [scale]: as chaves são silence_ms, unanswered e on_change");
    if (secao.compare(QLatin1String("folders"), Qt::CaseInsensitive) == 0 && !e("working") && !e("temp") &&
        !chave.contains(QLatin1Char('\\')))
        return QStringLiteral("chave desconhecida em [folders]: working, temp ou uma pasta do Windows (C:\\Work)");
    return QString();
}

} // namespace

QStringList mappingProblems()
{
    // Once per file as it stands: a file edited (or another one named) is looked at again.
    static QMutex guarda;
    static QHash<QString, QStringList> lidos;
    // Held while the file is read too, so threads asking at the same time parse and log it once.
    const QMutexLocker trava(&guarda);
    const QString arquivo = mappingFile();
    const QFileInfo fi(arquivo);
    // Path, size and modification time in milliseconds identify the file's state. A repeated call
    // with the same three returns the stored list and logs nothing.
    const QString chave = QStringLiteral("%1|%2|%3").arg(arquivo).arg(fi.size()).arg(fi.lastModified().toMSecsSinceEpoch());
    if (const auto it = lidos.constFind(chave); it != lidos.cend())
        return *it;
    QStringList problemas;
    const QStringList linhas = IniFile(arquivo).lines();
    QString secao;
    bool secaoDesconhecida = false;
    for (int i = 0; i < linhas.size(); ++i) {
        // Judged against the section in force before this line; a header changes `secao` only
        // afterwards.
        const QString motivo = naoEntendida(secao, linhas[i]);
        if (QString nome; IniFile::isSectionHeader(linhas[i], &nome)) {
            secao = nome;
            secaoDesconhecida = !motivo.isEmpty();
        } else if (secaoDesconhecida) {
            continue; // its header said it for the whole section
        }
        // Line numbers count from 1. The line's text and the reason go in through one arg call, so
        // a "%4" written in the ini line is not replaced by the reason.
        if (!motivo.isEmpty())
            problemas << QStringLiteral("%1, linha %2: \"%3\" (%4)").arg(arquivo).arg(i + 1).arg(linhas[i].trimmed(), motivo);
    }
    for (const QString &p : problemas)
        qCWarning(lcMapa).noquote() << QStringLiteral("linha não entendida em") << p;
    lidos.insert(chave, problemas);
    return problemas;
}

QString withMappingProblems(const QString &texto)
{
    QStringList partes;
    if (!mappingProblems().isEmpty())
        partes << QStringLiteral("Linhas ignoradas do arquivo de portas e pastas: ") + mappingProblems().join(QStringLiteral("; ")) +
                      QLatin1Char('.');
    if (!texto.isEmpty())
        partes << texto;
    return partes.join(QLatin1Char('\n'));
}

QString serialDevice(const QString &portName)
{
    const QString name = portName.trimmed();
    if (name.startsWith(QLatin1Char('/')))
        return name;
    // The mapping comes before the COM rule, so an entry for COM1 overrides /dev/ttyS0. An
    // absolute path has already returned and cannot be remapped.
    const QString mapped = mapping().value(QStringLiteral("serial"), name);
    if (!mapped.isEmpty())
        return mapped;
    static const QRegularExpression com(QStringLiteral("^COM(\\d+)$"), QRegularExpression::CaseInsensitiveOption);
    // Windows counts ports from 1 and Linux from 0: COM3 is /dev/ttyS2. COM0, or a number too
    // large for int, fails the test and falls through to /dev/ plus the name.
    if (const auto m = com.match(name); m.hasMatch() && m.captured(1).toInt() > 0)
        return QStringLiteral("/dev/ttyS%1").arg(m.captured(1).toInt() - 1);
    return QStringLiteral("/dev/") + name;
}

PrinterTarget printerTarget(const QString &portName)
{
    const QString name = portName.trimmed();
    const QString mapped = mapping().value(QStringLiteral("printers"), name);
    if (!mapped.isEmpty()) {
        const qsizetype colon = mapped.indexOf(QLatin1Char(':'));
        // Without a colon, left(-1) gives the whole text, so a bare "cups" is still recognised and
        // leaves the name empty. An unknown kind falls through to the plain path, colon included.
        const QString kind = mapped.left(colon).toLower();
        const QString rest = colon < 0 ? QString() : mapped.mid(colon + 1).trimmed();
        if (kind == QLatin1String("file"))
            return {PrinterTarget::File, rest};
        if (kind == QLatin1String("device"))
            return {PrinterTarget::Device, rest};
        if (kind == QLatin1String("cups"))
            return {PrinterTarget::Cups, rest};
        return {PrinterTarget::File, mapped}; // a plain path
    }
    static const QRegularExpression lpt(QStringLiteral("^LPT(\\d+):?$"), QRegularExpression::CaseInsensitiveOption);
    // LPT1 and "LPT1:" both give /dev/usb/lp0.
    if (const auto m = lpt.match(name); m.hasMatch() && m.captured(1).toInt() > 0)
        return {PrinterTarget::Device, QStringLiteral("/dev/usb/lp%1").arg(m.captured(1).toInt() - 1)};
    const QString upper = name.toUpper();
    if (upper == QLatin1String("PRN") || upper == QLatin1String("TSPRN") || name.isEmpty())
        return {PrinterTarget::Cups, QString()};
    if (upper == QLatin1String("GENERIC"))
        return {PrinterTarget::Cups, QStringLiteral("Generic")};
    // A network printer is known by its share name alone: "\\servidor\Fila" gives the queue
    // "Fila".
    if (name.startsWith(QLatin1String("\\\\")))
        return {PrinterTarget::Cups, normalized(name).section(QLatin1Char('\\'), -1)};
    if (name.startsWith(QLatin1Char('/')))
        return {PrinterTarget::File, name};
    return {PrinterTarget::Cups, name};
}

bool printerShared(const QString &portName)
{
    const QString v = mapping().value(QStringLiteral("shared"), portName.trimmed()).trimmed().toLower();
    return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("sim");
}

QString workingFolder()
{
    const QString mapped = mapping().value(QStringLiteral("folders"), QStringLiteral("working"));
    return withSlash(mapped.isEmpty() ? QDir::currentPath() : mapped);
}

QString tempFolder()
{
    const QString mapped = mapping().value(QStringLiteral("folders"), QStringLiteral("temp"));
    return withSlash(mapped.isEmpty() ? QDir::tempPath() : mapped);
}

QString localPath(const QString &windowsPath)
{
    // Already a local path (checked before the slashes turn into backslashes).
    if (windowsPath.trimmed().startsWith(QLatin1Char('/')) && !windowsPath.contains(QLatin1Char('\\')))
        return windowsPath.trimmed();
    const QString path = normalized(windowsPath.trimmed());
    const IniFile map = mapping();

    // The longest mapped prefix (C:\Work by default).
    QString bestKey;
    QString bestDir;
    QStringList keys = map.keys(QStringLiteral("folders"));
    // Added only when the file does not map it; its lookup then gives an empty value and the
    // folder becomes "work" under the working folder.
    if (!keys.contains(QStringLiteral("C:\\Work"), Qt::CaseInsensitive))
        keys << QStringLiteral("C:\\Work");
    for (const QString &key : keys) {
        if (!key.contains(QLatin1Char('\\')))
            continue; // "working", "temp"
        const QString k = normalized(key);
        // The prefix must end at a backslash or at the end of the path, so C:\Work does not
        // capture C:\Workshop.
        const bool matches = path.compare(k, Qt::CaseInsensitive) == 0 ||
                             (path.startsWith(k + QLatin1Char('\\'), Qt::CaseInsensitive));
        // With C:\Work and C:\Work\Sons both mapped, C:\Work\Sons\a.wav takes the second, whatever
        // their order in the file.
        if (matches && k.size() > bestKey.size()) {
            bestKey = k;
            // Looked up under the key as written, since the normalized form may differ from it.
            bestDir = map.value(QStringLiteral("folders"), key);
            if (bestDir.isEmpty())
                bestDir = workingFolder() + QStringLiteral("work");
        }
    }
    QString rest;
    QString base;
    if (!bestKey.isEmpty()) {
        base = withSlash(bestDir);
        rest = path.mid(bestKey.size());
    } else if (path.size() >= 2 && path[1] == QLatin1Char(':')) {
        base = workingFolder() + path[0].toLower() + QLatin1Char('/');
        rest = path.mid(2);
    } else {
        base = workingFolder(); // relative, ".\x" included
        rest = path;
        if (rest.startsWith(QLatin1String(".\\")))
            rest = rest.mid(2);
        else if (rest == QLatin1String("."))
            rest.clear();
    }
    // `base` already ends with a slash, so the separator left after the prefix or the drive must
    // go.
    while (rest.startsWith(QLatin1Char('\\')))
        rest = rest.mid(1);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The mapped folder itself comes back with its slash; a subfolder does not, as normalized()
    // removed its trailing backslash.
    return rest.isEmpty() ? base : base + rest;
}

QString privateTempFolder(const QString &name, const QString &purpose)
{
    const QString folder = tempFolder() + name + QLatin1Char('/');
    // Creates just the parents; the last folder is left to mkdir, which gives it mode 0700 from
    // the start.
    QDir().mkpath(tempFolder());
    const QByteArray path = QFile::encodeName(folder);
    // A folder that already exists is no failure here; the checks below decide whether it can be
    // used.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        // Copied at once, because building the messages may change errno.
        const int e = errno;
        if (e == EROFS || e == EACCES || e == EPERM)
            throw FolderError(QStringLiteral("Não foi possível criar a pasta \"%1\" para %2: a pasta temporária "
                                             "\"%3\" não permite gravação (somente leitura).")
                                  .arg(folder, purpose, tempFolder()));
        throw FolderError(QStringLiteral("Não foi possível criar a pasta \"%1\": %2")
                              .arg(folder, QString::fromLocal8Bit(std::strerror(e))));
    }
    // The entry and the folder it leads to must both be ours, or another user could read or
    // plant what the station keeps there.
    struct stat entrada{}, pasta{};
    const uid_t eu = ::geteuid();
    if (::lstat(path.constData(), &entrada) != 0 || ::stat(path.constData(), &pasta) != 0 || !S_ISDIR(pasta.st_mode))
        throw FolderError(QStringLiteral("\"%1\" não é uma pasta utilizável para %2.").arg(folder, purpose));
    if (entrada.st_uid != eu || pasta.st_uid != eu)
        throw FolderError(QStringLiteral("A pasta \"%1\" pertence a outro usuário e não será usada para %2. "
                                         "Remova-a ou mude o seu dono.")
                              .arg(folder, purpose));
    if ((pasta.st_mode & 077) != 0)
        ::chmod(path.constData(), 0700);
    return folder;
}

QString findFileNoCase(const QString &path)
{
    const QFileInfo fi(path);
    // An exact match wins, so the folder is listed only when needed.
    if (fi.isFile())
        return fi.absoluteFilePath();
    const QDir dir = fi.absoluteDir();
    if (!dir.exists())
        return QString();
    // Letter case is ignored in the file name alone; the folders of the path must match as
    // written.
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden))
        if (entry.compare(fi.fileName(), Qt::CaseInsensitive) == 0)
            return dir.absoluteFilePath(entry);
    return QString();
}

} // namespace io
