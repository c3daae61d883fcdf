#pragma once

#include <nlohmann/json.hpp>

#include <QString>

namespace zarn {

// Key order is visible to users (server order, schemas, written-back documents), so every JSON value
// in the project keeps document order.
using Json = nlohmann::ordered_json;

inline std::string toStd(const QString& s) { return s.toStdString(); }
inline QString fromStd(const std::string& s) { return QString::fromStdString(s); }

}  // namespace zarn
