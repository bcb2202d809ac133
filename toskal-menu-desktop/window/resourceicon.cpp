#include "resourceicon.h"

#include <QImageReader>
#include <QPixmap>

namespace ResourceIcon
{

QIcon fromPng(const QString& path)
{
    QImageReader reader(path, "png");
    // Only the named format: no plug-in is asked what the file holds.
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        return QIcon();
    return QIcon(QPixmap::fromImage(image));
}

} // namespace ResourceIcon
