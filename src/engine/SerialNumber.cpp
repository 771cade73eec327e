#include "engine/SerialNumber.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>

namespace karolix {

bool isYearlessSerialIdentifier(QStringView identifier)
{
    static constexpr std::array<QStringView, 7> identifiers{u"WF0", u"SFA", u"TW2", u"UN1", u"VS6", u"XLC", u"YCM"};
    if (identifier.size() != 3)
        return false;
    for (QStringView candidate : identifiers) {
        if (candidate[0] == identifier[0] && candidate[1] == identifier[1] && candidate[2] == identifier[2])
            return true;
    }
    return false;
}

void writeSerialNumber(const Cells& cells, ResultRecord& result)
{
    if (result.Year.isEmpty()) {
        QVarLengthArray<QChar, 8> identifier;
        for (int k = 0; k < 3; ++k)
            identifier.append(cells[k].constData(), cells[k].size());
        if (isYearlessSerialIdentifier(QStringView(identifier.constData(), identifier.size())))
            return;
    }
    qsizetype length = 0;
    bool single = true;
    for (int k = 12; k <= 17; ++k) {
        length += cells[k - 1].size();
        single = single && cells[k - 1].size() == 1;
    }
    QString number(length, Qt::Uninitialized);
    QChar* at = number.data();
    if (single) {
        // One character a cell, as nearly always: no copy call per cell.
        for (int k = 12; k <= 17; ++k)
            *at++ = cells[k - 1].front();
    } else {
        for (int k = 12; k <= 17; ++k)
            at = std::copy(cells[k - 1].cbegin(), cells[k - 1].cend(), at);
    }
    result.Number = std::move(number);
}

} // namespace karolix
