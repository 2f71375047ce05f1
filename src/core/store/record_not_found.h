#pragma once
// An operation that must name an existing row was given an id no row has.

#include <QString>

#include <stdexcept>

namespace quarlo {

class RecordNotFound : public std::runtime_error {
public:
    RecordNotFound(const QString& what, qint64 id)
        : std::runtime_error(QStringLiteral("%1 not found: %2").arg(what).arg(id).toStdString()),
          id_(id) {}
    qint64 id() const { return id_; }

private:
    qint64 id_;
};

}  // namespace quarlo
