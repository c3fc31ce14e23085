#pragma once
// Form translation: one dispatcher per library holds the active language (1 Portuguese,
// 2 Spanish, 3 English); each translated form keeps its texts per language and follows it.

#include <QHash>
#include <QObject>
#include <QStringList>

namespace ui {

class LangDispatcher : public QObject {
    Q_OBJECT
public:
    explicit LangDispatcher(QObject *parent = nullptr);
    QStringList languages() const { return m_languages; }
    int activeLanguage() const { return m_active; }
    // Out-of-range numbers are ignored, as the original component does.
    void setActiveLanguage(int language);
Q_SIGNALS:
    void languageChanged(int language);

private:
    QStringList m_languages{QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")};
    int m_active = 1;
};

// The texts of one form: key -> {Portuguese, Spanish, English}.
class LangTexts : public QObject {
    Q_OBJECT
public:
    LangTexts(LangDispatcher *dispatcher, QObject *parent = nullptr);
    void add(const QString &key, const QString &pt, const QString &es, const QString &en);
    // Text of the active language; the Portuguese one when that language has none.
    QString text(const QString &key) const;
    LangDispatcher *dispatcher() const { return m_dispatcher; }
Q_SIGNALS:
    void languageChanged(int language);

private:
    LangDispatcher *m_dispatcher;
    QHash<QString, QStringList> m_texts;
};

// Texts of the grid layer (column menus, empty-grid notice...), loaded from a translation
// file beside the host program. File format (UTF-8):
//   ; comment
//   [Language name]          one section per language, in file order
//   TextId=translated text
// Any other non-blank line makes the file malformed.
class GridLocalizer {
public:
    // Throws std::runtime_error with the file name and line when the file is malformed or
    // cannot be read.
    void loadFromFile(const QString &path);
    int languageCount() const { return int(m_sections.size()); }
    QStringList languageNames() const;
    // Clamped to the languages the file defines, as the original localizer does.
    void setLanguageIndex(int index);
    int languageIndex() const { return m_index; }
    void setActive(bool on) { m_active = on; }
    bool active() const { return m_active; }
    QString text(const QString &id, const QString &builtIn) const;

private:
    QList<QPair<QString, QHash<QString, QString>>> m_sections;
    int m_index = -1;
    bool m_active = false;
};

} // namespace ui
