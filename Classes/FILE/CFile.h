// Plain files of the file system, read through the interface every asset loader uses.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "BASE/LargeBuffer.h"

namespace velmora {

// Told when a file was found only by ignoring letter case: the name asked for, the one found.
using CaseNotice = std::function<void(const std::string& asked, const std::string& found)>;

// A read-only binary file. Positions are 32-bit; files over 2 GiB are not supported.
// Subclasses (pack files) present archive entries through the same interface.
class CFile {
public:
    CFile() = default;
    virtual ~CFile();

    // A new object of the same class; with `copyState` it refers to the same open stream and
    // name. The stream is shared, not duplicated: closing either object closes it for both.
    virtual std::unique_ptr<CFile> Clone(bool copyState) const;
    // Opens `name` relative to the current directory (the game folder). Closes an open
    // stream first, even when the new open fails. Returns true on failure.
    virtual bool Open(const std::string& name);
    // Bytes read; 0 when closed.
    virtual uint32_t Read(void* buffer, uint32_t count);
    // origin: 0 from start, 1 from current position, 2 from end. 0 on success, -1 when closed.
    virtual int Seek(int32_t offset, int origin);
    // Current position; -1 when closed or unknown.
    virtual int32_t Tell();
    // Size in bytes; -1 when closed or unknown.
    virtual int32_t GetSize();
    // 0 on success, -1 when nothing was open.
    virtual int Close();
    virtual const std::string& GetName() const { return m_name; }

    bool IsOpen() const { return m_stream && m_stream->file; }
    // Who hears of opens that matched a name only by ignoring case; may be null.
    void SetCaseNotice(std::shared_ptr<const CaseNotice> notice) { m_caseNotice = std::move(notice); }

protected:
    // The open stream; shared between clones made with copy_state.
    struct Stream {
        std::FILE* file = nullptr;
        ~Stream();
    };
    std::shared_ptr<Stream> m_stream;
    std::string m_name;
    std::shared_ptr<const CaseNotice> m_caseNotice;

    // For subclasses: opens a file of the file system by its engine name (see Folders.h).
    static std::shared_ptr<Stream> OpenStream(const std::string& name, std::string* foundIgnoringCase = nullptr);
    // Tells the case notice, when there is one, that `asked` was found as `found`.
    void NoticeCase(const std::string& asked, const std::string& found) const;
};

// Reads the whole file from its start into `out`. Returns true on failure.
bool ReadAll(CFile& file, std::string& out);
// The same for a file that may be large: `out` holds its `size` bytes and a NUL after them.
bool ReadAll(CFile& file, LargeBuffer& out, size_t& size);

// Makes fresh, closed file objects; loaders take a factory so they can be handed pack files.
class CFileFactory {
public:
    virtual ~CFileFactory() = default;
    virtual std::unique_ptr<CFile> Create() const;
    // Files made from now on tell `notice` when they matched a name only by ignoring case.
    void SetCaseNotice(CaseNotice notice);

protected:
    // Hands the factory's case notice to a file it made.
    std::unique_ptr<CFile> Prepare(std::unique_ptr<CFile> file) const;

private:
    std::shared_ptr<const CaseNotice> m_caseNotice;
};

}  // namespace velmora
