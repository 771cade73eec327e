#pragma once

#include <QStringDecoder>

namespace karolix {

// What the reader and the writer agree on.
inline constexpr int kRtfDefaultHalfPoints = 24; // 12 pt, RTF's own default size
inline constexpr int kRtfMaxHalfPoints = 3276;   // the largest size a word processor offers
inline constexpr int kWesternCodePage = 1252;

// The Windows code pages behind RTF character sets. Engine pages come from Russian Windows machines, so
// Windows-1251 and Windows-1252 are the two that must always work; the others are decoded when Qt can.
class RtfCharset
{
public:
    // The code page of an `\fcharset` number, or 0 when the font takes the document's own code page
    // (ANSI, default, symbol and any number we do not know).
    static int codePageOf(int charset);

    // A decoder for `codePage` that keeps no state between calls, so that each stretch of bytes decodes
    // on its own. An unknown or undecodable code page falls back to Windows-1252, and that to Latin-1.
    static QStringDecoder decoder(int codePage);
};

} // namespace karolix
