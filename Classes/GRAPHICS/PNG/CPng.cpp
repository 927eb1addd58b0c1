// libpng binding: decoding into surfaces and encoding surfaces, with libpng's longjmp kept inside.
//
// libpng reports errors by longjmp. Every function below that calls setjmp holds only plain
// data in its frame, so the jump never skips a destructor; C++ objects (the libpng structs'
// owner, row pointer arrays, strings) live in the callers' frames.
#include "GRAPHICS/PNG/CPng.h"

#include "FILE/CFile.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace velmora {

namespace {

// Handed to ImageSizeIsPlausible in load: a 1000-byte file, for example, cannot hold more than
// 1,032,000 bytes of raw rows.
constexpr int64_t kDeflateMaxRatio = 1032;  // no zlib stream inflates by more

// What the libpng callbacks reach through their user pointers. Plain data only.
struct PngIo {
    CFile* file = nullptr;
    const uint8_t* data = nullptr;  // whole-file mode
    size_t size = 0;
    size_t position = 0;
    std::string* out = nullptr;  // writing
    char message[160] = {};
};

void OnError(png_structp png, png_const_charp message)
{
    auto* io = static_cast<PngIo*>(png_get_error_ptr(png));
    if (io && message)
        std::snprintf(io->message, sizeof io->message, "%s", message);
    // libpng does not expect its error handler to return. The jump lands in the setjmp of
    // whichever function below is running, which then returns true with the text left in message.
    png_longjmp(png, 1);
}

// An empty handler keeps libpng from printing warnings to stderr.
void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep out, size_t count)
{
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    if (io->data) {
        // position never passes size, so the subtraction cannot wrap, whereas position + count
        // could overflow for a huge count.
        if (count > io->size - io->position)
            png_error(png, "unexpected end of file");
        std::memcpy(out, io->data + io->position, count);
        io->position += count;
        return;
    }
    while (count > 0) {
        // Read takes a 32-bit count, so requests are cut into pieces of at most 1 GiB. Short reads
        // are continued, and only a read of 0 bytes counts as the end of the file.
        const uint32_t chunk = count > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(count);
        const uint32_t got = io->file->Read(out, chunk);
        if (got == 0)
            png_error(png, "unexpected end of file");
        out += got;
        count -= got;
    }
}

void OnWrite(png_structp png, png_bytep data, size_t count)
{
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        io->out->append(reinterpret_cast<const char*>(data), count);
    } catch (...) {
        // A C++ exception must not pass through libpng's C frames. The error is raised only after
        // the catch block has ended, because a longjmp out of the handler would skip the release
        // of the exception.
        failed = true;
    }
    if (failed)
        png_error(png, "out of memory");
}

void OnFlush(png_structp) {}

struct PngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    bool transparency = false;  // a tRNS chunk: one colour (or palette entries) see-through
};

// What a PNG becomes. Grey stays 8-bit grey, colour without alpha becomes XRGB, anything with
// an alpha channel or a tRNS chunk becomes ARGB; palettes, low depths and 16-bit samples are
// expanded or reduced to 8 bits by libpng on the way into the surface rows.
int SurfaceFormatOf(const PngHeader& header)
{
    // Transparency is tested first, so a grey or palette image with a tRNS chunk becomes ARGB; a
    // palette without one ends at XRGB.
    if (header.transparency || header.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ||
        header.colorType == PNG_COLOR_TYPE_RGB_ALPHA)
        return ISurface::PIXEL_ARGB32;
    if (header.colorType == PNG_COLOR_TYPE_GRAY)
        return ISurface::PIXEL_GRAY8;
    return ISurface::PIXEL_XRGB32;
}

// Samples per pixel as stored in the file.
int FileChannelsOf(int colorType)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // grey, palette index
    }
}

// Reads the signature, IHDR and every chunk up to the image data.
bool ReadHeader(png_structp png, png_infop info, PngHeader& header)
{
    // setjmp returns 0 when called and 1 after OnError jumps. The saved point dies with this
    // function, so ReadRows and WriteImage each set their own.
    if (setjmp(png_jmpbuf(png)))
        return true;
    png_read_info(png, info);
    int interlace = 0;
    png_get_IHDR(png, info, &header.width, &header.height, &header.bitDepth, &header.colorType,
                 &interlace, nullptr, nullptr);
    header.transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    return false;
}

