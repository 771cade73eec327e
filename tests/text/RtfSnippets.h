#pragma once

#include <QByteArray>

#include <ostream>
#include <string>
#include <vector>

namespace karolix::test {

// Pages shaped as the word processors that made the engine pages write them, with the markup() each reads to.
struct RtfSnippet
{
    const char* name;
    QByteArray rtf;
    const char* markup; // UTF-8
};

std::ostream& operator<<(std::ostream& out, const RtfSnippet& snippet);

const std::vector<RtfSnippet>& rtfSnippets();

// A gtest parameter name made of a case name.
std::string testName(const char* name);

} // namespace karolix::test
