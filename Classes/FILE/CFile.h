// Plain files of the file system, read through the interface every asset loader uses.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace velmora {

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

protected:
    // The open stream; shared between clones made with copy_state.
    struct Stream {
        std::FILE* file = nullptr;
        ~Stream();
    };
    std::shared_ptr<Stream> m_stream;
    std::string m_name;

    // For subclasses: opens a file of the file system by its engine name (see Folders.h).
    static std::shared_ptr<Stream> OpenStream(const std::string& name);
};

// Reads the whole file from its start into `out`. Returns true on failure.
bool ReadAll(CFile& file, std::string& out);

// Makes fresh, closed file objects; loaders take a factory so they can be handed pack files.
class CFileFactory {
public:
    virtual ~CFileFactory() = default;
    virtual std::unique_ptr<CFile> Create() const;
};

}  // namespace velmora