// Decodes every row (all passes of an interlaced image) into `rows`.
bool ReadRows(png_structp png, png_infop info, const PngHeader& header, png_bytep* rows,
              int format, size_t pitch)
{
    if (setjmp(png_jmpbuf(png)))
        return true;
    // The conversions have to be requested before png_read_update_info, which works out the
    // resulting row size from them.
    if (header.bitDepth == 16)
        png_set_strip_16(png);
    if (header.colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (header.colorType == PNG_COLOR_TYPE_GRAY && header.bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (header.transparency)
        png_set_tRNS_to_alpha(png);
    if (format != ISurface::PIXEL_GRAY8 &&
        (header.colorType == PNG_COLOR_TYPE_GRAY || header.colorType == PNG_COLOR_TYPE_GRAY_ALPHA))
        png_set_gray_to_rgb(png);
    if (format != ISurface::PIXEL_GRAY8)
        png_set_bgr(png);
    if (format == ISurface::PIXEL_XRGB32)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // png_read_image writes whole rows through the pointers, so the decoded size must match the
    // surface: 100 pixels of ARGB need a pitch of exactly 400. The error jumps back to the setjmp
    // above.
    if (png_get_rowbytes(png, info) != pitch)
        png_error(png, "unexpected row size");
    png_read_image(png, rows);
    return false;
}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Runs on each return of load once the reader exists, also when png or info was not made;
    // libpng accepts null there.
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

bool WriteImage(png_structp png, png_infop info, ISurface& surface, int level, png_textp text,
                int textCount)
{
    if (setjmp(png_jmpbuf(png)))
        return true;
    const int format = surface.getFormat();
    const int colorType = format == ISurface::PIXEL_GRAY8    ? PNG_COLOR_TYPE_GRAY
                          : format == ISurface::PIXEL_XRGB32 ? PNG_COLOR_TYPE_RGB
                                                             : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, static_cast<png_uint_32>(surface.getWidth()),
                 static_cast<png_uint_32>(surface.getHeight()), 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    // Set before png_write_info, which writes the text chunks ahead of the image data.
    if (textCount > 0)
        png_set_text(png, info, text, textCount);
    png_write_info(png, info);
    // In memory blue comes first, in the file red does. The row conversions follow png_write_info,
    // so the header already describes the pixels as the file stores them.
    if (format != ISurface::PIXEL_GRAY8)
        png_set_bgr(png);
    if (format == ISurface::PIXEL_XRGB32)
        png_set_filler(png, 0, PNG_FILLER_AFTER);  // on writing: strip the fourth byte
    for (int32_t y = 0; y < surface.getHeight(); ++y) {
        png_bytep row = surface.getRow(y);
        if (!row)
            png_error(png, "surface has no pixels");
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return false;
}

}  // namespace

void CPng::getExtensions(std::vector<std::string>& out) const
{
    out.push_back("png");
    out.push_back("PNG");
}

bool CPng::load(ISurface* surface, CFile& file)
{
    m_lastError.clear();
    // A cheap look at the signature and the first chunk's type before libpng is set up.
    uint8_t head[16];
    // A PNG starts with 8 signature bytes, a 4-byte length and the chunk type, so IHDR sits at
    // offset 12. A file shorter than 16 bytes fails here. The last Seek goes back to 0, as libpng
    // reads the signature again.
    if (file.Seek(0, 0) != 0 || file.Read(head, sizeof head) != sizeof head ||
        std::memcmp(head, "\x89PNG", 4) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0 ||
        file.Seek(0, 0) != 0) {
        m_lastError = "not a PNG file";
        return true;
    }

    PngIo io;
    io.file = &file;
    // whole and io are declared before reader, so they outlive the libpng structs that point at
    // them.
    std::string whole;
    if (m_readWholeFile) {
        if (ReadAll(file, whole)) {
            m_lastError = "cannot read the file";
            return true;
        }
        io.data = reinterpret_cast<const uint8_t*>(whole.data());
        io.size = whole.size();
    }
    const int64_t fileSize = m_readWholeFile ? int64_t(whole.size()) : int64_t(file.GetSize());

    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io, OnError, OnWarning);
    if (reader.png)
        reader.info = png_create_info_struct(reader.png);
    if (!reader.png || !reader.info) {
        m_lastError = "cannot set up libpng";
        return true;
    }
    png_set_read_fn(reader.png, &io, OnRead);
    png_set_user_limits(reader.png, kMaxImageSide, kMaxImageSide);

    PngHeader header;
    if (ReadHeader(reader.png, reader.info, header)) {
        m_lastError = io.message;
        return true;
    }
    m_texts.clear();
    png_textp texts = nullptr;
    const int textCount = png_get_text(reader.png, reader.info, &texts, nullptr);
    // A key that occurs twice keeps its last text, and a null text becomes an empty string.
    for (int i = 0; i < textCount; ++i)
        m_texts[texts[i].key] = texts[i].text ? texts[i].text : "";
    if (!surface)
        return false;

    const int format = SurfaceFormatOf(header);
    const int64_t bitsPerPixel = int64_t(FileChannelsOf(header.colorType)) * header.bitDepth;
    // Each row has a filter byte plus its bits rounded up to bytes: 10 RGB pixels of 8 bits need 1
    // + (240 + 7) / 8 = 31 bytes, 10 grey pixels of 1 bit need 1 + 17 / 8 = 3. The 64-bit casts
    // keep the product from overflowing.
    const int64_t rawBytes = int64_t(header.height) * (1 + (int64_t(header.width) * bitsPerPixel + 7) / 8);
    if (!ImageSizeIsPlausible(header.width, header.height, rawBytes, fileSize, kDeflateMaxRatio)) {
        m_lastError = "implausible image size";
        return true;
    }
    if (surface->create(int32_t(header.width), int32_t(header.height), format, 0)) {
        m_lastError = "cannot create the surface";
        return true;
    }

    surface->lock();
    std::vector<png_bytep> rows(header.height);
    for (png_uint_32 y = 0; y < header.height; ++y)
        rows[y] = surface->getRow(int32_t(y));
    // libpng rejects a height of 0 in the header, so rows[0] exists. ReadRows does not run when it
    // is null, and io.message then stays empty, which selects the fallback text below.
    const bool failed = rows[0] == nullptr ||
                        ReadRows(reader.png, reader.info, header, rows.data(), format,
                                 size_t(surface->getPitch()));
    surface->unlock();
    if (failed)
        m_lastError = io.message[0] ? io.message : "surface has no pixels";
    return failed;
}

bool CPng::save(ISurface& surface, std::string& out, int level, const TextMap& text)
{
    m_lastError.clear();
    PngIo io;
    // Output is appended to what out already holds, and a failed save can leave part of a file
    // there.
    io.out = &out;
    PngWriter writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, OnError, OnWarning);
    if (writer.png)
        writer.info = png_create_info_struct(writer.png);
    if (!writer.png || !writer.info) {
        m_lastError = "cannot set up libpng";
        return true;
    }
    png_set_write_fn(writer.png, &io, OnWrite, OnFlush);

    std::vector<png_text> chunks;
    for (const auto& entry : text) {
        // PNG keywords are 1 to 79 bytes long. Other entries are left out instead of making the
        // whole save fail.
        if (entry.first.empty() || entry.first.size() > 79)
            continue;
        png_text chunk{};
        chunk.compression = PNG_TEXT_COMPRESSION_NONE;
        // The chunks point into text's own strings, so the loop must take entries by reference and
        // text must live until WriteImage is done.
        chunk.key = const_cast<char*>(entry.first.c_str());
        chunk.text = const_cast<char*>(entry.second.c_str());
        chunk.text_length = entry.second.size();
        chunks.push_back(chunk);
    }
    surface.lock();
    const bool failed = WriteImage(writer.png, writer.info, surface, level, chunks.data(),
                                   static_cast<int>(chunks.size()));
    surface.unlock();
    if (failed)
        m_lastError = io.message;
    return failed;
}

}  // namespace velmora
