// Movie decoding on libavformat, libavcodec, libswscale and libswresample, on its own thread,
// reading through the engine's files.
#include "VIDEO/FFmpeg/CFFmpegMovie.h"

#include "FILE/CFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace velmora {

namespace {

// Decodes a movie file into letter-boxed pictures and 16-bit sound on one background thread. Open
// builds the FFmpeg chain on the caller's thread and starts Run last. Run sleeps until the picture
// or sound queue has room, then DecodeSound or DecodePicture pulls a frame through Receive, which
// feeds the codec from the packet queues that Demux fills. Advance and ReadSound take the results
// out under the mutex and wake the thread for more. Decoding and scaling happen outside that
// mutex, so they do not hold up the reader.
constexpr int kIoBufferSize = 64 * 1024;
constexpr uint32_t kSoundAheadMs = 2000;  // decoded sound kept ready: more than one player refill
constexpr int kMaxRate = 192000;

int ReadPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* file = static_cast<CFile*>(opaque);
    uint32_t read = file->Read(buffer, static_cast<uint32_t>(size));
    // libavformat expects the end of the file as AVERROR_EOF, not as a count of zero.
    return read == 0 ? AVERROR_EOF : static_cast<int>(read);
}

int64_t SeekPacket(void* opaque, int64_t offset, int whence)
{
    auto* file = static_cast<CFile*>(opaque);
    // With AVSEEK_SIZE the library asks for the file's size and nothing may move. AVSEEK_FORCE is
    // only a hint and is masked off, so that Seek gets a plain origin.
    if (whence & AVSEEK_SIZE)
        return file->GetSize();
    whence &= ~AVSEEK_FORCE;
    // CFile seeks by 32-bit offsets; a larger one is refused here because the cast would silently
    // turn it into another position.
    if (offset > INT32_MAX || offset < INT32_MIN)
        return -1;
    if (file->Seek(static_cast<int32_t>(offset), whence) != 0)
        return -1;
    return file->Tell();
}

struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePointer = std::unique_ptr<AVFrame, FrameFree>;

struct Picture {
    std::vector<uint8_t> pixels;  // width x height BGRA, tightly packed (not planar)
    FramePointer frame;           // the planes at the movie's size (planar)
    int32_t box[4] = {0, 0, 0, 0};
    uint32_t time = 0;            // milliseconds from the start
};

// Layouts a planar back end takes as they come: three 8-bit planes, chroma at full, half or
// quarter size.
bool IsDirectPlanar(int format)
{
    switch (format) {
    case AV_PIX_FMT_YUV420P: case AV_PIX_FMT_YUVJ420P: case AV_PIX_FMT_YUV422P: case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUV444P: case AV_PIX_FMT_YUVJ444P: case AV_PIX_FMT_YUV440P: case AV_PIX_FMT_YUVJ440P:
        return true;
    default:
        return false;
    }
}

// The colour matrix and range both back ends convert with: BT.709 when the stream says so and
// BT.601 otherwise (also when it says nothing); full range for the JPEG formats or when flagged.
void ColourOf(const AVFrame& frame, bool& bt709, bool& fullRange)
{
    bt709 = frame.colorspace == AVCOL_SPC_BT709;
    const int f = frame.format;
    fullRange = frame.color_range == AVCOL_RANGE_JPEG || f == AV_PIX_FMT_YUVJ420P || f == AV_PIX_FMT_YUVJ422P ||
                f == AV_PIX_FMT_YUVJ444P || f == AV_PIX_FMT_YUVJ440P;
}

void FreePackets(std::deque<AVPacket*>& packets)
{
    // av_packet_free clears only the loop's copy of the pointer, so the queue holds dangling
    // pointers until it is cleared.
    for (AVPacket* packet : packets)
        av_packet_free(&packet);
    packets.clear();
}

}  // namespace

