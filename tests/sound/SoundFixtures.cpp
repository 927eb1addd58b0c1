// Sound fixtures made by the tests: PCM tones, RIFF WAVE files chunk by chunk, Ogg Vorbis files.
#include "SoundFixtures.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace velmora::test {

namespace {

// The least significant byte goes first, so 0x1234 with bytes = 2 gives 34 12. Higher bytes are
// dropped without a check, and bytes must not exceed 4, the width of value.
void PutLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string Tone(double frequency, double seconds, uint32_t rate, uint16_t channels, double amplitude)
{
    // Adding 0.5 rounds to the nearest frame, so a product just under a whole number loses none:
    // 0.2 s at 44100 Hz gives 8820.
    const size_t frames = static_cast<size_t>(seconds * rate + 0.5);
    std::string out;
    out.reserve(frames * channels * 2);
    for (size_t i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2.0 * M_PI * frequency * double(i) / rate);
        // Scaling by 32767 keeps an amplitude of 1.0 inside int16_t; a larger amplitude would not
        // fit.
        const int16_t sample = static_cast<int16_t>(std::lround(v * 32767.0));
        for (uint16_t c = 0; c < channels; ++c)
            PutLe(out, static_cast<uint16_t>(sample), 2);
    }
    return out;
}

// Times 7 alone would repeat after 256 bytes; i / 251 shifts the pattern, so with seed 0 byte 0 is
// 0 but byte 256 is 1, and data read from the wrong offset shows up.
std::string Ramp(size_t bytes, uint8_t seed)
{
    std::string out(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<char>((i * 7 + seed + i / 251) & 0xFF);
    return out;
}

std::string Chunk(const std::string& id, const std::string& body)
{
    std::string out = id;
    PutLe(out, static_cast<uint32_t>(body.size()), 4);
    out += body;
    // The pad byte is not counted in the size: a 3-byte body is recorded as 3 but takes 4 bytes.
    if (body.size() & 1)
        out.push_back('\0');
    return out;
}

std::string FormatChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, int32_t blockAlign,
                        int64_t bytesPerSecond)
{
    // Only a negative argument asks for the derived value; 0 is written as given, so a test can
    // build a malformed header. 16-bit stereo at 44100 Hz derives 4 and 176400.
    const uint32_t align = blockAlign >= 0 ? uint32_t(blockAlign) : channels * (bits / 8u);
    const uint32_t perSecond = bytesPerSecond >= 0 ? uint32_t(bytesPerSecond) : rate * channels * (bits / 8u);
    std::string body;
    PutLe(body, tag, 2);
    PutLe(body, channels, 2);
    PutLe(body, rate, 4);
    PutLe(body, perSecond, 4);
    PutLe(body, align, 2);
    PutLe(body, bits, 2);
    return Chunk("fmt ", body);
}

std::string Riff(const std::string& chunks)
{
    std::string out = "RIFF";
    // The size leaves out "RIFF" and itself but counts the 4 bytes of "WAVE".
    PutLe(out, static_cast<uint32_t>(chunks.size() + 4), 4);
    return out + "WAVE" + chunks;
}

std::string Wave(const std::string& pcm, uint16_t channels, uint32_t rate, uint16_t bits)
{
    return Riff(FormatChunk(1, channels, rate, bits) + Chunk("data", pcm));
}

std::string EncodeVorbis(const std::string& pcm, uint16_t channels, uint32_t rate)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, static_cast<long>(rate), 0.4f) != 0)
        std::abort();
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);  // a fixed serial: the same input gives the same file

    std::string out;
    ogg_page page;
    ogg_packet header, commentPacket, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    // Flushing puts the three header packets on pages of their own, since Vorbis audio has to
    // begin on a fresh page.
    while (ogg_stream_flush(&stream, &page)) {
        out.append(reinterpret_cast<const char*>(page.header), page.header_len);
        out.append(reinterpret_cast<const char*>(page.body), page.body_len);
    }

    const std::vector<int16_t> samples = Samples(pcm);
    // Samples short of a whole frame at the end are dropped.
    const size_t frames = samples.size() / channels;
    size_t done = 0;
    bool eos = false;
    while (!eos) {
        const size_t n = std::min<size_t>(4096, frames - done);
        if (n == 0) {
            // Writing 0 samples tells the encoder that the input is over; it then marks the last
            // packet, whose page sets eos and ends the outer loop.
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (uint16_t c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(done + i) * channels + c] / 32768.0f;
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            // No packet is passed here because the bitrate manager below hands them out.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) {
                    out.append(reinterpret_cast<const char*>(page.header), page.header_len);
                    out.append(reinterpret_cast<const char*>(page.body), page.body_len);
                    if (ogg_page_eos(&page))
                        eos = true;
                }
            }
        }
    }
    // The info goes last, as the encoder state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::vector<int16_t> Samples(const std::string& pcm)
{
    std::vector<int16_t> out(pcm.size() / 2);
    // Going through uint8_t avoids sign extension: 80 FF becomes 0xFF80, or -128. An odd last byte
    // is ignored.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(uint8_t(pcm[2 * i]) | (uint8_t(pcm[2 * i + 1]) << 8));
    return out;
}

}  // namespace velmora::test
