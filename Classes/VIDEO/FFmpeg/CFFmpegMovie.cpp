// Movie decoding on libavformat, libavcodec and libswscale, reading through the engine's files.
#include "VIDEO/FFmpeg/CFFmpegMovie.h"

#include "FILE/CFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

namespace velmora {

namespace {

constexpr int kIoBufferSize = 64 * 1024;

int ReadPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* file = static_cast<CFile*>(opaque);
    uint32_t read = file->Read(buffer, static_cast<uint32_t>(size));
    return read == 0 ? AVERROR_EOF : static_cast<int>(read);
}

int64_t SeekPacket(void* opaque, int64_t offset, int whence)
{
    auto* file = static_cast<CFile*>(opaque);
    if (whence & AVSEEK_SIZE)
        return file->GetSize();
    whence &= ~AVSEEK_FORCE;
    if (offset > INT32_MAX || offset < INT32_MIN)
        return -1;
    if (file->Seek(static_cast<int32_t>(offset), whence) != 0)
        return -1;
    return file->Tell();
}

}  // namespace

struct CFFmpegMovie::Impl {
    std::unique_ptr<CFile> file;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    double timeBase = 0.0;
    bool inputEnded = false;
    bool decoderEnded = false;
    bool pending = false;  // `frame` holds a decoded picture not yet shown
    int32_t scaledFor[2] = {0, 0};

    ~Impl()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // The next decoded picture into `frame`; false at the end (or on an error that ends it).
    bool Decode()
    {
        while (!decoderEnded) {
            int result = avcodec_receive_frame(codec, frame);
            if (result == 0)
                return true;
            if (result == AVERROR_EOF) {
                decoderEnded = true;
                break;
            }
            if (result != AVERROR(EAGAIN)) {
                decoderEnded = true;
                break;
            }
            if (inputEnded) {
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            int read = av_read_frame(format, packet);
            if (read < 0) {
                inputEnded = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream) {
                // A damaged packet is dropped; the movie goes on with the next.
                avcodec_send_packet(codec, packet);
            }
            av_packet_unref(packet);
        }
        return false;
    }

    uint32_t FrameTime() const
    {
        int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            pts = frame->pts;
        if (pts == AV_NOPTS_VALUE)
            return 0;
        int64_t start = format->streams[stream]->start_time;
        if (start != AV_NOPTS_VALUE)
            pts -= start;
        double ms = static_cast<double>(pts) * timeBase * 1000.0;
        return ms <= 0.0 ? 0 : static_cast<uint32_t>(ms + 0.5);
    }
};

CFFmpegMovie::CFFmpegMovie() : m_impl(std::make_unique<Impl>())
{
    // The library's own diagnostics would reach stderr: a damaged movie simply ends.
    av_log_set_level(AV_LOG_QUIET);
}

CFFmpegMovie::~CFFmpegMovie() = default;

bool CFFmpegMovie::Open(std::unique_ptr<CFile> file)
{
    Impl& m = *m_impl;
    m.file = std::move(file);
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (!buffer)
        return true;
    m.io = avio_alloc_context(buffer, kIoBufferSize, 0, m.file.get(), ReadPacket, nullptr, SeekPacket);
    if (!m.io) {
        av_free(buffer);
        return true;
    }
    m.format = avformat_alloc_context();
    if (!m.format)
        return true;
    m.format->pb = m.io;
    m.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&m.format, nullptr, nullptr, nullptr) < 0)
        return true;  // the context is freed by the failed open
    if (avformat_find_stream_info(m.format, nullptr) < 0)
        return true;
    const AVCodec* decoder = nullptr;
    m.stream = av_find_best_stream(m.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (m.stream < 0 || !decoder)
        return true;
    AVStream* stream = m.format->streams[m.stream];
    m.timeBase = av_q2d(stream->time_base);
    m.codec = avcodec_alloc_context3(decoder);
    if (!m.codec || avcodec_parameters_to_context(m.codec, stream->codecpar) < 0)
        return true;
    m.codec->thread_count = 1;
    if (avcodec_open2(m.codec, decoder, nullptr) < 0)
        return true;
    m.packet = av_packet_alloc();
    m.frame = av_frame_alloc();
    return !m.packet || !m.frame || m.codec->width <= 0 || m.codec->height <= 0;
}

int32_t CFFmpegMovie::GetWidth() const { return m_impl->codec ? m_impl->codec->width : 0; }

int32_t CFFmpegMovie::GetHeight() const { return m_impl->codec ? m_impl->codec->height : 0; }

CFFmpegMovie::Step CFFmpegMovie::Advance(uint32_t elapsed, uint8_t* pixels, int32_t width, int32_t height,
                                         int32_t pitch)
{
    Impl& m = *m_impl;
    if (!m.codec)
        return Step::kEnded;
    // The newest picture whose time has come; a later one stays pending for its own frame.
    bool fresh = false;
    for (;;) {
        if (!m.pending) {
            if (!m.Decode())
                break;
            m.pending = true;
        }
        if (m.FrameTime() > elapsed)
            break;
        {
            const int32_t fw = m.frame->width, fh = m.frame->height;
            if (fw > 0 && fh > 0) {
                // Letter-boxed at the movie's aspect, centred.
                int32_t dw = width, dh = static_cast<int32_t>(static_cast<int64_t>(width) * fh / fw);
                if (dh > height) {
                    dh = height;
                    dw = static_cast<int32_t>(static_cast<int64_t>(height) * fw / fh);
                }
                dw = std::max(dw, 1);
                dh = std::max(dh, 1);
                m.scaler = sws_getCachedContext(m.scaler, fw, fh, static_cast<AVPixelFormat>(m.frame->format), dw, dh,
                                                AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
                if (m.scaler) {
                    if (m.scaledFor[0] != dw || m.scaledFor[1] != dh) {
                        for (int32_t y = 0; y < height; ++y)
                            std::memset(pixels + static_cast<size_t>(y) * pitch, 0, static_cast<size_t>(width) * 4);
                        m.scaledFor[0] = dw;
                        m.scaledFor[1] = dh;
                    }
                    const int32_t left = (width - dw) / 2, top = (height - dh) / 2;
                    uint8_t* dst[4] = {pixels + static_cast<size_t>(top) * pitch + static_cast<size_t>(left) * 4};
                    int dstStride[4] = {pitch};
                    sws_scale(m.scaler, m.frame->data, m.frame->linesize, 0, fh, dst, dstStride);
                    fresh = true;
                }
            }
        }
        m.pending = false;
        av_frame_unref(m.frame);
    }
    if (fresh)
        return Step::kNewPicture;
    return m.pending ? Step::kSame : Step::kEnded;
}

}  // namespace velmora
