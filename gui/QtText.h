#pragma once

#include <QString>
#include <string>

// The core speaks UTF-8 std::string; the windows convert at their edge.
inline QString ToQString(const std::string& s) {
    return QString::fromStdString(s);
}

inline std::string ToStdString(const QString& s) {
    return s.toStdString();
}
