// The WAVE and Ogg Vorbis decoders, the intro-to-loop switch and the loader registry.
#include "SOUND/CSoundLoaders.h"
#include "SOUND/CVorbis.h"
#include "SOUND/CWave.h"
#include "SoundFixtures.h"
#include "graphics/MemoryFile.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cstring>

namespace velmora {
namespace {

using test::Chunk;
using test::FormatChunk;
using test::Riff;

// Feeds sound files held in memory to the decoders and compares the PCM they give with what is
// expected. Open and LoadFile return true on failure; Read returns the number of bytes it gave,
// and zero or less when there is nothing to give. ReadAllPcm collects the output. Vorbis is lossy,
// so its expected bytes come from BareVorbis and not from the tone that was encoded. The Loaders
// tests go one step up, to which file names are tried and which decoder takes the bytes.
std::shared_ptr<CFile> OpenMemory(test::CMemoryFileFactory& files, const std::string& name)
{
    std::shared_ptr<CFile> file = files.Create();
    EXPECT_FALSE(file->Open(name)) << name;
    return file;
}

// Everything the decoder gives, read in pieces of `step` bytes.
std::string ReadAllPcm(ISound& sound, uint32_t step = 4096)
{
    std::string out;
    std::string buffer(step, '\0');
    for (;;) {
        const int32_t got = sound.Read(buffer.data(), step);
        if (got <= 0)
            break;
        out.append(buffer.data(), static_cast<size_t>(got));
        // A read shorter than asked for counts as the end, so a decoder has to fill the buffer
        // while it still has data. 3000 bytes in steps of 1000 take three full reads and a fourth
        // that gives 0; in steps of 28, 107 full reads and one of 4 bytes.
        if (static_cast<uint32_t>(got) < step)
            break;
    }
    return out;
}

// What a bare vorbisfile loop decodes from the same bytes.
std::string BareVorbis(const std::string& bytes)
{
    OggVorbis_File file;
    EXPECT_EQ(ov_open_callbacks(nullptr, &file, bytes.data(), static_cast<long>(bytes.size()), OV_CALLBACKS_NOCLOSE),
              0);
    std::string out;
    char buffer[4096];
    int section = 0;
    long got;
    // 0, 2, 1 ask for little-endian, 16-bit, signed samples, the form CVorbis is compared in. A
    // negative result marks a gap or damaged data and is skipped; only 0 ends the loop.
    while ((got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section)) != 0) {
        if (got > 0)
            out.append(buffer, static_cast<size_t>(got));
    }
    ov_clear(&file);
    return out;
}

TEST(Wave, ReadsTheDataChunkPastOtherChunks)
{
    const std::string pcm = test::Ramp(3000);
    // The extended fmt takes a plain one without its 8-byte chunk header and adds an extension
    // size of 2 and two bytes. The length 4 is spelled out because the literal holds a zero byte.
    struct Case {
        const char* name;
        std::string file;
        uint32_t channels, bits;
    } cases[] = {
        {"plain", test::Wave(pcm), 1, 16},
        {"LIST before fmt, fact before data", Riff(Chunk("LIST", "INFOxyz") + FormatChunk(1, 2, 22050, 16) +
                                                   Chunk("fact", "abcd") + Chunk("data", pcm)), 2, 16},
        // An odd chunk is followed by RIFF's pad byte, which is not the next chunk's id.
        {"odd chunk", Riff(FormatChunk(1, 1, 8000, 8) + Chunk("junk", "abc") + Chunk("data", pcm)), 1, 8},
        {"extended fmt", Riff(Chunk("fmt ", FormatChunk(1, 1, 44100, 16).substr(8) + std::string("\x02\0xy", 4)) +
                              Chunk("data", pcm)), 1, 16},
    };
    for (const Case& c : cases) {
        test::CMemoryFileFactory files;
        files.Add("a.wav", c.file);
        CWave wave;
        ASSERT_FALSE(wave.Open(OpenMemory(files, "a.wav"))) << c.name;
        EXPECT_EQ(wave.GetChannels(), c.channels) << c.name;
        EXPECT_EQ(wave.GetBitsPerSample(), c.bits) << c.name;
        EXPECT_EQ(wave.GetDataSize(), pcm.size()) << c.name;
        EXPECT_EQ(ReadAllPcm(wave, 1000), pcm) << c.name;
        wave.Rewind();
        // Rewind must go back to the first data byte, not to the start of the file. 28 bytes are
        // whole frames in each case, as the frames take 1, 2 or 4 bytes.
        EXPECT_EQ(ReadAllPcm(wave, 7 * 4), pcm) << c.name;
    }
}

TEST(Wave, RefusesWhatIsNotPlainPcm)
{
    const std::string data = Chunk("data", test::Ramp(400));
    // Two channels of 16 bits make a 4-byte frame, so a block align of 2 contradicts the other
    // fields, and so does a byte rate of 1000 where 44100 * 4 = 176400 is due. The LIST chunk
    // claims 0x7FFFFFFF bytes in a file that ends right after its size, so skipping it must not
    // overflow or run on.
    struct Case {
        const char* name;
        std::string file;
    } cases[] = {
        {"float", Riff(FormatChunk(3, 1, 44100, 32) + data)},
        {"six channels", Riff(FormatChunk(1, 6, 44100, 16) + data)},
        {"24 bits", Riff(FormatChunk(1, 2, 44100, 24) + data)},
        {"wrong block align", Riff(FormatChunk(1, 2, 44100, 16, 2) + data)},
        {"wrong byte rate", Riff(FormatChunk(1, 2, 44100, 16, -1, 1000) + data)},
        {"no data chunk", Riff(FormatChunk(1, 1, 44100, 16))},
        {"no fmt chunk", Riff(data)},
        {"not RIFF", "RIFX" + Riff(data).substr(4)},
        {"not WAVE", Riff(data).replace(8, 4, "AVI ")},
        {"chunk size past the end", Riff(Chunk("LIST", "x").substr(0, 4) + std::string("\xff\xff\xff\x7f", 4))},
        {"short header", "RIFF\x10"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        test::CMemoryFileFactory files;
        files.Add("a.wav", c.file);
        CWave wave;
        EXPECT_TRUE(wave.Open(OpenMemory(files, "a.wav"))) << c.name;
        char buffer[16];
        // After a refused file CWave reads as empty and gives 0, where CVorbis gives -1 in the
        // same case.
        EXPECT_EQ(wave.Read(buffer, sizeof buffer), 0) << c.name;
    }
}

TEST(Wave, ADataSizePastTheEndIsCutToTheFile)
{
    // Truncated files and streamed recordings (size 0xFFFFFFFF) keep the whole frames present.
    const std::string pcm = test::Ramp(1001);
    for (uint32_t size : {0xFFFFFFFFu, 5000u}) {
        // The data chunk is put together by hand so that its size can disagree with the bytes that
        // follow. The size goes in low byte first: 5000 is 0x1388, written 88 13 00 00.
        std::string file = Riff(FormatChunk(1, 1, 44100, 16)) + "data";
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
        file += pcm;
        test::CMemoryFileFactory files;
        files.Add("a.wav", file);
        CWave wave;
        ASSERT_FALSE(wave.Open(OpenMemory(files, "a.wav")));
        // Of the 1001 bytes present, 500 frames of 2 bytes are kept and the odd last byte is
        // dropped.
        EXPECT_EQ(wave.GetDataSize(), 1000u);
        EXPECT_EQ(ReadAllPcm(wave), pcm.substr(0, 1000));
    }
}

TEST(Vorbis, DecodesWhatABareVorbisfileLoopDecodes)
{
    for (uint16_t channels : {1, 2}) {
        const std::string ogg = test::EncodeVorbis(test::Tone(440, 1.3, 44100, channels), channels);
        test::CMemoryFileFactory files;
        files.Add("a.ogg", ogg);
        CVorbis vorbis;
        ASSERT_FALSE(vorbis.Open(OpenMemory(files, "a.ogg")));
        EXPECT_EQ(vorbis.GetChannels(), channels);
        EXPECT_EQ(vorbis.GetSampleRate(), 44100u);
        EXPECT_EQ(vorbis.GetBitsPerSample(), 16u);
        const std::string expected = BareVorbis(ogg);
        EXPECT_EQ(vorbis.GetDataSize(), expected.size());
        EXPECT_EQ(ReadAllPcm(vorbis, 3333 * 4), expected);
        vorbis.Rewind();
        // One read now asks for more than the whole sound, which is 57330 frames or 229320 bytes
        // in stereo, so Read has to join many decoded packets in a single call.
        EXPECT_EQ(ReadAllPcm(vorbis, 1 << 20), expected);
    }
}

TEST(Vorbis, RefusesWhatItCannotDecode)
{
    const std::string ogg = test::EncodeVorbis(test::Tone(440, 0.2));
    std::string damaged = ogg;
    // The first Ogg page has a 28-byte header, so byte 40 falls in the packet behind it; the
    // change breaks the page's checksum as well.
    damaged[40] ^= 0x55;  // the identification header
    struct Case {
        const char* name;
        std::string file;
    } cases[] = {{"empty", ""}, {"a wave file", test::Wave(test::Ramp(100))}, {"header only", ogg.substr(0, 50)},
                 {"damaged header", damaged}};
    for (const Case& c : cases) {
        test::CMemoryFileFactory files;
        files.Add("a.ogg", c.file);
        CVorbis vorbis;
        EXPECT_TRUE(vorbis.Open(OpenMemory(files, "a.ogg"))) << c.name;
        char buffer[16];
        EXPECT_EQ(vorbis.Read(buffer, sizeof buffer), -1) << c.name;
    }
    // Six channels are refused too.
    const std::string six = test::EncodeVorbis(test::Tone(440, 0.2, 44100, 6), 6);
    test::CMemoryFileFactory files;
    files.Add("six.ogg", six);
    CVorbis vorbis;
    EXPECT_TRUE(vorbis.Open(OpenMemory(files, "six.ogg")));
}

TEST(Vorbis, ATruncatedFileDecodesWhatIsThere)
{
    // Noise, so that the audio spans many pages after the 4 KB of headers.
    const std::string ogg = test::EncodeVorbis(test::Ramp(44100 * 2 * 2));
    test::CMemoryFileFactory files;
    files.Add("cut.ogg", ogg.substr(0, ogg.size() / 2));
    CVorbis vorbis;
    ASSERT_FALSE(vorbis.Open(OpenMemory(files, "cut.ogg")));
    const std::string pcm = ReadAllPcm(vorbis);
    // The bounds are loose: more than 22050 bytes, a quarter of a second, and less than the 176400
    // of the full two seconds. Half the file is not half the sound, since the headers take their
    // share.
    EXPECT_GT(pcm.size(), 44100u * 2 / 4);
    EXPECT_LT(pcm.size(), 44100u * 2 * 2);
}

// A looping player reads to the end, rewinds and reads again: an intro plays once, then its
// loop part over and over.
template <class Decoder>
void ExpectIntroThenLoop(const std::string& extension, const std::string& a, const std::string& b,
                         const std::string& pcmA, const std::string& pcmB)
{
    // Only the _a file is handed to the decoder, which has to find the _b file by name itself.
    test::CMemoryFileFactory files;
    files.Add("bgm\\op_a." + extension, a);
    files.Add("bgm\\op_b." + extension, b);
    Decoder sound;
    ASSERT_FALSE(sound.Open(OpenMemory(files, "bgm\\op_a." + extension)));
    // The wave intro is 6002 bytes, so the seventh read finds 2 left and has to fill the other 998
    // from the loop part; a short read at the seam would end ReadAllPcm there.
    EXPECT_EQ(ReadAllPcm(sound, 1000), pcmA + pcmB);  // seamless across the switch
    for (int round = 0; round < 3; ++round) {
        // Once the loop part has been reached, Rewind goes back to its start and the intro is not
        // heard again.
        sound.Rewind();
        EXPECT_EQ(ReadAllPcm(sound, 1000), pcmB) << extension << " round " << round;
    }
    // Without its loop part, the intro loops whole.
    files.Remove("bgm\\op_b." + extension);
    Decoder alone;
    ASSERT_FALSE(alone.Open(OpenMemory(files, "bgm\\op_a." + extension)));
    EXPECT_EQ(ReadAllPcm(alone, 1000), pcmA);
    alone.Rewind();
    EXPECT_EQ(ReadAllPcm(alone, 1000), pcmA);
}

TEST(IntroLoop, WaveIntroRunsIntoItsLoopPart)
{
    const std::string a = test::Ramp(3001 * 2, 1), b = test::Ramp(2000 * 2, 2);
    ExpectIntroThenLoop<CWave>("wav", test::Wave(a), test::Wave(b), a, b);
}

TEST(IntroLoop, VorbisIntroRunsIntoItsLoopPart)
{
    const std::string a = test::EncodeVorbis(test::Tone(440, 0.5)), b = test::EncodeVorbis(test::Tone(880, 0.3));
    ExpectIntroThenLoop<CVorbis>("ogg", a, b, BareVorbis(a), BareVorbis(b));
}

TEST(IntroLoop, ABrokenLoopPartEndsTheIntro)
{
    const std::string a = test::Ramp(1000);
    test::CMemoryFileFactory files;
    files.Add("op_a.wav", test::Wave(a));
    files.Add("op_b.wav", "not a wave");
    CWave wave;
    ASSERT_FALSE(wave.Open(OpenMemory(files, "op_a.wav")));
    EXPECT_EQ(ReadAllPcm(wave), a);
    char buffer[8];
    // The failed switch looks like a plain end of the sound: 0, not an error.
    EXPECT_EQ(wave.Read(buffer, sizeof buffer), 0);
    wave.Rewind();
    EXPECT_EQ(ReadAllPcm(wave), a);  // still on the intro
}

// Registers the real decoders over files in memory. files is declared before loaders because
// loaders is built from it; the constructor's body runs after both exist.
class Loaders : public ::testing::Test {
protected:
    Loaders() { RegisterSoundDecoders(loaders); }
    test::CMemoryFileFactory files;
    CSoundLoaders loaders{files};
    const std::string ogg = test::EncodeVorbis(test::Tone(440, 0.1));
    const std::string wav = test::Wave(test::Ramp(200));
};

TEST_F(Loaders, AMissingExtensionIsSearchedInRegistrationOrder)
{
    std::shared_ptr<ISound> sound;
    EXPECT_TRUE(loaders.LoadFile(sound, "bgm01"));
    // Opus, added later, comes last: an older game finds what it found.
    EXPECT_EQ(files.Opened(), (std::vector<std::string>{"bgm01", "bgm01.ogg", "bgm01.OGG", "bgm01.wav", "bgm01.WAV",
                                                          "bgm01.opus", "bgm01.OPUS"}));
    EXPECT_FALSE(sound);

    files.Add("bgm01.WAV", wav);
    files.Add("bgm01.OGG", ogg);
    ASSERT_FALSE(loaders.LoadFile(sound, "bgm01"));
    EXPECT_NE(dynamic_cast<CVorbis*>(sound.get()), nullptr);  // .OGG comes before .WAV
}

TEST_F(Loaders, TheExtensionPicksTheDecoderThenEveryDecoderTries)
{
    files.Add("op.OGG", ogg);
    files.Add("Op.Ogg", ogg);
    files.Add("se.Wav", wav);
    files.Add("se.ogg", wav);  // misnamed: only the WAVE decoder reads it
    files.Add("bad.wav", "neither");
    std::shared_ptr<ISound> sound;
    ASSERT_FALSE(loaders.LoadFile(sound, "op.OGG"));
    EXPECT_NE(dynamic_cast<CVorbis*>(sound.get()), nullptr);
    ASSERT_FALSE(loaders.LoadFile(sound, "Op.Ogg"));
    EXPECT_NE(dynamic_cast<CVorbis*>(sound.get()), nullptr);
    for (const char* name : {"se.Wav", "se.ogg"}) {
        // Emptied first, so a decoder left from the load before cannot pass for this one's result.
        sound.reset();
        ASSERT_FALSE(loaders.LoadFile(sound, name)) << name;
        ASSERT_NE(dynamic_cast<CWave*>(sound.get()), nullptr) << name;
        EXPECT_EQ(ReadAllPcm(*sound), test::Ramp(200)) << name;  // read from its first byte
    }
    sound.reset();
    EXPECT_TRUE(loaders.LoadFile(sound, "bad.wav"));
    EXPECT_FALSE(sound);
    // A bare name that opens but decodes as nothing gives way to the extension search, as it
    // does for images.
    files.Add("bgm02", "neither");
    files.Add("bgm02.wav", wav);
    ASSERT_FALSE(loaders.LoadFile(sound, "bgm02"));
    EXPECT_NE(dynamic_cast<CWave*>(sound.get()), nullptr);
}

TEST_F(Loaders, LoadersAreListedOnce)
{
    auto wave = std::make_shared<CWaveLoader>();
    // A registry with the WAVE loader alone: x.ogg exists but its name is never asked for, and the
    // repeated and the null loader add no names to the search.
    CSoundLoaders registry(files);
    registry.Add(wave);
    registry.Add(wave);
    registry.Add(nullptr);
    files.Add("x.ogg", ogg);
    std::shared_ptr<ISound> sound;
    files.Opened().clear();
    EXPECT_TRUE(registry.LoadFile(sound, "x"));
    EXPECT_EQ(files.Opened(), (std::vector<std::string>{"x", "x.wav", "x.WAV"}));
}

}  // namespace
}  // namespace velmora