struct CFFmpegMovie::Impl {
    // Owned by the decode thread once it runs.
    std::unique_ptr<CFile> file;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwsContext* scaler = nullptr;
    SwsContext* planeScaler = nullptr;  // to 4:2:0 planes, for layouts a planar reader cannot take
    int64_t scalerColour = -1;  // the matrix and range `scaler` was set up for, with its formats
    bool planar = false;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int videoStream = -1;
    int audioStream = -1;
    double videoTimeBase = 0.0;
    std::deque<AVPacket*> videoPackets;
    std::deque<AVPacket*> audioPackets;
    bool inputEnded = false;
    bool videoDecoderEnded = false;
    bool audioDecoderEnded = false;
    int32_t width = 0, height = 0;  // the output picture
    int32_t box[4] = {0, 0, 0, 0};  // the movie's place in it: left, top, width, height
    uint32_t rate = 0, channels = 0;
    std::vector<uint8_t> converted;

    // Shared with the reader, under `mutex`.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Picture> pictures;
    std::vector<std::vector<uint8_t>> spare;  // picture buffers to reuse, black around the box
    std::vector<uint8_t> sound;
    // Bytes of `sound` already handed out. The unread part starts here, and DecodeSound removes
    // the read part from time to time.
    size_t soundRead = 0;
    size_t soundAhead = 0;  // bytes
    bool videoDone = false;
    // True until OpenSound succeeds, so a movie without sound never wants any and ReadSound
    // answers 0 at once.
    bool soundDone = true;
    bool stop = false;

    std::thread thread;

    // The reader's: the planar picture on screen, and how many there were.
    FramePointer shownFrame;
    uint64_t serial = 0;

