#pragma once

#include "engine/Cells.h"
#include "engine/ResultRecord.h"

#include <QStringView>

namespace karolix {

// Manufacturer identifiers whose serial number is left empty when no model year was found:
// "WF0", "SFA", "TW2", "UN1", "VS6", "XLC", "YCM", compared exactly.
bool isYearlessSerialIdentifier(QStringView identifier);

// Writes Number (positions 12..17 joined) after a successful identification, unless Year is empty and the
// VIN begins with one of the identifiers above.
void writeSerialNumber(const Cells& cells, ResultRecord& result);

} // namespace karolix
