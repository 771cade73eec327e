#include "store/BlobKind.h"

namespace karolix {

BlobKind blobKind(const QByteArray& blob)
{
    if (blob.startsWith("BM"))
        return BlobKind::Bitmap;
    if (blob.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8)))
        return BlobKind::Png;
    return BlobKind::Jpeg;
}

} // namespace karolix