    ~Impl()
    {
        if (thread.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                stop = true;
            }
            changed.notify_all();
            thread.join();
        }
        FreePackets(videoPackets);
        FreePackets(audioPackets);
        swr_free(&resampler);
        sws_freeContext(scaler);
        sws_freeContext(planeScaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    bool WantPicture() const { return !videoDone && pictures.size() < kQueuedPictures; }
    // Counts only unread bytes, so reading makes room even before the read part is erased.
    bool WantSound() const { return !soundDone && sound.size() - soundRead < soundAhead; }

    // Reads packets, queueing those of the two streams, until one of `wanted` came; false at
    // the end of the input.
    bool Demux(int wanted)
    {
        while (!inputEnded) {
            if (av_read_frame(format, packet) < 0) {
                inputEnded = true;
                break;
            }
            const int index = packet->stream_index;
            std::deque<AVPacket*>* queue =
                index == videoStream ? &videoPackets : index == audioStream ? &audioPackets : nullptr;
            // Packets of other streams are simply released. Those of the second stream are kept
            // although not asked for now, because the input is read once, front to back.
            if (queue) {
                AVPacket* kept = av_packet_alloc();
                if (kept) {
                    // The move leaves `packet` blank, so the unref below does not release the data
                    // just queued.
                    av_packet_move_ref(kept, packet);
                    queue->push_back(kept);
                }
            }
            av_packet_unref(packet);
            if (index == wanted)
                return true;
        }
        return false;
    }

    // The next decoded frame of a stream into `frame`; false once its decoder has ended (or
    // failed, which ends it too). A damaged packet is dropped; decoding goes on with the next.
    bool Receive(AVCodecContext* codec, std::deque<AVPacket*>& queue, int stream, bool& ended)
    {
        while (!ended) {
            const int result = avcodec_receive_frame(codec, frame);
            if (result == 0)
                return true;
            // EAGAIN means the codec needs more input. Any other code, the regular end of the
            // stream included, ends this decoder for good.
            if (result != AVERROR(EAGAIN)) {
                ended = true;
                break;
            }
            if (queue.empty() && !Demux(stream)) {
                // A null packet switches the codec to draining: the next rounds return the frames
                // it held back, then the end code that leaves the loop.
                avcodec_send_packet(codec, nullptr);  // drain what the decoder holds
                continue;
            }
            AVPacket* next = queue.front();
            queue.pop_front();
            avcodec_send_packet(codec, next);
            av_packet_free(&next);
        }
        return false;
    }

    // Milliseconds from the stream's start, rounded. With a time base of 1/90000, a start of 3000
    // and a timestamp of 183000, 180000 ticks give 2000 ms. A frame without a timestamp gets 0 and
    // is due at once.
    uint32_t FrameTime() const
    {
        int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            pts = frame->pts;
        if (pts == AV_NOPTS_VALUE)
            return 0;
        int64_t start = format->streams[videoStream]->start_time;
        if (start != AV_NOPTS_VALUE)
            pts -= start;
        double ms = static_cast<double>(pts) * videoTimeBase * 1000.0;
        return ms <= 0.0 ? 0 : static_cast<uint32_t>(ms + 0.5);
    }

    // The scaler converts with the matrix and range a planar back end would use, so both back
    // ends show the same colours. Set again only when the picture's formats or colours moved.
    void SetColour(int32_t fw, int32_t fh, int32_t dw, int32_t dh)
    {
        bool bt709 = false, fullRange = false;
        ColourOf(*frame, bt709, fullRange);
        const int64_t key = ((((static_cast<int64_t>(frame->format) * 2 + bt709) * 2 + fullRange) * 65536 + fw) *
                                 65536 + fh) * 4096 + (dw ^ (dh << 12));
        if (key == scalerColour)
            return;
        scalerColour = key;
        int* inverse = nullptr;
        int* table = nullptr;
        int sourceRange = 0, range = 0, brightness = 0, contrast = 0, saturation = 0;
        if (sws_getColorspaceDetails(scaler, &inverse, &sourceRange, &table, &range, &brightness, &contrast,
                                     &saturation) < 0)
            return;
        sws_setColorspaceDetails(scaler, sws_getCoefficients(bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601), fullRange ? 1 : 0,
                                 table, range, brightness, contrast, saturation);
    }

    // The decoded frame's planes for a planar reader: the frame itself (a new reference, no
    // copy) when its layout is one the back end takes, else converted to 4:2:0 at its size.
    FramePointer PlanesOf()
    {
        if (IsDirectPlanar(frame->format))
            return FramePointer(av_frame_clone(frame));
        FramePointer planes(av_frame_alloc());
        if (!planes)
            return nullptr;
        planes->format = AV_PIX_FMT_YUV420P;
        planes->width = frame->width;
        planes->height = frame->height;
        if (av_frame_get_buffer(planes.get(), 0) < 0)
            return nullptr;
        av_frame_copy_props(planes.get(), frame);
        // Formats with more bits or packed samples keep their matrix; the range becomes studio
        // range, as the converter writes it.
        planeScaler = sws_getCachedContext(planeScaler, frame->width, frame->height,
                                           static_cast<AVPixelFormat>(frame->format), frame->width, frame->height,
                                           AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!planeScaler)
            return nullptr;
        sws_scale(planeScaler, frame->data, frame->linesize, 0, frame->height, planes->data, planes->linesize);
        if (planes->color_range == AVCOL_RANGE_JPEG)
            planes->color_range = AVCOL_RANGE_MPEG;
        return planes;
    }

    void DecodePicture()
    {
        if (!Receive(video, videoPackets, videoStream, videoDecoderEnded)) {
            std::lock_guard<std::mutex> lock(mutex);
            videoDone = true;
            changed.notify_all();
            return;
        }
        const int32_t fw = frame->width, fh = frame->height;
        if (fw <= 0 || fh <= 0) {
            av_frame_unref(frame);
            return;
        }
        // Letter-boxed at the movie's aspect, centred.
        int32_t dw = width, dh = static_cast<int32_t>(static_cast<int64_t>(width) * fh / fw);
        if (dh > height) {
            dh = height;
            dw = static_cast<int32_t>(static_cast<int64_t>(height) * fw / fh);
        }
        dw = std::max(dw, 1);
        dh = std::max(dh, 1);
        const int32_t placed[4] = {(width - dw) / 2, (height - dh) / 2, dw, dh};
        Picture picture;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!std::equal(placed, placed + 4, box)) {
                spare.clear();  // their black bands are elsewhere
                std::copy(placed, placed + 4, box);
            }
            if (!spare.empty()) {
                picture.pixels = std::move(spare.back());
                spare.pop_back();
            }
        }
        std::copy(placed, placed + 4, picture.box);
        picture.time = FrameTime();
        if (planar) {
            picture.frame = PlanesOf();
            av_frame_unref(frame);
            if (!picture.frame)
                return;
            std::lock_guard<std::mutex> lock(mutex);
            pictures.push_back(std::move(picture));
            changed.notify_all();
            return;
        }
        if (picture.pixels.empty())
            picture.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
        scaler = sws_getCachedContext(scaler, fw, fh, static_cast<AVPixelFormat>(frame->format), dw, dh,
                                      AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler) {
            av_frame_unref(frame);
            return;
        }
        SetColour(fw, fh, dw, dh);
        uint8_t* dst[4] = {picture.pixels.data() + (static_cast<size_t>(box[1]) * width + box[0]) * 4};
        int dstStride[4] = {width * 4};
        sws_scale(scaler, frame->data, frame->linesize, 0, fh, dst, dstStride);
        av_frame_unref(frame);
        std::lock_guard<std::mutex> lock(mutex);
        pictures.push_back(std::move(picture));
        changed.notify_all();
    }

    void DecodeSound()
    {
        const bool got = Receive(audio, audioPackets, audioStream, audioDecoderEnded);
        // At the end, what the resampler still holds.
        const int inSamples = got ? frame->nb_samples : 0;
        // This is an upper bound, used to size the buffer; swr_convert reports what it really
        // made, and only that much is appended.
        const int outSamples = swr_get_out_samples(resampler, inSamples);
        int made = 0;
        if (outSamples > 0) {
            converted.resize(static_cast<size_t>(outSamples) * channels * 2);
            uint8_t* out[1] = {converted.data()};
            made = swr_convert(resampler, out, outSamples, got ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                               inSamples);
        }
        if (got)
            av_frame_unref(frame);
        std::lock_guard<std::mutex> lock(mutex);
        if (made > 0) {
            // Read bytes are erased only once they outweigh the unread ones, so an erase moves
            // less than it removes. With 60000 of 100000 bytes read, 40000 move to the front.
            if (soundRead > sound.size() / 2) {
                sound.erase(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(soundRead));
                soundRead = 0;
            }
            sound.insert(sound.end(), converted.begin(), converted.begin() + static_cast<std::ptrdiff_t>(made) * channels * 2);
        }
        if (!got)
            soundDone = true;
        changed.notify_all();
    }

    void Run()
    {
        // The choice is made under the lock and the work done without it. That is sound because
        // the reader only takes things out, so room seen here cannot vanish. Once both streams are
        // done the thread sleeps until it is stopped.
        for (;;) {
            bool sound = false;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [this] { return stop || WantPicture() || WantSound(); });
                if (stop)
                    return;
                sound = WantSound();  // a gap in the sound is heard; a late picture only waits
            }
            if (sound)
                DecodeSound();
            else
                DecodePicture();
        }
    }

    // Sets up the first suitable sound stream as 16-bit mono or stereo at its own rate; more than
    // two channels are mixed down to two. Returns true on failure, possibly half built, and the
    // caller must then run DropSound.
    bool OpenSound()
    {
        const AVCodec* decoder = nullptr;
        audioStream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, videoStream, &decoder, 0);
        if (audioStream < 0 || !decoder)
            return true;
        audio = avcodec_alloc_context3(decoder);
        if (!audio || avcodec_parameters_to_context(audio, format->streams[audioStream]->codecpar) < 0)
            return true;
        audio->thread_count = 1;
        if (avcodec_open2(audio, decoder, nullptr) < 0 || audio->sample_rate <= 0 || audio->sample_rate > kMaxRate ||
            audio->ch_layout.nb_channels <= 0)
            return true;
        // Such a stream states only how many channels it has. The resampler needs to know which
        // they are, so the usual layout for that count is assumed.
        if (audio->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&audio->ch_layout, audio->ch_layout.nb_channels);
        channels = audio->ch_layout.nb_channels >= 2 ? 2 : 1;
        rate = static_cast<uint32_t>(audio->sample_rate);
        AVChannelLayout out;
        av_channel_layout_default(&out, static_cast<int>(channels));
        if (swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_S16, audio->sample_rate, &audio->ch_layout,
                                audio->sample_fmt, audio->sample_rate, 0, nullptr) < 0 ||
            swr_init(resampler) < 0)
            return true;
        // For 48000 Hz stereo this is 48000 * 2 * 2 * 2000 / 1000 = 384000 bytes. At kMaxRate the
        // product before the division is 1536000000, which still fits 32 bits.
        soundAhead = static_cast<size_t>(rate) * channels * 2 * kSoundAheadMs / 1000;
        soundDone = false;
        return false;
    }

    // Takes the newest picture due at `elapsed` into `shown` (false: none), recycling the pixels
    // of any it passes over; sets `ended` when none is due and none will come.
    bool TakeDue(uint32_t elapsed, bool wait, Picture& shown);
    bool ended = false;

    // A rate of 0 makes HasSound answer false, and a stream of -1 makes Demux release the sound
    // packets instead of hoarding them.
    void DropSound()
    {
        swr_free(&resampler);
        avcodec_free_context(&audio);
        audioStream = -1;
        rate = channels = 0;
        soundDone = true;
    }
};

