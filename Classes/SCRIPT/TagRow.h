// A tag's row: what it does, the attributes it reads with their meanings and flags, and the
// save records that keep it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace velmora {

class CScriptBlock;

// The save records a tag's block is kept in, so that loading a game runs it again (a set of
// these bits; a voice is kept with its page and, while it plays, with the looping sounds).
using TagHistory = uint8_t;
constexpr TagHistory kHistoryNone = 0;
constexpr TagHistory kHistoryPage = 1;   // the message layers' page and the backlog's pages
constexpr TagHistory kHistoryLayer = 2;  // the layer history, by layer path
constexpr TagHistory kHistoryMusic = 4;  // the one record of the music playing
constexpr TagHistory kHistoryLoop = 8;   // the records of looping sounds, by id

// What a row says of one attribute besides its meaning: a set of these bits.
using TagFlags = uint8_t;
constexpr TagFlags kRequired = 1;  // without it the parser drops the tag; a missing one is named in list order
constexpr TagFlags kNumber = 2;    // a decimal number
// A file the engine opens, tried with these extensions after the name as written:
constexpr TagFlags kImageFile = 4;      // .png, .jpg, .jpeg
constexpr TagFlags kSoundFile = 8;      // .ogg, .wav
constexpr TagFlags kMovieFile = 16;     // none (with video's id: an animation, .mja)
constexpr TagFlags kScenarioFile = 32;  // .iet; with a label beside it, the place a jump goes to
// What the tag leaves at the layer path of its `id`:
constexpr TagFlags kPictureLayer = 64;  // a layer that shows a picture (image, animation, movie): it has no children
constexpr TagFlags kDeletesLayer = 128;  // nothing, and nothing under it (on another attribute: when it is given and not 0)

// One attribute a tag reads. The checker judges what the flags and `values` say of values
// written out, never of expressions.
struct TagAttribute {
    // "key*" stands for key1, key2...; "*" for any attribute the list does not name.
    const char* name;
    const char* meaning = nullptr;  // one line for the tag reference
    TagFlags flags = 0;
    const char* values = nullptr;  // the words a value may be, separated by spaces (null: any)

    bool Required() const { return (flags & kRequired) != 0; }
};

// A tag of a subsystem: a member function of the object that holds what the tag acts on (the
// scene, the renderer, the message layers, the sound players). The handler's arguments are the
// block and the replay flag; the object keeps its own reference to the interpreter if it needs
// one. The row is all there is to a tag: the parser, the save replay, the checker and the tag
// reference read it from the table. A row reads:
//
//   {"lyc", &CLayerTags::CreateLayer, "Creates (or replaces) an image layer from a file",
//    {{"id", "the layer's path", kRequired},
//     {"file", "the image", kRequired | kImageFile},
//     {"mask", "a grey image whose levels become the layer's opacity", kImageFile}},
//    kHistoryLayer},
template <class Owner>
struct TagMethod {
    const char* name;
    bool (Owner::*method)(const CScriptBlock& block, bool replay);
    const char* description;  // one line for the tag reference
    std::initializer_list<TagAttribute> attributes;
    TagHistory history = kHistoryNone;
    // Attributes read through a reader that several tags share (a font's properties, a display
    // object's), listed once beside that reader; they follow `attributes` in the reference.
    std::initializer_list<TagAttribute> shared = {};
    const char* closedBy = nullptr;  // the tag that must close this one later in the same file
};

// What the parser, the save replay, the tag reference and the checker know of a tag besides its
// handler.
struct TagInfo {
    const char* description = nullptr;
    std::vector<TagAttribute> attributes;
    const char* subsystem = nullptr;  // the owner: "SCRIPT", "GRAPHICS", "TEXT", "SOUND"...
    TagHistory history = kHistoryNone;
    const char* closedBy = nullptr;  // as in TagMethod
};

}  // namespace velmora
