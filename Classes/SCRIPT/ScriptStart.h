// The interpreter's start record: what it knows of the game and of this run.
#pragma once

#include "BASE/Encoding.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace velmora {

// Settled at start-up and handed to the interpreter; every Init starts from it again.
struct ScriptStart {
    std::string bootFile = "main.iet";  // the script Init loads
    EncodingKind encoding = kEncodingShiftJis;  // of every script and of the log
    std::string gameFolder;  // s.datapath
    std::string saveFolder;  // s.savepath
    std::optional<uint32_t> seed;  // of the random generator; the calendar time without one
    int logLevel = -1;  // log lines at or below it also go to stderr; -1: none
    bool logGlosses = false;  // English after each known Japanese message on stderr
    // Where play starts instead of the boot script's first block (an author's test of a late
    // scene); empty: the boot script. The file may be empty for the boot file.
    std::string warpFile, warpLabel;
    // A frame's run of blocks ends once it has taken this long (µs), and goes on in the next
    // frame; 0: only the block count ends it (runs whose frames must not depend on the
    // machine's speed).
    uint32_t frameRunBudget = 10000;
    // Microseconds of a steady clock for that budget; empty: the system's.
    std::function<uint64_t()> runClock;
};

}  // namespace velmora