// The log level is global to the library, not kept per movie.
CFFmpegMovie::CFFmpegMovie() : m_impl(std::make_unique<Impl>())
{
    // The library's own diagnostics would reach stderr: a damaged movie simply ends.
    av_log_set_level(AV_LOG_QUIET);
}

CFFmpegMovie::~CFFmpegMovie() = default;

void CFFmpegMovie::SetPlanar(bool planar) { m_impl->planar = planar; }

// Returns true on failure and leaves what was built to the destructor. Without a running thread,
// Advance then reports the end.
bool CFFmpegMovie::Open(std::unique_ptr<CFile> file, int32_t width, int32_t height, bool withSound)
{
    Impl& m = *m_impl;
    if (width <= 0 || height <= 0)
        return true;
    m.width = width;
    m.height = height;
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
    m.videoStream = av_find_best_stream(m.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (m.videoStream < 0 || !decoder)
        return true;
    AVStream* stream = m.format->streams[m.videoStream];
    m.videoTimeBase = av_q2d(stream->time_base);
    m.video = avcodec_alloc_context3(decoder);
    if (!m.video || avcodec_parameters_to_context(m.video, stream->codecpar) < 0)
        return true;
    m.video->thread_count = 1;
    if (avcodec_open2(m.video, decoder, nullptr) < 0)
        return true;
    m.packet = av_packet_alloc();
    m.frame = av_frame_alloc();
    if (!m.packet || !m.frame || m.video->width <= 0 || m.video->height <= 0)
        return true;
    if (withSound && m.OpenSound())
        m.DropSound();  // the pictures play all the same
    // Started last: from here on the thread uses the codecs, packet and frame without a lock. Impl
    // is held by pointer, so the captured reference stays good.
    m.thread = std::thread([&m] { m.Run(); });
    return false;
}

// The size the codec reports, not the output size given to Open.
int32_t CFFmpegMovie::GetWidth() const { return m_impl->video ? m_impl->video->width : 0; }

int32_t CFFmpegMovie::GetHeight() const { return m_impl->video ? m_impl->video->height : 0; }

bool CFFmpegMovie::HasSound() const { return m_impl->rate != 0; }

uint32_t CFFmpegMovie::GetSampleRate() const { return m_impl->rate; }

uint32_t CFFmpegMovie::GetChannels() const { return m_impl->channels; }

uint32_t CFFmpegMovie::GetDurationMs() const
{
    const AVFormatContext* format = m_impl->format;
    if (!format || format->duration == AV_NOPTS_VALUE || format->duration <= 0)
        return 0;
    // FFmpeg counts this duration in microseconds: 90500000 becomes 90500 ms.
    return static_cast<uint32_t>(std::min<int64_t>(format->duration / 1000, INT32_MAX));
}

bool CFFmpegMovie::Impl::TakeDue(uint32_t elapsed, bool wait, Picture& shown)
{
    bool taken = false;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        // The newest picture whose time has come; a later one stays queued for its frame.
        while (!pictures.empty() && pictures.front().time <= elapsed) {
            if (!shown.pixels.empty())
                spare.push_back(std::move(shown.pixels));
            shown = std::move(pictures.front());
            pictures.pop_front();
            taken = true;
        }
        if (!pictures.empty() || videoDone || !wait)
            break;
        changed.notify_all();
        changed.wait(lock);
    }
    ended = !taken && pictures.empty() && videoDone;
    changed.notify_all();  // room in the queue
    return taken;
}

