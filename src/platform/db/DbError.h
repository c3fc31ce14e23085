#pragma once
#include <stdexcept>
#include <QString>

namespace db {

// An error of the data layer or of the database, carrying the text the operator sees.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The database could not do the work now (held by another station, full, failing on disk):
// nothing was written, and the same work may succeed later.
class DbIndisponivel : public DbError {
public:
    using DbError::DbError;
};

} // namespace db
