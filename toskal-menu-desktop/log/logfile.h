#ifndef LOGFILE_H
#define LOGFILE_H

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The log kept on disk, so that it survives the program and a login start
// nobody watched: every line goes to "Toskal.log" in the given folder,
// written by a thread of its own so no caller ever waits for the disk. When
// the file reaches its size bound it becomes "Toskal.log.1" (the older ones
// move up by one, the oldest is removed) and a new file begins.
//
// Each line is handed to the system with a write of its own as soon as the
// writer wakes, so what was logged before the process is killed is in the
// file. A disk that is full or a folder that cannot be written costs the
// program nothing: lines that cannot be written are dropped, standard output
// says so once, and writing resumes when it works again, with one line that
// says how many were lost. A line cut short by a full disk is taken back, so
// the next one never sticks to it.
//
// So that the files keep the history of a failure that lasts, the same
// message back to back is written once and then "(repeated N times)" when
// another comes (or every ten minutes while it goes on), and the engine's
// output is written up to a rate, above which "N engine lines not written"
// stands for the rest. The rate is low enough that a day of an engine's
// flood fits in the kept files beside what came before it. Whatever the
// rate, the first lines after each engine start are written, and so are
// the engine's last lines held back before a failure (an engine end), just
// ahead of it: they are what explains it. Standard output and the log
// window get every line.
class LogFile
{
public:
    struct Limits {
        std::int64_t maximumFileBytes = 2 * 1024 * 1024;
        // The current file included.
        int keptFiles = 4;
        // Lines waiting for the writer; more are dropped, not waited for.
        int maximumQueuedLines = 20000;
        // How often a file that could not be opened is tried again.
        int reopenIntervalMs = 5000;
        // How often a message repeated back to back is counted in the file
        // while it goes on.
        int repeatReportIntervalMs = 10 * 60 * 1000;
        // Engine lines written per window, and their bytes; the rest are
        // counted. Lines without an end come as pieces of up to 64 KiB, so
        // the bytes are bounded too. A day of windows (1440) stays below the
        // kept files' size less one file.
        int engineLinesPerWindow = 20;
        std::int64_t engineBytesPerWindow = 3 * 1024;
        int engineWindowMs = 60000;
        // Written after each engine start whatever the rate.
        int engineLinesPerStart = 200;
        std::int64_t engineBytesPerStart = 64 * 1024;
        // The last engine lines held back, written before a failure.
        int engineTailLines = 30;
        std::int64_t engineTailBytes = 16 * 1024;
    };

    // Milliseconds of a steady clock; the suites pass one of their own.
    using Clock = std::function<std::int64_t()>;

    // What the file is told about a line besides its text.
    struct LineKind {
        // Lines with the same non-empty key back to back are one message
        // repeated (the key leaves out the time).
        QByteArray repeatKey;
        // A line of the engine's output.
        bool engineOutput = false;
        // The line that tells that the engine is being started.
        bool engineStart = false;
        // A failure: the engine ended or could not be started, or a
        // critical message.
        bool failure = false;
    };

    static constexpr const char* baseName = "Toskal.log";

    explicit LogFile(QString folder);
    LogFile(QString folder, Limits limits);
    LogFile(QString folder, Limits limits, Clock clock);
    // Writes what is still waiting, then stops the writer.
    ~LogFile();

    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // $XDG_STATE_HOME/Toskal, or ~/.local/state/Toskal when that is not set
    // to an absolute path.
    static QString defaultFolder();

    // The process's log file, which the message handler writes and which
    // others flush or read (diagnostics, the end for a lost display); null
    // while there is none. The file must outlive every use while it is set.
    static void setCurrent(LogFile* file);
    static LogFile* current();

    // Takes one finished line, line feed included; any thread, never blocks
    // on the disk.
    void append(const QByteArray& line);
    void append(const QByteArray& line, const LineKind& kind);
    // Waits up to timeoutMs until every line appended so far has been handed
    // to the system (or dropped); returns whether it got there.
    bool flush(int timeoutMs = 2000);

    const QString& folder() const { return logFolder; }
    QString currentPath() const;
    // The log files that exist, oldest first.
    QStringList existingFiles() const;

private:
    void run();
    // Under the lock: the line goes to the writer.
    void enqueue(const QByteArray& line);
    // Under the lock: the counts of repeats and held-back engine lines
    // waiting to be told go to the writer.
    void enqueueSummaries();
    // Under the lock: the engine's held-back last lines go to the writer,
    // after the count of those held back before them.
    void enqueueHeldBackTail();
    void writeBatch(std::deque<QByteArray>& batch);
    // Writes one line whole, or takes back what of it was written.
    bool writeLine(const QByteArray& line);
    bool ensureOpen();
    void rotate();
    void closeFile();
    QString rotatedPath(int index) const;
    void reportFailure(const QString& what, int error);
    void reportRecovery();

    const QString logFolder;
    const Limits limits;
    const Clock clock;

    std::mutex mutex;
    std::condition_variable wakeWriter;
    std::condition_variable written;
    std::deque<QByteArray> queue;
    std::uint64_t appendedCount = 0;
    std::uint64_t doneCount = 0;
    std::uint64_t droppedCount = 0;
    bool stopping = false;
    // Repeats of the message with this key since repeatSinceMs.
    QByteArray lastRepeatKey;
    std::uint64_t repeats = 0;
    std::int64_t repeatSinceMs = 0;
    // Engine lines in the current window: written, and held back.
    std::int64_t engineWindowStartMs = -1;
    int engineLinesInWindow = 0;
    std::int64_t engineBytesInWindow = 0;
    std::uint64_t engineLinesHeldBack = 0;
    // What the current engine start may still write whatever the rate.
    int startLinesLeft = 0;
    std::int64_t startBytesLeft = 0;
    // The last of the lines held back in this window.
    std::deque<QByteArray> heldBackTail;
    std::int64_t heldBackTailBytes = 0;

    // Used by the writer thread only.
    int fd = -1;
    std::int64_t fileBytes = 0;
    std::int64_t lastOpenAttemptMs = -1;
    bool failing = false;
    // Lines that could not be written since the last that could.
    std::uint64_t lostLines = 0;

    std::thread writer;
};

#endif // LOGFILE_H
