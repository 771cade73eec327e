#pragma once

#include <QtGlobal>

namespace karolix {

// The key handlers speak in the Windows virtual-key codes that the language codes and the stored setting use
// (F1 = 112, F7 = 118, F11 = 122, left arrow = 37, ...). Qt's own key numbers are mapped here; a key without a
// virtual-key counterpart gives 0, which no handler acts on.
namespace WindowsKeys {
constexpr quint16 Back = 8;
constexpr quint16 Tab = 9;
constexpr quint16 Return = 13;
constexpr quint16 Escape = 27;
constexpr quint16 Space = 32;
constexpr quint16 End = 35;
constexpr quint16 Home = 36;
constexpr quint16 Left = 37;
constexpr quint16 Up = 38;
constexpr quint16 Right = 39;
constexpr quint16 Down = 40;
constexpr quint16 Delete = 46;
constexpr quint16 F1 = 112;

quint16 fromQtKey(int qtKey);
} // namespace WindowsKeys

} // namespace karolix
