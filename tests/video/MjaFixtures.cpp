// .mja files for the tests, written from JPEGs made with libjpeg.
#include "video/MjaFixtures.h"

#include "graphics/ImageFixtures.h"

namespace velmora::test {

namespace {

// Builds animation files in memory: solid-colour pixels are compressed to JPEG, then appended
// behind their length to a string that starts with an eight-byte header. Numbers go low byte
// first, so 10 becomes 0A 00 00 00.
void PutLittleEndian32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

// The length counts the block alone, not its own four bytes; an empty block still writes four zero
// bytes.
void PutBlock(std::string& out, const std::string& block)
{
    PutLittleEndian32(out, static_cast<uint32_t>(block.size()));
    out += block;
}

}  // namespace

std::string SolidJpeg(int width, int height, uint32_t rgb, bool grey)
{
    JpegImage image;
    image.width = width;
    image.height = height;
    image.components = grey ? 1 : 3;
    image.quality = 95;
    for (int i = 0; i < width * height; ++i) {
        // Grey keeps only the lowest byte, so a level of 128 is passed as plain 128.
        if (grey) {
            image.pixels.push_back(static_cast<uint8_t>(rgb & 0xFF));
        } else {
            image.pixels.push_back(static_cast<uint8_t>(rgb >> 16));
            image.pixels.push_back(static_cast<uint8_t>(rgb >> 8));
            image.pixels.push_back(static_cast<uint8_t>(rgb));
        }
    }
    return WriteJpeg(image);
}

std::string WriteMja(uint8_t flags, uint32_t rate, const std::vector<MjaFrame>& frames)
{
    std::string out = "MJA";
    out.push_back(static_cast<char>(flags));
    PutLittleEndian32(out, rate);
    for (const MjaFrame& frame : frames) {
        PutBlock(out, frame.image);
        // Bit 0 decides for the whole file: when clear, masks are ignored; when set, even an empty
        // mask gets its zero-length block.
        if (flags & 1)
            PutBlock(out, frame.mask);
    }
    return out;
}

std::string RgbMja(uint32_t rate, bool masks, int side)
{
    const uint32_t levels[3] = {255, 128, 64};
    std::vector<MjaFrame> frames;
    for (int i = 0; i < 3; ++i)
        frames.push_back(
            {SolidJpeg(side, side, kMjaColours[i]), masks ? SolidJpeg(side, side, levels[i], true) : ""});
    return WriteMja(masks ? 1 : 0, rate, frames);
}

}  // namespace velmora::test
