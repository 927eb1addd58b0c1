// Ogg Vorbis decoding: the compressed file held in memory, decoded on demand to 16-bit PCM.
#include "SOUND/CVorbis.h"

#include "FILE/CFile.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace velmora {

struct CVorbis::Decoder {
    OggVorbis_File file;
};

namespace {

using Memory = CVorbis::Memory;

// vorbisfile reads the compressed bytes through these, from the memory copy.
size_t MemoryRead(void* out, size_t size, size_t count, void* source)
{
    Memory& memory = *static_cast<Memory*>(source);
    const std::string& data = memory.bytes;
    size_t& cursor = memory.cursor;
    if (size == 0)
        return 0;
    const size_t items = std::min(count, (data.size() - cursor) / size);
    std::memcpy(out, data.data() + cursor, items * size);
    cursor += items * size;
    return items;
}

int MemorySeek(void* source, ogg_int64_t offset, int origin)
{
    Memory& memory = *static_cast<Memory*>(source);
    const int64_t size = static_cast<int64_t>(memory.bytes.size());
    const int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? int64_t(memory.cursor) : size;
    const int64_t target = base + offset;
    if (target < 0 || target > size)
        return -1;
    memory.cursor = static_cast<size_t>(target);
    return 0;
}

long MemoryTell(void* source)
{
    return static_cast<long>(static_cast<Memory*>(source)->cursor);
}

}  // namespace

CVorbis::CVorbis() = default;

CVorbis::~CVorbis() { Close(); }

void CVorbis::Close()
{
    if (m_decoder) {
        ov_clear(&m_decoder->file);
        m_decoder.reset();
    }
}

bool CVorbis::OpenDecoder()
{
    Close();
    m_memory.cursor = 0;
    auto decoder = std::make_unique<Decoder>();
    static const ov_callbacks kCallbacks = {MemoryRead, MemorySeek, nullptr, MemoryTell};
    if (ov_open_callbacks(&m_memory, &decoder->file, nullptr, 0, kCallbacks) != 0)
        return true;
    m_decoder = std::move(decoder);
    return false;
}

bool CVorbis::Open(std::shared_ptr<CFile> file)
{
    Close();
    m_memory.bytes.clear();
    if (!file || ReadAll(*file, m_memory.bytes) || OpenDecoder()) {
        m_memory.bytes.clear();
        m_memory.bytes.shrink_to_fit();
        return true;
    }
    const vorbis_info* info = ov_info(&m_decoder->file, -1);
    const ogg_int64_t samples = ov_pcm_total(&m_decoder->file, -1);
    if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0 || samples < 0 ||
        samples * info->channels * 2 > INT32_MAX) {
        Close();
        m_memory.bytes.clear();
        m_memory.bytes.shrink_to_fit();
        return true;
    }
    m_sampleRate = static_cast<uint32_t>(info->rate);
    m_channels = static_cast<uint32_t>(info->channels);
    m_dataSize = static_cast<uint32_t>(samples * info->channels * 2);
    m_file = std::move(file);
    return false;
}

int32_t CVorbis::Read(void* buffer, uint32_t bytes)
{
    if (!m_decoder)
        return -1;
    char* out = static_cast<char*>(buffer);
    uint32_t total = 0;
    while (total < bytes) {
        int section = 0;
        const long got = ov_read(&m_decoder->file, out + total, static_cast<int>(std::min<uint32_t>(bytes - total, 1 << 20)),
                                 0, 2, 1, &section);
        if (got == OV_HOLE)
            continue;  // a lost page: decoding goes on after it
        if (got > 0) {
            // A chained stream may change its format; what follows would play as noise.
            const vorbis_info* info = ov_info(&m_decoder->file, section);
            if (!info || static_cast<uint32_t>(info->channels) != m_channels ||
                static_cast<uint32_t>(info->rate) != m_sampleRate)
                break;
            total += static_cast<uint32_t>(got);
            continue;
        }
        // The end (or an error, which ends the data too): an intro goes on with its loop part.
        // Back at the old file's start when the loop part was refused; its data has been read
        // to the end already.
        if (!ContinueIntoLoopPart(m_file, [this] { ov_pcm_seek(&m_decoder->file, ov_pcm_total(&m_decoder->file, -1)); }))
            break;
    }
    return static_cast<int32_t>(total);
}

void CVorbis::Rewind()
{
    if (m_decoder)
        OpenDecoder();
}

}  // namespace velmora
