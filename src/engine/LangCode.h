#pragma once

#include <QtGlobal>

namespace karolix {

// Interface languages, named by the key codes of the function keys that choose them.
namespace LangCode {
constexpr quint16 None = 1;         // nothing chosen yet: the designed Russian texts stand
constexpr quint16 Spanish = 118;    // F7
constexpr quint16 Portuguese = 119; // F8
constexpr quint16 Russian = 122;    // F11
constexpr quint16 English = 123;    // F12

constexpr bool isLanguageKey(quint16 code)
{
    return code == Spanish || code == Portuguese || code == Russian || code == English;
}
} // namespace LangCode

} // namespace karolix
