/*
 * Writes each figure as one text line to a file that is emptied on opening; without an open file,
 * add() does nothing.
 */
#include "resultfile.h"

#include <QFile>
#include <QStringList>

ResultFile::ResultFile(const QString& path)
    : file(path.isEmpty() ? nullptr : std::fopen(QFile::encodeName(path).constData(), "w"))
{
}

ResultFile::~ResultFile()
{
    if (file)
        std::fclose(file);
}

void ResultFile::add(const char* figure, double value)
{
    if (!file)
        return;
    std::fprintf(file, "%s %.6f\n", figure, value);
    // Flushed line by line, so figures already added survive a program that ends through _Exit,
    // which runs no destructors.
    std::fflush(file);
}

QString ResultFile::option(const QStringList& arguments, const QString& name, const QString& fallback)
{
    // Both "results" and "--results" name the option "--results".
    const QString option = name.startsWith(QLatin1String("--")) ? name : QStringLiteral("--") + name;
    const int index = arguments.indexOf(option);
    return index >= 0 && index + 1 < arguments.size() ? arguments.at(index + 1) : fallback;
}
