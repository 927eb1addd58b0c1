// A tag's row: what it does, the attributes it reads with their meanings and flags, and the
// save records that keep it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace velmora {

class CScriptBlock;

// What a save does with a tag (a set of these bits): the records its block is kept in, so that
// loading a game runs it again (a voice is kept with its page and, while it plays, with the
// looping sounds), and what a handler restored from a save may do with it.
using TagSave = uint16_t;
constexpr TagSave kHistoryNone = 0;
constexpr TagSave kHistoryPage = 1;    // the message layers' page and the backlog's pages
constexpr TagSave kHistoryLayer = 2;   // the layer history, by layer path
constexpr TagSave kHistoryMusic = 4;   // the one record of the music playing
constexpr TagSave kHistoryLoop = 8;    // the records of looping sounds, by id
constexpr TagSave kHistoryKeys = 16;   // the key bindings, by key
constexpr TagSave kHistoryEvents = 32; // the system events' handlers, one each: the row's `entry`
// A handler restored from a save (a key's, an event's, a layer's or a link's, or a block queued
// on a caret) may start the tag. Without it a save that would start the tag is refused: a tag
// added later stays out of saves until its row says it is harmless there. Not marked are the
// tags that run code, reach past the game's own files (deleting, writing, fetching, opening
// movies, the browser or the debug server) or choose files to read as scenarios. A macro call
// has no row and is always allowed: it runs the game's own labels.
constexpr TagSave kSafeFromSave = 64;
// The tag moves the script (a jump, a branch, a return): a block queued on a saved caret is
// never one, since it would move the game away from the position the save names.
constexpr TagSave kMovesScript = 128;

// What a row says of one attribute besides its meaning: a set of these bits.
using TagFlags = uint16_t;
constexpr TagFlags kRequired = 1;  // without it the parser drops the tag; a missing one is named in list order
constexpr TagFlags kNumber = 2;    // a decimal number
// A file the engine opens, tried with these extensions after the name as written:
constexpr TagFlags kImageFile = 4;      // .png, .jpg, .jpeg
constexpr TagFlags kSoundFile = 8;      // .ogg, .wav
constexpr TagFlags kMovieFile = 16;     // none (an animation when the tag has a kAnimation attribute: .mja)
constexpr TagFlags kScenarioFile = 32;  // .iet; with a label beside it, the place a jump goes to
// What the tag leaves at the layer path of its `id`:
constexpr TagFlags kPictureLayer = 64;  // a layer that shows a picture (image, animation, movie): it has no children
constexpr TagFlags kDeletesLayer = 128;  // nothing, and nothing under it (on another attribute: when it is given and not 0)
// The name of a tag run later with the block's other attributes as its own (a handler).
constexpr TagFlags kHandlerTag = 256;
// With it the tag's movie file is an animation (.mja) on a layer instead of a full-window movie.
constexpr TagFlags kAnimation = 512;
// A history keeps the tag's block only with it (by it): a recorded block without it is refused.
constexpr TagFlags kHistoryKey = 1024;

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
//    kHistoryLayer | kSafeFromSave},
template <class Owner>
struct TagMethod {
    const char* name;
    bool (Owner::*method)(const CScriptBlock& block, bool replay);
    const char* description;  // one line for the tag reference
    std::initializer_list<TagAttribute> attributes;
    TagSave save = kHistoryNone;
    // Attributes read through a reader that several tags share (a font's properties, a display
    // object's), listed once beside that reader; they follow `attributes` in the reference.
    std::initializer_list<TagAttribute> shared = {};
    const char* closedBy = nullptr;  // the tag that must close this one later in the same file
    int32_t entry = -1;  // with kHistoryEvents: the event whose handler the tag sets
};

// What the parser, the save replay, the tag reference and the checker know of a tag besides its
// handler.
struct TagInfo {
    const char* description = nullptr;
    std::vector<TagAttribute> attributes;
    const char* subsystem = nullptr;  // the owner: "SCRIPT", "GRAPHICS", "TEXT", "SOUND"...
    TagSave save = kHistoryNone;
    const char* closedBy = nullptr;  // as in TagMethod
    int32_t entry = -1;              // as in TagMethod
};

}  // namespace velmora
