// Ogg Opus through its module: what a bare libopusfile loop decodes, intro and loop parts,
// damaged files, and its place in the loader registry.
#include "SOUND/COpus.h"
#include "SOUND/CSoundLoaders.h"
#include "SOUND/CVorbis.h"
#include "SOUND/CWave.h"
#include "SoundFixtures.h"
#include "graphics/MemoryFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <opusfile.h>

namespace velmora {
namespace {

// Reads the whole fixture on each call, so the bytes handed to the decoder and those given to
// BareOpus are the same file.
std::string Fixture(const std::string& name)
{
    return test::ReadFileBytes(std::string(VELMORA_TEST_DATA) + "/sound/data/" + name);
}

// Open returns true on failure, hence EXPECT_FALSE. The name must have been added to the factory
// first. The check does not stop the test, so the file is returned even when opening failed.
std::shared_ptr<CFile> OpenMemory(test::CMemoryFileFactory& files, const std::string& name)
{
    std::shared_ptr<CFile> file = files.Create();
    EXPECT_FALSE(file->Open(name)) << name;
    return file;
}

// Reads in blocks of step bytes until one comes back short. With 10000 bytes and a step of 4000
// the reads give 4000, 4000 and 2000, and the last ends the loop. Had the length been 8000, a
// third read giving nothing would end it. An error (-1) also counts as short, so it looks like the
// end of the data.
std::string ReadAllPcm(ISound& sound, uint32_t step)
{
    std::string out, buffer(step, '\0');
    for (;;) {
        const int32_t got = sound.Read(buffer.data(), step);
        if (got > 0)
            out.append(buffer.data(), size_t(got));
        if (got < int32_t(step))
            return out;
    }
}

// What a bare libopusfile loop decodes from the same bytes, mono or stereo.
std::string BareOpus(const std::string& bytes, bool mono)
{
    int error = 0;
    OggOpusFile* file = op_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &error);
    EXPECT_NE(file, nullptr);
    std::string out;
    // Room for 5760 samples in each of two channels: 120 ms at 48 kHz, the longest Opus packet.
    opus_int16 buffer[5760 * 2];
    int got;
    // Both calls return samples per channel, not bytes, so a mono sample adds 2 bytes and a stereo
    // pair 4. op_read keeps the stream's own channel count, so mono must be true only for a mono
    // file.
    while ((got = mono ? op_read(file, buffer, 5760 * 2, nullptr) : op_read_stereo(file, buffer, 5760 * 2)) > 0)
        out.append(reinterpret_cast<const char*>(buffer), size_t(got) * (mono ? 2 : 4));
    op_free(file);
    return out;
}

TEST(Opus, DecodesWhatABareOpusfileLoopDecodes)
{
    const struct {
        const char* file;
        uint32_t channels;
    } cases[] = {{"music.opus", 2}, {"intro_a.opus", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        test::CMemoryFileFactory files;
        files.Add("x.opus", Fixture(c.file));
        COpus sound;
        ASSERT_FALSE(sound.Open(OpenMemory(files, "x.opus")));
        EXPECT_EQ(sound.GetSampleRate(), 48000u);
        EXPECT_EQ(sound.GetChannels(), c.channels);
        EXPECT_EQ(sound.GetBitsPerSample(), 16u);
        const std::string reference = BareOpus(Fixture(c.file), c.channels == 1);
        EXPECT_EQ(sound.GetDataSize(), reference.size());
        // Odd-sized reads still give whole frames, and a rewind replays the same samples.
        EXPECT_TRUE(ReadAllPcm(sound, 4000) == reference);
        sound.Rewind();
        // One call asks for 192000 bytes: a second of 16-bit stereo, or two of mono.
        EXPECT_TRUE(ReadAllPcm(sound, 48000 * 4) == reference);
    }
}

TEST(Opus, IntroRunsIntoItsLoopPart)
{
    const std::string a = Fixture("intro_a.opus"), b = Fixture("intro_b.opus");
    const std::string pcmA = BareOpus(a, true), pcmB = BareOpus(b, true);
    test::CMemoryFileFactory files;
    files.Add("bgm\\op_a.opus", a);
    files.Add("bgm\\op_b.opus", b);
    COpus sound;
    ASSERT_FALSE(sound.Open(OpenMemory(files, "bgm\\op_a.opus")));
    // ReadAllPcm stops at the first short read, so a read that meets the end of the intro must be
    // filled up from the loop part.
    EXPECT_TRUE(ReadAllPcm(sound, 1000) == pcmA + pcmB);  // seamless across the switch
    // A rewind goes to the start of the loop part, not of the intro. The second round rewinds from
    // within the loop part itself.
    for (int round = 0; round < 2; ++round) {
        sound.Rewind();
        EXPECT_TRUE(ReadAllPcm(sound, 1000) == pcmB) << round;
    }
    // A loop part of another layout (stereo) is refused, once, and the intro loops alone.
    files.Add("bgm\\op_b.opus", Fixture("music.opus"));
    // A fresh decoder is needed, since the first one already plays the mono loop part.
    COpus refused;
    ASSERT_FALSE(refused.Open(OpenMemory(files, "bgm\\op_a.opus")));
    EXPECT_TRUE(ReadAllPcm(refused, 1000) == pcmA);
    EXPECT_NE(refused.TakeLoopRefusal().find("48000 Hz, 2 channels"), std::string::npos);
    // With no loop part accepted, a rewind returns to the intro.
    refused.Rewind();
    EXPECT_TRUE(ReadAllPcm(refused, 1000) == pcmA);
}

TEST(Opus, RefusesWhatItCannotDecode)
{
    const std::string opus = Fixture("music.opus");
    std::string noHead = opus;
    // The replacement has the same length, so everything after it keeps its offset.
    noHead.replace(noHead.find("OpusHead"), 8, "OpusHeaX");
    // The first page is 47 bytes: a 27-byte Ogg page header, one segment length and the 19-byte
    // OpusHead. "Headers only" cuts at the first page start after OpusTags, leaving no audio.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"Ogg Vorbis", test::EncodeVorbis(test::Tone(440, 0.1))},
        {"WAVE", test::Wave(test::Ramp(200))},
        {"the first page only", opus.substr(0, 47)},
        {"no identification header", noHead},
        {"headers only", opus.substr(0, opus.find("OggS", opus.find("OpusTags")))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::CMemoryFileFactory files;
        files.Add("x.opus", c.bytes);
        COpus sound;
        EXPECT_TRUE(sound.Open(OpenMemory(files, "x.opus")));
        char buffer[16];
        // After a failed Open a read must report an error, not 0, which would pass for an ordinary
        // end.
        EXPECT_EQ(sound.Read(buffer, sizeof buffer), -1);
    }
}

// A truncated file plays what is there: the length from the last whole page, no crash.
TEST(Opus, ATruncatedFileDecodesWhatIsThere)
{
    const std::string opus = Fixture("music.opus");
    test::CMemoryFileFactory files;
    files.Add("x.opus", opus.substr(0, opus.size() * 2 / 3));
    COpus sound;
    ASSERT_FALSE(sound.Open(OpenMemory(files, "x.opus")));
    const std::string pcm = ReadAllPcm(sound, 4096);
    EXPECT_GT(pcm.size(), 0u);
    // Only an upper bound: damage may cost samples, but never yield more than the announced size.
    EXPECT_LE(pcm.size(), sound.GetDataSize());
}

TEST(Opus, TheLoadersFindOpusByExtensionAndByContent)
{
    test::CMemoryFileFactory files;
    CSoundLoaders loaders(files);
    RegisterSoundDecoders(loaders);
    const std::string opus = Fixture("music.opus");
    const std::string wav = test::Wave(test::Ramp(200));
    // A bare name is tried with extensions, where .opus and .OPUS match but .Opus does not. Once a
    // file is found, its content picks the decoder, whatever the extension says.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> present;
        const char* name;
        const char* decoder;  // "opus", "wave", "vorbis", or null: nothing
    } cases[] = {
        {"bare name", {{"bgm.opus", opus}}, "bgm", "opus"},
        {"upper case", {{"bgm.OPUS", opus}}, "bgm", "opus"},
        {"wav before opus", {{"bgm.opus", opus}, {"bgm.wav", wav}}, "bgm", "wave"},
        {"opus named .ogg", {{"bgm.ogg", opus}}, "bgm.ogg", "opus"},
        {"wave named .opus", {{"se.opus", wav}}, "se.opus", "wave"},
        {"mixed case Opus", {{"bgm.Opus", opus}}, "bgm", nullptr},
        {"damaged opus", {{"bgm.opus", opus.substr(0, 60)}}, "bgm", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, bytes] : c.present)
            files.Add(name, bytes);
        std::shared_ptr<ISound> sound;
        const bool failed = loaders.LoadFile(sound, c.name);
        const char* decoder = failed                                  ? nullptr
                              : dynamic_cast<COpus*>(sound.get())    ? "opus"
                              : dynamic_cast<CWave*>(sound.get())    ? "wave"
                              : dynamic_cast<CVorbis*>(sound.get())  ? "vorbis"
                                                                     : "other";
        // EXPECT_STREQ treats two null pointers as equal, so a null decoder matches only a load
        // that failed.
        EXPECT_STREQ(decoder, c.decoder);
        // The factory and loaders serve all cases, so files left behind could satisfy a later
        // case's "bgm".
        for (const auto& [name, bytes] : c.present)
            files.Remove(name);
    }
}

}  // namespace
}  // namespace velmora
