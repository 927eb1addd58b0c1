// Fuzzer over the sound decoders: any bytes through the registry (Vorbis, WAVE, Opus), decoded
// to the end; the data read never exceeds what the decoder announced, and a rewind replays it.
#include "SOUND/CSoundLoaders.h"
#include "graphics/MemoryFile.h"

#include <cstdlib>
#include <string>

using namespace velmora;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static test::CMemoryFileFactory* files = [] {
        static test::CMemoryFileFactory f;
        return &f;
    }();
    static CSoundLoaders* loaders = [] {
        static CSoundLoaders l(*files);
        RegisterSoundDecoders(l);
        return &l;
    }();
    files->Opened().clear();
    files->Add("snd", std::string(reinterpret_cast<const char*>(data), size));
    std::shared_ptr<ISound> sound;
    if (loaders->LoadFile(sound, "snd"))
        return 0;
    Check(sound->GetChannels() == 1 || sound->GetChannels() == 2);
    Check(sound->GetBitsPerSample() == 8 || sound->GetBitsPerSample() == 16);
    std::string buffer(4096, '\0');
    uint64_t total = 0;
    for (int round = 0; round < 2; ++round) {
        uint64_t read = 0;
        for (int i = 0; i < 4096; ++i) {  // bounded: a decoder must never return more than asked
            const int32_t got = sound->Read(buffer.data(), static_cast<uint32_t>(buffer.size()));
            Check(got <= static_cast<int32_t>(buffer.size()));
            if (got <= 0)
                break;
            read += static_cast<uint64_t>(got);
            if (static_cast<size_t>(got) < buffer.size())
                break;
        }
        if (round == 0)
            total = read;
        else
            Check(read == total || read >= 4096 * buffer.size());
        sound->Rewind();
    }
    return 0;
}
