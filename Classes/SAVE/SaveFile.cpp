// The envelope every save file shares, and the one way save files are written.
#include "SAVE/SaveFile.h"

#include "FILE/Folders.h"

#include <cstdio>

namespace velmora {

std::string WrapSaveFile(char kind, const std::string& document)
{
    std::string out = "BOW";
    out += kind;
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((kSaveDataVersion >> shift) & 0xFF);
    out += document;
    return out;
}

bool UnwrapSaveFile(const std::string& bytes, char& kind, uint32_t& version, size_t& documentOffset)
{
    if (bytes.size() < 8 || bytes.compare(0, 3, "BOW") != 0)
        return true;
    version = 0;
    for (int i = 0; i < 4; ++i)
        version |= uint32_t(static_cast<unsigned char>(bytes[4 + i])) << (8 * i);
    if (version / 100 != 10)
        return true;
    kind = bytes[3];
    documentOffset = 8;
    return false;
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes)
{
    // A name no save can have (save names may not hold ".."), so that writing one save never
    // truncates another.
    const std::string temporary = path + kTemporarySuffix;
    FileHandle out;
    if (CreateFileForWriting(temporary, &out))
        return true;
    bool failed = std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size();
    failed = std::fflush(out.get()) != 0 || failed;
    // On disk before it takes the old file's name: a crash then leaves one or the other whole.
    failed = SyncFileToDisk(out.get()) || failed;
    failed = std::fclose(out.release()) != 0 || failed;
    if (!failed)
        failed = std::rename(ToNativePath(temporary).c_str(), ToNativePath(path).c_str()) != 0;
    if (failed) {
        std::remove(ToNativePath(temporary).c_str());
        return true;
    }
    SyncFolderOfFile(path);  // the rename itself is made durable through the folder
    return false;
}

}  // namespace velmora
