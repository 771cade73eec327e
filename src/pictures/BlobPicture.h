#pragma once

#include "pictures/PictureLayout.h"
#include "store/BlobKind.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace karolix {

// One picture blob decoded. An empty blob is no picture and no fault; a fault leaves the image null and says why
// in `error`, in the decoder's words.
struct BlobPicture
{
    QImage image;      // at the size the frame shows it, or full size when no frame was given
    QSize naturalSize; // the picture's own size in pixels
    ImageLayout layout;
    QString error;

    bool hasPicture() const { return !image.isNull(); }
};

// Decodes a picture blob in memory. With a valid `frame` the picture is laid out there (SizeImageToBox) and a
// picture that must shrink is decoded at the shrunken size, which for a JPEG costs a fraction of a full decode;
// without one it is decoded at its full size.
BlobPicture LoadBlobPicture(const QByteArray& blob, QSize frame = QSize());

} // namespace karolix
