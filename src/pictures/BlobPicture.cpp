#include "pictures/BlobPicture.h"

#include <QBuffer>
#include <QImageReader>

namespace karolix {

namespace {

// The kind needs three bytes, though only two decide it; shorter blobs were always refused, and still are.
constexpr qsizetype ShortestBlob = 3;

// Far above any photograph of a marking plate. The decoder's own allocation limit only weighs the image it
// returns, so a header of a few hundred bytes claiming thousands of pixels a side, shown shrunk into a frame,
// would still be decoded scanline by scanline for seconds; such a claim is refused before any pixel is read.
constexpr qint64 LargestPixelCount = 100'000'000;

QByteArray formatOf(BlobKind kind)
{
    switch (kind) {
    case BlobKind::Bitmap:
        return QByteArrayLiteral("bmp");
    case BlobKind::Png:
        return QByteArrayLiteral("png");
    case BlobKind::Jpeg:
        break;
    }
    return QByteArrayLiteral("jpeg");
}

} // namespace

BlobPicture LoadBlobPicture(const QByteArray& blob, QSize frame)
{
    BlobPicture result;
    if (blob.isEmpty())
        return result;
    if (blob.size() < ShortestBlob) {
        if (blob.size() == 1)
            result.error = QStringLiteral("only 1 byte is stored, too few for any picture");
        else
            result.error = QStringLiteral("only %1 bytes are stored, too few for any picture").arg(blob.size());
        return result;
    }

    // Decoded straight from memory: no file passes between the table and the decoder, so two copies of the
    // program never trip over each other's pictures.
    QBuffer buffer;
    buffer.setData(blob);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, formatOf(blobKind(blob)));
    // The kind comes from the first bytes alone; a blob the chosen decoder refuses is a fault, not a riddle.
    reader.setAutoDetectImageFormat(false);
    // Pixels as stored: the layout rules read the picture's own width and height.
    reader.setAutoTransform(false);

    const bool framed = frame.isValid();
    const QSize declared = reader.size();
    if (declared.isValid() && qint64(declared.width()) * declared.height() > LargestPixelCount) {
        result.error = QStringLiteral("the picture claims %1 x %2 pixels, more than %3 million")
                           .arg(declared.width())
                           .arg(declared.height())
                           .arg(LargestPixelCount / 1'000'000);
        return result;
    }
    if (framed && declared.isValid()) {
        result.layout = SizeImageToBox(declared, frame);
        if (result.layout.stretched)
            reader.setScaledSize(result.layout.rect.size().expandedTo(QSize(1, 1)));
    }

    QImage image;
    if (!reader.read(&image)) {
        result.error = reader.errorString();
        return result;
    }
    result.naturalSize = declared.isValid() ? declared : image.size();
    if (framed) {
        if (!declared.isValid())
            result.layout = SizeImageToBox(result.naturalSize, frame);
        const QSize wanted = result.layout.stretched ? result.layout.rect.size().expandedTo(QSize(1, 1)) : image.size();
        // Not every decoder shrinks while it reads (the bitmap one does not); those pictures are shrunk here.
        if (image.size() != wanted)
            image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    result.image = std::move(image);
    return result;
}

} // namespace karolix