CFFmpegMovie::Step CFFmpegMovie::Advance(uint32_t elapsed, uint8_t* pixels, int32_t pitch, bool wait)
{
    Impl& m = *m_impl;
    if (!m.thread.joinable())
        return Step::kEnded;
    Picture shown;
    if (!m.TakeDue(elapsed, wait, shown) || shown.pixels.empty())
        return m.ended ? Step::kEnded : Step::kSame;
    const size_t row = static_cast<size_t>(m.width) * 4;
    for (int32_t y = 0; y < m.height; ++y)
        std::memcpy(pixels + static_cast<size_t>(y) * pitch, shown.pixels.data() + y * row, row);
    std::lock_guard<std::mutex> lock(m.mutex);
    if (shown.pixels.size() == row * m.height)
        m.spare.push_back(std::move(shown.pixels));
    return Step::kNewPicture;
}

CFFmpegMovie::Step CFFmpegMovie::AdvancePlanes(uint32_t elapsed, PlanarPicture& picture, bool wait)
{
    Impl& m = *m_impl;
    if (!m.thread.joinable())
        return Step::kEnded;
    Picture shown;
    if (!m.TakeDue(elapsed, wait, shown) || !shown.frame)
        return m.ended ? Step::kEnded : Step::kSame;
    // The frame on screen goes back to the decoder's pool only now, after the new one came.
    m.shownFrame = std::move(shown.frame);
    const AVFrame& frame = *m.shownFrame;
    const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    for (int i = 0; i < 3; ++i) {
        picture.planes[i] = frame.data[i];
        picture.pitches[i] = frame.linesize[i];
    }
    picture.width = frame.width;
    picture.height = frame.height;
    picture.chromaShiftX = layout ? layout->log2_chroma_w : 1;
    picture.chromaShiftY = layout ? layout->log2_chroma_h : 1;
    ColourOf(frame, picture.bt709, picture.fullRange);
    picture.outWidth = m.width;
    picture.outHeight = m.height;
    std::copy(shown.box, shown.box + 4, picture.box);
    picture.serial = ++m.serial;
    return Step::kNewPicture;
}

