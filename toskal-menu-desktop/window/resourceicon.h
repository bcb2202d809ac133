#ifndef RESOURCEICON_H
#define RESOURCEICON_H

#include <QIcon>
#include <QString>

// An icon from a PNG image of the resource bundle, read by the toolkit's own
// PNG reader. An icon made from the file's name asks every image format
// plug-in whether it can read the file, which loads all of them (Qt SVG and
// libjpeg among them) for the two PNG images of the start.
namespace ResourceIcon
{

QIcon fromPng(const QString& path);

} // namespace ResourceIcon

#endif // RESOURCEICON_H
