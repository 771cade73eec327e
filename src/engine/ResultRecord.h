#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace karolix {

// The one record of the result table, as identification leaves it.
struct ResultRecord
{
    QString Nation;
    QString Factory;
    QString Model;
    QString Year;
    QString Plant;
    QString Body;
    QString Engine;
    QString Box;
    QString Number;
    QString Check;
    QStringList Comment;                       // one entry a line
    std::array<std::optional<qint32>, 10> P{}; // picture numbers P0..P9; empty when unset

    bool operator==(const ResultRecord&) const = default;
};

} // namespace karolix
