#include "widgets/Fonts.h"

namespace karolix::Fonts {

namespace {
QFont make(const QString& family, int pixels, bool bold, bool italic)
{
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}
} // namespace

QFont serif(int pixels, bool bold, bool italic)
{
    return make(QStringLiteral("Liberation Serif"), pixels, bold, italic);
}

QFont sans(int pixels, bool bold, bool italic)
{
    return make(QStringLiteral("Liberation Sans"), pixels, bold, italic);
}

QColor fromWindows(quint32 bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

} // namespace karolix::Fonts
