// The module behind DiagnosticsArchive::write: the archive written through
// libarchive, whose libraries are loaded only when diagnostics are saved.
#include "diagnosticsarchive.h"

#include <archive.h>
#include <archive_entry.h>

#include <clocale>
#include <memory>

namespace
{

using WriteBytes = bool (*)(void* target, const char* data, qint64 size);

// Goes through libarchive as its client data pointer: writeToOutput gets it back and hands each
// block to write together with target, so nothing here depends on what target points to.
struct Output {
    WriteBytes write;
    void* target;
};

la_ssize_t writeToOutput(struct archive*, void* output, const void* buffer, size_t length)
{
    const auto* to = static_cast<Output*>(output);
    if (!to->write(to->target, static_cast<const char*>(buffer), static_cast<qint64>(length)))
        return ARCHIVE_FATAL;
    // The full length counts as taken, since write reports only success or failure. libarchive
    // would offer the remainder of a shorter count again.
    return static_cast<la_ssize_t>(length);
}

struct ArchiveDeleter {
    void operator()(struct archive* archive) const { archive_write_free(archive); }
};

struct EntryDeleter {
    void operator()(struct archive_entry* entry) const { archive_entry_free(entry); }
};

// libarchive turns the members' UTF-8 names into the character set of the
// calling thread's locale for the tar header, and under the C or POSIX
// locale (ssh sessions, services, minimal systems) it cannot: the header
// write then reads a name that is not there and crashes. The archive is
// written under a UTF-8 character set on this thread only, whatever the
// process's locale; the names go into the archive as the UTF-8 they are.
class Utf8CharacterSet
{
public:
    Utf8CharacterSet()
        : utf8(::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr)))
        , previous(utf8 ? ::uselocale(utf8) : locale_t(nullptr))
    {
    }
    ~Utf8CharacterSet()
    {
        if (!utf8)
            return;
        ::uselocale(previous);
        ::freelocale(utf8);
    }
    Utf8CharacterSet(const Utf8CharacterSet&) = delete;
    Utf8CharacterSet& operator=(const Utf8CharacterSet&) = delete;

    // Without it (a C library without C.UTF-8), the names are handed over
    // as bytes and recorded as such.
    bool inUse() const { return utf8 != locale_t(nullptr); }

private:
    const locale_t utf8;
    const locale_t previous;
};

QString errorOf(struct archive* archive)
{
    const char* text = archive_error_string(archive);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("the archive could not be written");
}

QString writeArchive(Output output, const QList<DiagnosticsArchive::Member>& members)
{
    const Utf8CharacterSet characterSet;
    std::unique_ptr<struct archive, ArchiveDeleter> archive(archive_write_new());
    if (archive_write_add_filter_gzip(archive.get()) != ARCHIVE_OK ||
        archive_write_set_format_pax_restricted(archive.get()) != ARCHIVE_OK ||
        (!characterSet.inUse() &&
         archive_write_set_format_option(archive.get(), "pax", "hdrcharset", "BINARY") != ARCHIVE_OK) ||
        archive_write_open(archive.get(), &output, nullptr, writeToOutput, nullptr) != ARCHIVE_OK)
        return errorOf(archive.get());

    for (const DiagnosticsArchive::Member& member : members) {
        std::unique_ptr<struct archive_entry, EntryDeleter> entry(archive_entry_new());
        if (characterSet.inUse())
            archive_entry_set_pathname_utf8(entry.get(), member.name.toUtf8().constData());
        else
            archive_entry_copy_pathname(entry.get(), member.name.toUtf8().constData());
        archive_entry_set_size(entry.get(), member.data.size());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0600);
        const QDateTime modified = member.modified.isValid() ? member.modified : QDateTime::currentDateTime();
        archive_entry_set_mtime(entry.get(), modified.toSecsSinceEpoch(), 0);
        if (archive_write_header(archive.get(), entry.get()) != ARCHIVE_OK ||
            (!member.data.isEmpty() && archive_write_data(archive.get(), member.data.constData(),
                                                          static_cast<size_t>(member.data.size())) < 0))
            return errorOf(archive.get());
    }
    // Writes what the compression still holds: its failure is the save's.
    if (archive_write_close(archive.get()) != ARCHIVE_OK)
        return errorOf(archive.get());
    return QString();
}

} // namespace

// Looked up by its unmangled name, hence extern "C". The caller casts the symbol to its own
// function type, so a change of the parameters must be made on both sides.
extern "C" Q_DECL_EXPORT void toskalWriteDiagnosticsArchive(WriteBytes write, void* target,
                                                            const QList<DiagnosticsArchive::Member>& members,
                                                            QString* error)
{
    *error = writeArchive(Output{write, target}, members);
}
