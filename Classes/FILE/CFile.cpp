// Plain files of the file system.
#include "FILE/CFile.h"

#include "FILE/Folders.h"

namespace velmora {

// Reads files through C stdio, with the handle in a Stream that clones share, so they also share
// one read position. Close shuts the handle at once and nulls it, which is how the other clones
// find themselves closed; otherwise the last owner's release closes it. Open and ReadAll return
// true on failure, while Seek and Close return 0 or -1. CFileFactory hands its case notice to the
// files it makes.
CFile::Stream::~Stream()
{
    if (file)
        std::fclose(file);
}

CFile::~CFile() = default;

std::unique_ptr<CFile> CFile::Clone(bool copyState) const
{
    auto copy = std::make_unique<CFile>();
    // The notice goes along even when the stream and name don't, so a closed clone still reports
    // its own opens.
    copy->m_caseNotice = m_caseNotice;
    if (copyState) {
        copy->m_stream = m_stream;
        copy->m_name = m_name;
    }
    return copy;
}

std::shared_ptr<CFile::Stream> CFile::OpenStream(const std::string& name, std::string* foundIgnoringCase)
{
    std::FILE* file = OpenForReading(name, foundIgnoringCase);
    if (!file)
        return nullptr;
    auto stream = std::make_shared<Stream>();
    stream->file = file;
    return stream;
}

bool CFile::Open(const std::string& name)
{
    Close();
    std::string found;
    m_stream = OpenStream(name, m_caseNotice ? &found : nullptr);
    if (!m_stream)
        return true;
    // The name is set only after success; after a failed open it stays empty from the Close above.
    m_name = name;
    if (!found.empty())
        NoticeCase(name, found);
    return false;
}

void CFile::NoticeCase(const std::string& asked, const std::string& found) const
{
    // The pointer may be set while the function in it is empty, and calling an empty std::function
    // throws.
    if (m_caseNotice && *m_caseNotice)
        (*m_caseNotice)(asked, found);
}

uint32_t CFile::Read(void* buffer, uint32_t count)
{
    if (!IsOpen() || count == 0)
        return 0;
    return static_cast<uint32_t>(std::fread(buffer, 1, count, m_stream->file));
}

int CFile::Seek(int32_t offset, int origin)
{
    if (!IsOpen())
        return -1;
    static const int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2)
        return -1;
    return std::fseek(m_stream->file, offset, kOrigins[origin]) == 0 ? 0 : -1;
}

int32_t CFile::Tell()
{
    if (!IsOpen())
        return -1;
    long position = std::ftell(m_stream->file);
    // A position past 2147483647 counts as unknown, which also makes GetSize and ReadAll fail for
    // such a file.
    return (position < 0 || position > INT32_MAX) ? -1 : static_cast<int32_t>(position);
}

int32_t CFile::GetSize()
{
    // The qualified call measures the underlying stream even when a subclass overrides Tell.
    int32_t position = CFile::Tell();
    if (position < 0)
        return -1;
    if (std::fseek(m_stream->file, 0, SEEK_END) != 0)
        return -1;
    int32_t size = CFile::Tell();
    std::fseek(m_stream->file, position, SEEK_SET);
    return size;
}

int CFile::Close()
{
    if (!IsOpen()) {
        // A clone may have closed the shared stream already, so the leftover reference and name
        // are dropped here.
        m_stream.reset();
        m_name.clear();
        return -1;
    }
    // Clones share the stream: close it for all of them.
    std::fclose(m_stream->file);
    // Null keeps ~Stream from closing the same handle again.
    m_stream->file = nullptr;
    m_stream.reset();
    m_name.clear();
    return 0;
}

bool ReadAll(CFile& file, std::string& out)
{
    out.clear();
    int32_t size = file.GetSize();
    if (size < 0 || file.Seek(0, 0) != 0)
        return true;
    out.resize(static_cast<size_t>(size));
    uint32_t got = size > 0 ? file.Read(&out[0], static_cast<uint32_t>(size)) : 0;
    // A short read keeps the bytes that did arrive, yet still returns true.
    out.resize(got);
    return got != static_cast<uint32_t>(size);
}

bool ReadAll(CFile& file, LargeBuffer& out, size_t& size)
{
    size = 0;
    int32_t total = file.GetSize();
    if (total < 0 || file.Seek(0, 0) != 0) {
        // Even on failure the caller gets a valid, NUL-terminated buffer of size 0.
        out = AllocateLarge(1);
        out.get()[0] = '\0';
        return true;
    }
    out = AllocateLarge(static_cast<size_t>(total) + 1);
    uint32_t got = total > 0 ? file.Read(out.get(), static_cast<uint32_t>(total)) : 0;
    size = got;
    out.get()[size] = '\0';
    return got != static_cast<uint32_t>(total);
}

std::unique_ptr<CFile> CFileFactory::Create() const
{
    return Prepare(std::make_unique<CFile>());
}

void CFileFactory::SetCaseNotice(CaseNotice notice)
{
    // An empty notice is stored as null, so files skip the name lookup report in Open.
    m_caseNotice = notice ? std::make_shared<const CaseNotice>(std::move(notice)) : nullptr;
}

std::unique_ptr<CFile> CFileFactory::Prepare(std::unique_ptr<CFile> file) const
{
    if (file)
        file->SetCaseNotice(m_caseNotice);
    return file;
}

}  // namespace velmora
