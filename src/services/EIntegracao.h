#pragma once
// Error of an outside-service call or of its settings, with the Portuguese text the operator
// sees.

#include <QString>
#include <stdexcept>

class EIntegracao : public std::runtime_error {
public:
    explicit EIntegracao(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The text of any exception, as the log and the messages show it.
inline QString TextoExcecao(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}
