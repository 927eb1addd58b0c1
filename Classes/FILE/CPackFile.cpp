// Pack files: the lookup order of Open and the entry window that Read, Seek and Tell keep to.
#include "FILE/CPackFile.h"

#include "BASE/Encoding.h"
#include "BASE/StringUtil.h"
#include "FILE/ArchivePath.h"
#include "FILE/CSerializer.h"
#include "FILE/PackArchives.h"

#include <sys/types.h>

#include <cstdio>

namespace velmora {

void CPackFile::CPackedFile::Save(CSerializer& serializer) const
{
    serializer.Write(volumePath);
    serializer.Write(offset);
    serializer.Write(size);
}

void CPackFile::CPackedFile::Load(CSerializer& serializer)
{
    serializer.TryRead(volumePath);
    serializer.TryRead(offset);
    serializer.TryRead(size);
}

CPackFile::~CPackFile() = default;

void CPackFile::CopyStateTo(CPackFile& copy) const
{
    copy.m_stream = m_stream;
    copy.m_name = m_name;
    copy.m_windowStart = m_windowStart;
    copy.m_windowSize = m_windowSize;
}

std::unique_ptr<CFile> CPackFile::Clone(bool copyState) const
{
    auto copy = std::make_unique<CPackFile>();
    copy->SetCaseNotice(m_caseNotice);
    if (copyState)
        CopyStateTo(*copy);
    return copy;
}

namespace {

// The components of a name cut at backslashes; a backslash that is the trail byte of a
// multi-byte character of the file-name encoding does not cut.
std::vector<std::string> SplitComponents(const std::string& name)
{
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < name.size();) {
        if (name[i] == '\\') {
            parts.emplace_back();
            ++i;
            continue;
        }
        size_t n = CharacterLength(name.data(), i, name.size(), GetFileNameEncoding());
        parts.back().append(name, i, n);
        i += n;
    }
    return parts;
}

std::string Join(const std::vector<std::string>& parts, size_t begin, size_t end)
{
    std::string out;
    for (size_t i = begin; i < end; ++i) {
        if (i > begin)
            out += '\\';
        out += parts[i];
    }
    return out;
}

}  // namespace

bool CPackFile::OpenEntry(const CPackedFile& entry, const std::string& name)
{
    m_stream = OpenStream(entry.volumePath);
    if (!m_stream)
        return true;
    m_windowStart = entry.offset;
    m_windowSize = static_cast<int32_t>(entry.size);  // the index reader keeps sizes below 2 GiB
    m_name = name;
    if (::fseeko(m_stream->file, static_cast<off_t>(m_windowStart), SEEK_SET) != 0) {
        Close();
        return true;
    }
    return false;
}

bool CPackFile::OpenFromArchive(const std::string& archive, const std::string& rest,
                                const std::string& name, bool ignoreCase)
{
    std::string foundName;
    const CPackedFile* found = FindPackEntry(archive, rest, ignoreCase, &foundName);
    if (!found)
        return true;
    // Copied: opening must not depend on the table staying as it is.
    CPackedFile entry = *found;
    if (OpenEntry(entry, name))
        return true;
    if (foundName != rest)
        NoticeCase(name, archive + ": " + foundName);
    return false;
}

bool CPackFile::Open(const std::string& name)
{
    Close();
    const std::string normalised = ReplaceAll(name, "/", "\\", GetFileNameEncoding());

    // 1. The loose file in the game folder (CFile::Open tells a match that ignored case).
    if (!CFile::Open(normalised)) {
        int32_t size = CFile::GetSize();
        if (size >= 0) {
            m_windowStart = 0;
            m_windowSize = size;
            return false;
        }
        Close();  // over 2 GiB: not readable through 32-bit positions
    }

    // 2, 3. The archives, with the entry's exact name; then, as loose files are found, ignoring
    // letter case (a game that runs loose still runs packed).
    return OpenFromArchives(normalised, false) && OpenFromArchives(normalised, true);
}

bool CPackFile::OpenFromArchives(const std::string& normalised, bool ignoreCase)
{
    // 2. The main archive, holding the whole name.
    const std::string mainArchive = GetPackArchivePath();
    if (!LoadArchive(mainArchive) && !OpenFromArchive(mainArchive, normalised, normalised, ignoreCase))
        return false;

    // 3. Archives named after a leading part of the name, shortest first: those already
    // loaded, then (second pass) loading them.
    const std::vector<std::string> parts = SplitComponents(normalised);
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t k = 1; k <= parts.size(); ++k) {
            std::string prefix = Join(parts, 0, k);
            std::string withExtension = prefix + ".pfs";
            std::string archive;
            if (pass == 0) {
                if (FindPackArchive(prefix))
                    archive = prefix;
                else if (FindPackArchive(withExtension))
                    archive = withExtension;
            } else {
                if (!LoadArchive(prefix))
                    archive = prefix;
                else if (!LoadArchive(withExtension))
                    archive = withExtension;
            }
            if (!archive.empty() &&
                !OpenFromArchive(archive, Join(parts, k, parts.size()), normalised, ignoreCase))
                return false;
        }
    }
    return true;
}

int32_t CPackFile::Tell()
{
    if (!IsOpen())
        return -1;
    off_t position = ::ftello(m_stream->file);
    if (position < 0 || position < static_cast<off_t>(m_windowStart) ||
        position > static_cast<off_t>(m_windowStart) + m_windowSize)
        return -1;
    return static_cast<int32_t>(position - static_cast<off_t>(m_windowStart));
}

uint32_t CPackFile::Read(void* buffer, uint32_t count)
{
    if (!IsOpen() || count == 0)
        return 0;
    // Outside the window (after an unbounded seek) nothing is read: a read never shows bytes
    // of the archive that do not belong to the entry.
    int32_t position = Tell();
    if (position < 0)
        return 0;
    uint32_t left = static_cast<uint32_t>(m_windowSize - position);
    if (count > left)
        count = left;
    if (count == 0)
        return 0;
    return static_cast<uint32_t>(std::fread(buffer, 1, count, m_stream->file));
}

int CPackFile::Seek(int32_t offset, int origin)
{
    if (!IsOpen())
        return -1;
    const off_t start = static_cast<off_t>(m_windowStart);
    const off_t end = start + m_windowSize;
    off_t target;
    switch (origin) {
    case 0:
        target = start + offset;
        break;
    case 1: {
        off_t position = ::ftello(m_stream->file);
        if (position < 0)
            return 0;
        target = position + offset;
        if (target < start || target > end)
            return 0;
        break;
    }
    case 2:
        target = end + offset;
        break;
    default:
        target = offset;  // an absolute position in the archive file
        break;
    }
    if (target < 0)
        return -1;
    return ::fseeko(m_stream->file, target, SEEK_SET) == 0 ? 0 : -1;
}

int32_t CPackFile::GetSize()
{
    return IsOpen() ? m_windowSize : -1;
}

int CPackFile::Close()
{
    m_windowStart = 0;
    m_windowSize = 0;
    return CFile::Close();
}

}  // namespace velmora
