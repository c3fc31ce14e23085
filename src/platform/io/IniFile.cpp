/*
 * Holds an ini file as a list of text lines and scans that list at each lookup, so there is no
 * index to keep in step with it. A lookup finds the section header, takes the lines up to the next
 * header as its body and searches them for the key. Edits change the list in memory and reach the
 * disk only through save.
 */
#include "IniFile.h"

#include "platform/rtl/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace io {

bool IniFile::isSectionHeader(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    if (name)
        *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

QString IniFile::keyOf(const QString &line)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return QString();
    // A line that begins with '=' (eq 0) has no key, just like one without '=' (eq -1).
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    return eq <= 0 ? QString() : t.left(eq).trimmed();
}

IniFile::IniFile(const QString &path) : m_path(path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    m_exists = true;
    const QByteArray bytes = f.readAll();
    // One CR LF is enough to make save end every line that way, even if the file mixed both kinds.
    m_crlf = bytes.isEmpty() || bytes.contains("\r\n");
    QString text = rtl::fromCp1252(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_lines = text.split(QLatin1Char('\n'));
    // "a\n" splits into "a" and an empty string. Since save ends each line itself, keeping the
    // empty one would add a blank line at every save.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast(); // the final line end
}

int IniFile::sectionLine(const QString &section) const
{
    // When a section name occurs twice, the first header wins and lookups do not see the keys
    // under the second.
    QString name;
    for (int i = 0; i < m_lines.size(); ++i)
        if (isSectionHeader(m_lines[i], &name) && name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int IniFile::sectionEnd(int header) const
{
    int i = header + 1;
    while (i < m_lines.size() && !isSectionHeader(m_lines[i]))
        ++i;
    return i;
}

int IniFile::keyLine(int header, const QString &key) const
{
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (keyOf(m_lines[i]).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool IniFile::hasSection(const QString &section) const { return sectionLine(section) >= 0; }

QStringList IniFile::sections() const
{
    QStringList out;
    QString name;
    for (const QString &l : m_lines)
        if (isSectionHeader(l, &name))
            out << name;
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    const int h = sectionLine(section);
    if (h < 0)
        return out;
    const int end = sectionEnd(h);
    for (int i = h + 1; i < end; ++i)
        if (const QString k = keyOf(m_lines[i]); !k.isNull())
            out << k;
    return out;
}

QString IniFile::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    const int h = sectionLine(section);
    const int k = h < 0 ? -1 : keyLine(h, key);
    if (k < 0)
        return defaultValue;
    // Cut at the first '=', so "Cmd=a=b" gives "a=b".
    const QString &line = m_lines[k];
    return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString line = key + QLatin1Char('=') + value;
    int h = sectionLine(section);
    if (h < 0) {
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines << QString();
        m_lines << QLatin1Char('[') + section + QLatin1Char(']') << line;
        return;
    }
    if (const int k = keyLine(h, key); k >= 0) {
        m_lines[k] = line;
        return;
    }
    // After the section's last non-blank line.
    int at = sectionEnd(h);
    // With the header at 3, a key at 4, a blank at 5 and the next header at 6, `at` goes from 6 to
    // 5: the new line follows the key and the blank still separates the sections.
    while (at > h + 1 && m_lines[at - 1].trimmed().isEmpty())
        --at;
    m_lines.insert(at, line);
}

bool IniFile::save() const
{
    if (m_path.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QString eol = m_crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    for (const QString &l : m_lines)
        text += l + eol;
    // QSaveFile remembers a failed write, so commit returns false for it too.
    f.write(rtl::toCp1252(text));
    return f.commit();
}

} // namespace io
