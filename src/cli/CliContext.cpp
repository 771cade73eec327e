#include "cli/CliContext.h"

namespace karolix {

void CliContext::error(const QString& message) const
{
    write("karolix-cli: " + message + QLatin1Char('\n'), err);
}

} // namespace karolix
