/*
 * Looks up interface texts by language, in two independent ways. LangTexts holds texts added in
 * code and follows the language number of a LangDispatcher, relaying its change signal.
 * GridLocalizer reads its texts from a file, one section per language, and falls back to the
 * caller's built-in text.
 */
#include "Translation.h"

#include <QFile>
#include <QTextStream>
#include <stdexcept>

namespace ui {

LangDispatcher::LangDispatcher(QObject *parent) : QObject(parent) {}

void LangDispatcher::setActiveLanguage(int language)
{
    if (language < 1 || language > m_languages.size() || language == m_active)
        return;
    // Stored before the signal, so slots that ask for activeLanguage() get the new number.
    m_active = language;
    Q_EMIT languageChanged(language);
}

LangTexts::LangTexts(LangDispatcher *dispatcher, QObject *parent) : QObject(parent), m_dispatcher(dispatcher)
{
    if (dispatcher)
        connect(dispatcher, &LangDispatcher::languageChanged, this, &LangTexts::languageChanged);
}

void LangTexts::add(const QString &key, const QString &pt, const QString &es, const QString &en)
{
    m_texts.insert(key, QStringList{pt, es, en});
}

QString LangTexts::text(const QString &key) const
{
    const QStringList t = m_texts.value(key);
    if (t.isEmpty())
        return QString();
    const int lang = m_dispatcher ? m_dispatcher->activeLanguage() : 1;
    // Languages count from 1 and the list from 0: Spanish, 2, reads index 1.
    const QString s = t.value(lang - 1);
    return s.isEmpty() ? t.first() : s;
}

void GridLocalizer::loadFromFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error(QStringLiteral("Não foi possível ler o arquivo de tradução %1: %2")
                                     .arg(path, f.errorString()).toStdString());
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    // Filled apart from m_sections, so a malformed file throws and leaves the texts loaded earlier
    // in place.
    decltype(m_sections) sections;
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        ++lineNo;
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')) && line.size() > 2) {
            sections.push_back({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // Rejects a missing '=' (-1), an empty id (0) and an entry ahead of the first section.
        // Only the first '=' splits: "A=b=c" gives id "A" and text "b=c".
        if (eq <= 0 || sections.isEmpty())
            throw std::runtime_error(QStringLiteral("Arquivo de tradução inválido: %1, linha %2")
                                         .arg(path).arg(lineNo).toStdString());
        sections.last().second.insert(line.left(eq).trimmed(), line.mid(eq + 1));
    }
    m_sections = sections;
}

QStringList GridLocalizer::languageNames() const
{
    QStringList l;
    for (const auto &s : m_sections)
        l << s.first;
    return l;
}

void GridLocalizer::setLanguageIndex(int index)
{
    if (index < -1)
        index = -1;
    // With three sections, 7 becomes 2; with none, every index ends as -1, meaning no language.
    // Load the file first, or the choice is lost.
    if (index >= m_sections.size())
        index = int(m_sections.size()) - 1;
    m_index = index;
}

QString GridLocalizer::text(const QString &id, const QString &builtIn) const
{
    // The upper bound matters after a reload: loadFromFile keeps m_index, which may lie past the
    // end of a shorter file.
    if (!m_active || m_index < 0 || m_index >= m_sections.size())
        return builtIn;
    return m_sections[m_index].second.value(id, builtIn);
}

} // namespace ui
