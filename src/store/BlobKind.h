#pragma once

#include <QByteArray>

namespace karolix {

// What the stored bytes of a picture are read as. The kind is taken from the first bytes at every load: "BM" is a
// Windows bitmap, the PNG signature a PNG file, everything else is handed to the JPEG decoder. Told without
// decoding, so that what only moves pictures about (an export) needs no image library.
enum class BlobKind
{
    Bitmap,
    Jpeg,
    Png
};

BlobKind blobKind(const QByteArray& blob);

} // namespace karolix
