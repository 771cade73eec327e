#include "engine/SerialNumber.h"

#include <array>

namespace karolix {

bool isYearlessSerialIdentifier(QStringView identifier)
{
    static constexpr std::array<QStringView, 7> identifiers{u"WF0", u"SFA", u"TW2", u"UN1",
                                                            u"VS6", u"XLC", u"YCM"};
    for (QStringView candidate : identifiers) {
        if (candidate == identifier)
            return true;
    }
    return false;
}

void writeSerialNumber(const Cells& cells, ResultRecord& result)
{
    if (result.Year.isEmpty()) {
        const QString identifier = cells[0] + cells[1] + cells[2];
        if (isYearlessSerialIdentifier(identifier))
            return;
    }
    QString number;
    number.reserve(6);
    for (int k = 12; k <= 17; ++k)
        number += cells[k - 1];
    result.Number = number;
}

} // namespace karolix
