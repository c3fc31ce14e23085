// An ini file read and written line by line, the way the Windows profile routines treat it:
// only the key lines that change are rewritten; every other line (comments, blank lines, a first
// line such as "[PORTA] COM1" that is not a section header) stays where it was. QSettings would
// reorder, re-escape and drop such lines.
//
// Sections and keys compare without regard to letter case. A section header is a line whose
// trimmed text starts with '[' and ends with ']'. Files are Windows-1252, as the stations'
// ini files are on their original platform; the line ending of an existing file is kept
// (CR LF for a new file).
#pragma once

#include <QString>
#include <QStringList>

namespace io {

class IniFile {
public:
    IniFile() = default;
    // Reads `path` when it exists (a missing file is an empty one).
    explicit IniFile(const QString &path);

    QString path() const { return m_path; }
    bool exists() const { return m_exists; }

    QStringList lines() const { return m_lines; }

    // How this class reads one line: a section header (its name in `name`), a "key=value" line
    // (its key; null for anything else: blank, a comment, a line without "=").
    static bool isSectionHeader(const QString &line, QString *name = nullptr);
    static QString keyOf(const QString &line);

    bool hasSection(const QString &section) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;
    QString value(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    void setValue(const QString &section, const QString &key, const QString &value);

    // Writes the lines back (through a temporary file, so a failure leaves the old file).
    // Creates the folder when missing. Returns false on failure.
    bool save() const;

private:
    int sectionLine(const QString &section) const; // index of the header, -1 when absent
    int sectionEnd(int header) const;              // index of the next header (or size)
    int keyLine(int header, const QString &key) const;

    QString m_path;
    QStringList m_lines;
    bool m_exists = false;
    bool m_crlf = true;
};

} // namespace io
