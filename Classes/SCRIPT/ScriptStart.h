// The interpreter's start record: what it knows of the game and of this run.
#pragma once

#include "BASE/Encoding.h"

#include <cstdint>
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
    // Where play starts instead of the boot script's first block (an author's test of a late
    // scene); empty: the boot script. The file may be empty for the boot file.
    std::string warpFile, warpLabel;
};

}  // namespace velmora