int32_t CFFmpegMovie::ReadSound(void* buffer, uint32_t bytes, bool wait)
{
    Impl& m = *m_impl;
    std::unique_lock<std::mutex> lock(m.mutex);
    auto available = [&m] { return m.sound.size() - m.soundRead; };
    if (wait)
        m.changed.wait(lock, [&] { return m.stop || available() >= bytes || m.soundDone; });
    // Asked for 4096 bytes with 3000 decoded, this takes nothing and answers -2. Once the sound is
    // done the same call returns the 3000, and the next one 0.
    if (available() < bytes && !m.soundDone)
        return -2;
    const size_t n = std::min<size_t>(available(), bytes);
    std::memcpy(buffer, m.sound.data() + m.soundRead, n);
    m.soundRead += n;
    m.changed.notify_all();
    return static_cast<int32_t>(n);
}

}  // namespace velmora

// The module's one exported function (CModule resolves it by name).
extern "C" __attribute__((visibility("default"))) void VelmoraCreateMovieDecoder(std::unique_ptr<velmora::IMovieDecoder>* out)
{
    *out = std::make_unique<velmora::CFFmpegMovie>();
}
// A lookup by name checks no types, so the signature is tied to the one the loading side uses
// here, at compile time.
static_assert(std::is_same_v<decltype(VelmoraCreateMovieDecoder), velmora::MovieDecoderFactory>);
