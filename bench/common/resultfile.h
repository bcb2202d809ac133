#ifndef RESULTFILE_H
#define RESULTFILE_H

#include <QString>

#include <cstdio>

// How a benchmark program hands its figures to the runner: one line
// "<figure> <value>" per measurement, in a file named on its command line
// (its standard output is left to the product's log lines).
class ResultFile
{
public:
    explicit ResultFile(const QString& path);
    ~ResultFile();
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    bool isOpen() const { return file != nullptr; }
    void add(const char* figure, double value);

    // The value after "--name" among the program's arguments, or fallback;
    // name may be given with or without the leading "--".
    static QString option(const QStringList& arguments, const QString& name,
                          const QString& fallback = QString());

private:
    FILE* file = nullptr;
};

#endif // RESULTFILE_H
