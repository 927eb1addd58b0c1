// The Opus module: Ogg Opus streams decoded from memory by libopusfile.
#include "SOUND/IOpusDecoder.h"

#include <opusfile.h>

#include <type_traits>

namespace velmora {

namespace {

// Wraps one libopusfile handle as an IOpusDecoder, created through the exported function at the
// end. Open must succeed before Read or Seek can work, and it fixes the channel count that decides
// which read call is used. A failed Open closes the handle, after which Read gives -1 and Seek
// reports failure.
class COpusfileDecoder final : public IOpusDecoder {
public:
    ~COpusfileDecoder() override { Close(); }

    bool Open(const uint8_t* data, size_t size) override
    {
        Close();
        int error = 0;
        m_file = op_open_memory(data, size, &error);
        if (!m_file)
            return true;
        const OpusHead* head = op_head(m_file, 0);
        // Link -1 asks for the total over all links; it is negative when the stream cannot be
        // seeked.
        m_length = op_pcm_total(m_file, -1);
        if (!head || head->channel_count < 1 || m_length < 0) {
            Close();
            return true;
        }
        // Mono stays mono only when every link of a chain is mono.
        m_channels = 1;
        for (int link = 0; link < op_link_count(m_file); ++link) {
            if (op_channel_count(m_file, link) != 1)
                m_channels = 2;
        }
        return false;
    }

    uint32_t GetChannels() const override { return m_channels; }
    int64_t GetLength() const override { return m_length; }

    int32_t Read(int16_t* out, int32_t frames) override
    {
        if (!m_file || frames <= 0)
            return m_file ? 0 : -1;
        for (;;) {
            // The library takes the buffer size in values, not frames, but returns frames: 960
            // stereo frames are asked for as 1920.
            const int got = m_channels == 1 ? op_read(m_file, out, frames, nullptr)
                                            : op_read_stereo(m_file, out, frames * 2);
            if (got == OP_HOLE)
                continue;  // a lost page: decoding goes on after it
            return got < 0 ? -1 : got;
        }
    }

    bool Seek(int64_t frame) override { return !m_file || op_pcm_seek(m_file, frame) != 0; }

private:
    void Close()
    {
        if (m_file)
            op_free(m_file);
        m_file = nullptr;
    }

    OggOpusFile* m_file = nullptr;
    uint32_t m_channels = 0;
    int64_t m_length = 0;
};

}  // namespace

}  // namespace velmora

// C linkage keeps the symbol name equal to the text in kOpusDecoderFactory.
extern "C" __attribute__((visibility("default"))) void VelmoraCreateOpusDecoder(std::unique_ptr<velmora::IOpusDecoder>* out)
{
    *out = std::make_unique<velmora::COpusfileDecoder>();
}
static_assert(std::is_same_v<decltype(VelmoraCreateOpusDecoder), velmora::OpusDecoderFactory>);
