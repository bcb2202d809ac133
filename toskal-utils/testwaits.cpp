/*
 * Keeps one table of shortened waits, shared by all threads under its mutex. The first call to
 * ms() or setForTests() fills it from the environment; later calls read or change it in place.
 */
#include "testwaits.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <mutex>

namespace
{

struct Overrides {
    std::mutex mutex;
    QHash<QByteArray, int> values;

    Overrides()
    {
        // With "a=50, b = 20,=5,c=x" the table gets a=50 and b=20: "=5" has no name and "x" is no
        // number. A repeated name keeps its last value.
        const QList<QByteArray> entries = qgetenv("TOSKAL_TEST_WAITS").split(',');
        for (const QByteArray& entry : entries) {
            const int equals = entry.indexOf('=');
            if (equals <= 0)
                continue;
            bool ok = false;
            const int value = entry.mid(equals + 1).trimmed().toInt(&ok);
            if (ok && value > 0)
                values.insert(entry.left(equals).trimmed(), value);
        }
    }
};

Overrides& overrides()
{
    // Never destroyed: polling threads ask for their waits until the process
    // has ended, after the exit handlers have run.
    static Overrides* const instance = new Overrides;
    return *instance;
}

} // namespace

int TestWaits::ms(const char* name, int defaultMs)
{
    Overrides& all = overrides();
    std::lock_guard<std::mutex> lock(all.mutex);
    const int value = all.values.value(QByteArray(name), 0);
    // For a default of 30000, an override of 50 gives 50 and one of 40000 gives 30000.
    return value > 0 && value < defaultMs ? value : defaultMs;
}

void TestWaits::setForTests(const char* name, int ms)
{
    Overrides& all = overrides();
    std::lock_guard<std::mutex> lock(all.mutex);
    if (ms > 0)
        all.values.insert(QByteArray(name), ms);
    else
        all.values.remove(QByteArray(name));
}
