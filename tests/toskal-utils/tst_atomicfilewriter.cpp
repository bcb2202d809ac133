/*
 * Runs AtomicFileWriter on real files in a temporary folder and checks its journal, a folder with
 * one record for each save not yet finished. One test follows a living save from open to commit
 * and calls removeLeftovers in between. The other writes a record by hand, as if its process had
 * died, and checks which recorded files the clean-up deletes.
 */
#include "atomicfilewriter.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// True only when the whole content was accepted; a short write counts as failure.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

} // namespace

// The record of new files that lets a later start remove what a killed save
// left: a save under way is never touched, a dead one's new file is
// removed, and a record never makes anything else go.
class TestAtomicFileWriter : public QObject
{
    Q_OBJECT

private slots:
    void recordOfASaveUnderWayIsLeftAlone()
    {
        QTemporaryDir dir;
        const QString journal = dir.filePath(QStringLiteral("journal"));
        AtomicFileWriter writer(dir.filePath(QStringLiteral("archive.tar.gz")),
                                AtomicFileWriter::Existing::Refuse);
        // Set before open, which creates the journal folder and puts the record there.
        writer.setJournalFolder(journal);
        QVERIFY(writer.open());
        // 13 characters of ".toskal-save-" and 8 hex digits make 21.
        QCOMPARE(QFileInfo(writer.temporaryPath()).fileName().size(), 21);
        QCOMPARE(QDir(journal).entryList(QDir::Files).size(), 1);
        QCOMPARE(AtomicFileWriter::removeLeftovers(journal), QStringList());
        QVERIFY(QFileInfo::exists(writer.temporaryPath()));
        QVERIFY(writer.write("data", 4));
        QVERIFY(writer.commit());
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("archive.tar.gz"))));
        QCOMPARE(QDir(journal).entryList(QDir::Files), QStringList());
        // In Qt's flags 0x0070 is the group and 0x0007 everyone else, so neither may have any
        // access to the journal.
        QCOMPARE(QFileInfo(journal).permissions() & 0x0077, QFileDevice::Permissions());
    }

    void recordsOfEndedSaves_data()
    {
        QTest::addColumn<QString>("recorded"); // relative to the folder
        QTest::addColumn<bool>("removed");
        QTest::newRow("new file of a killed save") << ".toskal-save-0123abcd" << true;
        QTest::newRow("a document of the person's") << "document.txt" << false;
        // The name has to match to its end: a right beginning with more behind it is not enough.
        QTest::newRow("a name like the writer's") << ".toskal-save-0123abcd.keep" << false;
        QTest::newRow("capital hex digits") << ".toskal-save-0123ABCD" << false;
        QTest::newRow("one digit short") << ".toskal-save-0123abc" << false;
    }

    void recordsOfEndedSaves()
    {
        QFETCH(QString, recorded);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        const QString journal = dir.filePath(QStringLiteral("journal"));
        // No writer runs here to create the folder.
        QVERIFY(QDir().mkpath(journal));
        const QString file = dir.filePath(recorded);
        QVERIFY(writeFile(file, "half an archive"));
        // What a killed process leaves: a record nobody holds.
        QVERIFY(writeFile(journal + QStringLiteral("/00ff00ff00ff00ff.pending"), QFile::encodeName(file)));
        QCOMPARE(AtomicFileWriter::removeLeftovers(journal), removed ? QStringList{file} : QStringList());
        QCOMPARE(QFileInfo::exists(file), !removed);
        // The record goes in every row, also where the file it names is kept.
        QCOMPARE(QDir(journal).entryList(QDir::Files), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestAtomicFileWriter)
#include "tst_atomicfilewriter.moc"
