// The captions of sounds, drawn by the engine in a strip at the bottom of the game picture, or
// above the text the player is reading.
#pragma once

#include "GRAPHICS/CDisplayObject.h"
#include "GRAPHICS/ILayer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

class CTextRenderer;

// Each caption stays for its time (never less than kShortestMs, so that it can be read) or
// until its channel's sound stops; a new caption on a channel replaces the one before. The
// newest stands at the bottom, at most kMostShown at once (the oldest goes first). One dark
// translucent plate spans the game's width behind them; the text is light, wrapped within the
// game's width, its size following the game's height. Coordinates are game pixels.
// The strip stands at the bottom unless it would cover rows where the player reads text: then
// just above the highest of those rows it would cover (and above any further text that place
// covers), else at the top of the picture. It moves at once when text comes under it; a higher
// place that covers no text it keeps until its captions change, so that it does not jump at
// each page.
class CCaptionStrip final : public CDisplayObject {
public:
    static constexpr size_t kMostShown = 3;
    static constexpr uint32_t kShortestMs = 1500;
    static constexpr uint32_t kPlateColour = 0xB8000000u;  // ARGB
    static constexpr uint32_t kContrastPlateColour = 0xFF000000u;
    static constexpr uint32_t kTextColour = 0xFFFFFFu;     // RGB

    // Makes a text renderer in the game's encoding; `face` is the game's default face in it.
    using TextFactory = std::function<std::shared_ptr<CTextRenderer>()>;
    CCaptionStrip(TextFactory text, std::shared_ptr<ILayerFactory> layers, int32_t gameWidth, int32_t gameHeight,
                  std::string face);
    ~CCaptionStrip() override;
    CCaptionStrip(const CCaptionStrip&) = delete;
    CCaptionStrip& operator=(const CCaptionStrip&) = delete;

    // The player's reading options: a face for the captions ("" the game's), a percentage on
    // their size (the text stays within an eighth of the game's height) and high contrast, an
    // opaque plate. A change lays the captions shown out again.
    void SetReader(const std::string& face, int32_t percent, bool contrast);

    // The rows [top, bottom) of the game where text is shown now; asked at every change and
    // every Update. Until set, the strip stays at the bottom.
    using TextRows = std::function<std::vector<std::pair<int32_t, int32_t>>()>;
    void SetTextRows(TextRows rows) { m_textRows = std::move(rows); }

    // Shows `text` (game encoding) on `channel` from `now` for `ms` milliseconds.
    void Show(const std::string& channel, const std::string& text, uint32_t now, uint32_t ms);
    // Takes the caption of `channel` away; "" takes every caption away.
    void Stop(const std::string& channel);
    // Takes away the captions whose time is over at `now`.
    void Update(uint32_t now);

protected:
    void onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t flags) override;

private:
    struct Caption {
        std::string channel;
        std::string text;
        uint32_t until = 0;
        std::shared_ptr<CTextRenderer> renderer;
    };
    void Layout();
    // Moves the strip to the lowest place that covers no text; unless `anywhere`, a higher place
    // that covers none stays.
    void Place(bool anywhere);

    TextFactory m_makeText;
    std::shared_ptr<ILayerFactory> m_layers;
    int32_t m_gameWidth, m_gameHeight;
    std::string m_gameFace;
    std::string m_face;      // the one drawn with
    int32_t m_baseSize;      // of the text, from the game's height
    int32_t m_size;          // with the player's percentage
    bool m_contrast = false;
    std::vector<Caption> m_captions;  // oldest first
    std::shared_ptr<ILayer> m_plate;
    TextRows m_textRows;
    int32_t m_naturalTop = 0;  // of the plate, standing at the bottom
};

}  // namespace velmora
