#include "engine/SerialNumber.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>

namespace karolix {

bool isYearlessSerialIdentifier(QStringView identifier)
{
    static constexpr std::array<QStringView, 7> identifiers{u"WF0", u"SFA", u"TW2", u"UN1", u"VS6", u"XLC", u"YCM"};
    for (QStringView candidate : identifiers) {
        if (candidate == identifier)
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
    for (int k = 12; k <= 17; ++k)
        length += cells[k - 1].size();
    QString number(length, Qt::Uninitialized);
    QChar* at = number.data();
    for (int k = 12; k <= 17; ++k)
        at = std::copy(cells[k - 1].cbegin(), cells[k - 1].cend(), at);
    result.Number = std::move(number);
}

} // namespace karolix
